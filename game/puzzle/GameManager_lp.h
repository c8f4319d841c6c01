#pragma once
// The pin-pull puzzle's level manager. Enabling its object starts a level (the saved "level"
// in list order, then random ones); a tap on a pin pulls it; a rescue pays 100 coins, a loss
// 25, and 1.5 s later the world is cleared and the main game's interface comes back.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/puzzle/PuzzleLevels.h"

class GameManager;
class PlayerController_New;
namespace engine {
class Camera;
class Text;
}  // namespace engine

class PinPullManager : public engine::Component {
public:
    enum class Result { None, Won, Lost };
    static constexpr float kPinPullSeconds = 0.6f;
    static constexpr float kCloseSeconds = 1.5f;
    static constexpr int kWinCoins = 100;
    static constexpr int kLoseCoins = 25;

    engine::Ref<GameManager> gm;
    std::shared_ptr<const std::vector<Puzzle::PuzzleLevel>> LevelList;
    engine::Ref<engine::GameObject> LvlCompletedMenu, LvlFailedMenu;
    engine::Ref<engine::Text> LevelText;
    std::string Level_Completed = "Level_Completed", Level_Failed = "Level_Failed";
    bool allowSFX = true;
    engine::Ref<PlayerController_New> playerController;
    engine::Ref<engine::GameObject> Pin;
    bool MoveThePin = false;
    static inline bool isRestart = false;
    bool isRewarded = false;
    engine::Ref<engine::GameObject> CurrentLevel;
    // The camera that draws the puzzle; taps go through it.
    engine::Ref<engine::Camera> puzzleCamera;
    // The puzzle's own screen: shown while a level is.
    engine::Ref<engine::GameObject> hud;

    int currentIndex() const { return currentIndex_; }
    const Puzzle::PuzzleLevel* currentLevel() const;
    Result result() const { return result_; }
    // Raised when a level has ended and the world is cleared: its template index and result.
    engine::Event<int, Result> onLevelClosed;

    void NextLevel();
    void restartLevel();
    void failedNextLevel();
    void skipLevel() {}
    // Leaves a level under way without a result (the home button).
    void Leave();
    // Pulls the pin the way a tap does; false when it is not a pin of this level or already going.
    bool PullPin(engine::GameObject& pin);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    virtual engine::Ref<engine::GameObject>& WorldRoot() = 0;

private:
    void StartLevel();
    void TapAt(const engine::Vector2& screen);
    engine::Routine WinRoutine();
    engine::Routine LoseRoutine();
    void Close(bool advance);

    int currentIndex_ = -1;
    Result result_ = Result::None;
    bool closed_ = true;
};

class GameManager_lp : public PinPullManager {
public:
    engine::Ref<engine::GameObject> city2;

protected:
    engine::Ref<engine::GameObject>& WorldRoot() override { return city2; }
};

// The same manager under a second name; its world root is `Count_Coin`.
class Count_Manager : public PinPullManager {
public:
    engine::Ref<engine::GameObject> Count_Coin;

protected:
    engine::Ref<engine::GameObject>& WorldRoot() override { return Count_Coin; }
};
