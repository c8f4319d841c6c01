#pragma once
// The start-up splash: covers everything for 3 seconds with an animated "Loading" text and a
// filling bar, starts the game's initialisation, fades out and removes itself.
#include <string>

#include "engine/core/Engine.h"

namespace engine {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine

namespace GameUI {

class TLX_LoadingPanel : public engine::Component {
public:
    static constexpr float kLoadingSeconds = 3.0f;
    static constexpr float kFadeSeconds = 0.3f;

    engine::Ref<engine::GameObject> charachter;
    engine::Ref<engine::GameObject> ch2;
    engine::Ref<engine::Text> loadingText;
    engine::Ref<engine::Image> loadingBarImage;
    engine::Ref<engine::Image> bgColor;
    engine::Ref<engine::CanvasGroup> _canvasGroup;

    // "Loading" with 0 to 3 dots, cycling every 2 seconds.
    static std::string LoadingTextAt(float t);

    void Start() override;

private:
    void FinishLoading();
};

// Builds the splash on its own canvas above everything else.
TLX_LoadingPanel* BuildLoadingPanel(engine::Scene& scene);

}  // namespace GameUI
