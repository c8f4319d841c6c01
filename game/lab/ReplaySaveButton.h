#pragma once
// The finish screen's "save replay" button: in a window the whole run is being recorded, and
// this saves it up to the race just run into the data dir's replays folder.
#include "engine/core/Engine.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace GameLab {

class ReplaySaveButton : public engine::Component {
public:
    static constexpr const char* kLabel = "SAVE REPLAY";
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> label;
    std::string lastSaved;  // the file the last click wrote

    void Start() override;
    void OnDestroy() override;
    // Writes the replay; false (and the label says so) when it could not be written.
    bool Save();

private:
    int finishToken_ = 0;
};

// Adds the button in the finish screen's bottom left corner; it stays hidden where nothing is recorded.
void AddReplaySaveButton(engine::Transform& parent);

}  // namespace GameLab
