#pragma once
// Desktop conventions over the phone game: Escape goes back (closes the newest open panel that
// can be closed, otherwise asks before quitting), and the quit question itself.
#include <functional>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Button;
}

class DesktopControls : public engine::Component {
public:
    static inline engine::Ref<DesktopControls> Instance;

    // The quit question: its root (hidden while not asked) and its two answers.
    engine::Ref<engine::GameObject> quitDialog;
    engine::Ref<engine::Button> quitButton;
    engine::Ref<engine::Button> stayButton;

    // A panel that Escape may close: the closer returns true when it closed something. Asked
    // newest first; the settings panel is registered here, other panels add their own.
    static int AddBackHandler(std::function<bool()> closer);
    static void RemoveBackHandler(int token);

    // What Escape does.
    void Back();
    bool asking() const;
    void Ask();
    void Stay();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    float clockBefore_ = 1.0f;
    int quitToken_ = 0;
    int stayToken_ = 0;
};

namespace GameUI {
// The controls and the quit question on a canvas of their own, above the screens.
DesktopControls* BuildDesktopControls(engine::Scene& scene);
}
