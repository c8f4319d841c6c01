#pragma once
// The screen after every normal level: won (life hearts, the coins of the rank, the dial that
// pays a bonus by where its arrow stops, the free-skin bar) or lost (the ranking), with the
// season bar's fill played first. Every choice ends in the game manager's finish action. The
// same panel hosts the revive offer and the lose view the player's racer opens mid-race.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "game/progression/GameManager.h"
#include "game/progression/Level.h"
#include "game/ui/LeaderboardPanel.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
class Texture;
}  // namespace engine
class TLX_ProgressBarScript;
namespace GameUI {
class AnimatedCoin;
}

// Coins that spring from the paying button and fall away, in real time.
class CoinBurst : public engine::Component {
public:
    static constexpr int kCoins = 24;
    static constexpr float kEmitEvery = 0.05f;
    static constexpr float kLifetime = 1.1f;

    engine::Vector2 origin;  // where the coins spring from, in the parent's units
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

    void Awake() override;
    void Update() override;

private:
    struct Coin {
        engine::Ref<engine::RectTransform> rect;
        engine::Ref<engine::Image> image;
        engine::Vector2 velocity;
        float age = -1;  // below 0: idle
    };
    void Emit();
    std::vector<Coin> coins_;
    bool playing_ = false;
    float sinceEmit_ = 0;
    int next_ = 0;
    std::uint32_t seed_ = 0x9E3779B9u;
};

class TLX_LevelCompletedUi : public TLX_UiPanelBase {
public:
    static constexpr int kFirstDrawableSkin = 5;
    static constexpr int kSkinCount = 20;
    static constexpr int kDrawLimit = 15;
    static constexpr float kChoiceWait = 2.0f;
    static constexpr float kContinueDelay = 3.5f;
    static constexpr int kArrowStep = 10;
    static constexpr int kRateStage = 4;

    static inline engine::Ref<TLX_LevelCompletedUi> Instance;

    engine::Ref<TLX_ProgressBarScript> progressBarScript;
    engine::Ref<engine::Button> tryAgainButton, tryAgainWithVideoButton, nextLevelButton, exitButton,
        completeSeasonButton, excoin, usenow, continuenow;
    engine::Ref<engine::RectTransform> triangle;
    LeaderboardPanel leaderboardPanel;
    engine::Ref<engine::GameObject> earnedGoldPanel;
    engine::Ref<engine::Text> earnedGoldText;
    engine::Ref<engine::GameObject> RatePenal;
    engine::Ref<engine::Text> txtprogress;
    engine::Ref<engine::GameObject> rewardCoins, screenspin, win, lose, RevivePanel, ContinuePanel, one, two,
        three, LAyout;
    engine::Ref<engine::Image> Arrow;
    engine::Ref<engine::Image> fillbg, NewMan;
    // Index-aligned with the store's skin items once the store exists; 0 to 4 are never drawn.
    std::vector<std::shared_ptr<engine::Texture>> PlayerSkin;
    engine::Ref<CoinBurst> CoinEffect;
    // Coins paid on this screen fly to its balance, which counts them in.
    engine::Ref<GameUI::AnimatedCoin> coinFlight;
    engine::Ref<engine::Text> winTitle;  // level or season complete
    // Shown whenever the revive offer is not: the season bar, the balance and the exit.
    engine::Ref<engine::GameObject> resultFrame;

    bool isspintrue = false, isspinfalse = false;
    int move = -45;
    bool isyou = false;
    int cnt = 0;
    int n = 0;
    int count = 0;
    std::vector<int> TakeListArray;

    void Init() override;
    void UpdateFinishUi(LevelRef level, int rank);
    void UpdateProcessButton();

    void Shop_NextLevel();
    void Shop_SeasonLevel();
    void Shop_exitBtn();
    void Shop_ContinueBtnClick();
    void Collect2XCoin();
    void ClaimBtnClick();
    void ContinueNowBtn();
    void UseNowBtn();
    void TryAgain(bool withVideo);
    void RatePenalOpen();
    void SetPLayers();
    void Hit();
    void LoadingPanel();
    // The free-skin bar back to empty (saved), the dial and its bonus button back in view.
    void EmptySkinBar();

    // What the dial pays at an arrow angle.
    static int DoubleCoinPayout(int angle);
    static int NextLevelPayout(int angle);
    // The random-skin bar's fill (0 to 1) and the percentage beside it.
    float SkinFill() const;
    void SetSkinFill(float value);

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void SwingArrow();
    void AnimateSkinBar();
    void ApplyArrow();
    void StopArrow();
    void ShowLives();
    void ResetReviveState();
    void ExitNow();
    // Coins paid from `from`: they fly to the balance, which counts up from `before`.
    void FlyCoins(const engine::Component* from, int before);
    // The skin on offer joins the owned shirts (worn at once with `equip`).
    void TakeSkin(bool equip);
    // Hands the choice on; a wait still running from an earlier press then stands down.
    void Finish(qo_U_Action action);
    engine::Routine ButtonRoutine(bool season, int pass);
    engine::Routine ChoiceWait(qo_U_Action action, int pass);
    engine::Routine ContinueRoutine();
    static void SetInteractable(engine::Button* button, bool on);
    static void SetShown(engine::GameObject* go, bool on);
    static void SetShown(engine::Button* button, bool on);

    int pass_ = 0;
    int goldToken_ = 0;
    int levelToken_ = 0;
    int earned_ = 0;
};

namespace GameUI {
TLX_LevelCompletedUi* BuildLevelCompletedUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
