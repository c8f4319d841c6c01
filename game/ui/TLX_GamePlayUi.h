#pragma once
// The race HUD: the start countdown on every show, the season numbers around a bar that fills
// as the player's runner advances, the score, the hearts, the control hint until the first
// move and the live leader bar in normal levels. Nothing on it takes the pointer: presses go
// through to the race's touch area below.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

namespace engine {
class EventTrigger;
class Image;
class Text;
class Texture;
}  // namespace engine

class TLX_GamePlayUi : public TLX_UiPanelBase {
public:
    static constexpr float kCountDownDelay = 0.75f;
    static constexpr float kBonusCountDownDelay = 0.4f;
    // Scale gained per second a picture is shown.
    static constexpr float kCountDownGrowth = 0.5f;

    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::Text> currentLevelText;
    engine::Ref<engine::Text> nextLevelText;
    engine::Ref<engine::Image> levelBarImage;
    engine::Ref<engine::Image> countDownImage;
    std::vector<std::shared_ptr<engine::Texture>> countDownSprites;
    engine::Ref<engine::Text> holdToRunText;
    engine::Ref<engine::EventTrigger> moveButton;
    engine::Event<> onCountDownCompleted;
    engine::Ref<engine::GameObject> leaderboardGo;
    // The three heart markers the game manager shows and hides.
    engine::Ref<engine::GameObject> hearts[3];

    void Show(bool show) override;
    void Init() override;

    // Countdowns started and not yet ended.
    int RunningCountDowns() const { return runningCountDowns_; }

private:
    engine::Routine CountDown();
    void PresentPicture(const std::shared_ptr<engine::Texture>& picture, int step, float delay);
    void SetCountDownScale(float scale);
    void UpdateLevelBar();

    int runningCountDowns_ = 0;
    // The newest countdown draws; an older one still running keeps its time and its completion.
    int newestCountDown_ = 0;
    // The picture shown now: a per-frame update of an earlier one must not touch the image.
    int countDownStep_ = 0;
    bool warnedNoScheduler_ = false;
};

namespace GameUI {
TLX_GamePlayUi* BuildGamePlayUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
// "3", "2", "1", "GO!": big, bold, outlined, each in its own colour.
std::vector<std::shared_ptr<engine::Texture>> PaintCountDownPictures();
// A red heart `size` pixels across, outlined.
std::shared_ptr<engine::Texture> PaintHeart(int size);
}  // namespace GameUI
