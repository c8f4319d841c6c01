#pragma once
// The greeting after loading: one coin reward per local calendar day, growing with a streak
// of days in a row (a week's cycle), doubled through the "Daily_reaward_two_x" video. Saved
// in PlayerPrefs by day number; a clock turned back pays nothing until the saved day passes.
#include <array>
#include <functional>

#include "engine/core/Engine.h"

#include <vector>

namespace engine {
class Image;
class Text;
}
namespace GameUI {
class AnimatedCoin;
}

class DailyRewardPopup : public engine::Component {
public:
    static constexpr std::array<int, 7> kRewards = {50, 75, 100, 125, 150, 200, 300};
    static inline engine::Ref<DailyRewardPopup> Instance;
    // Whether the popup appears at all this run (off for scripted runs).
    static inline bool enabled = true;
    // Today's local day number; tests set their own clock.
    static inline std::function<int()> today;
    static int LocalDayNumber();  // days since 1970-01-01 of the local date

    engine::Ref<engine::GameObject> popup;
    engine::Ref<engine::Text> dayText, rewardText;
    std::vector<engine::Ref<engine::Image>> dayBoxes;  // the week's cycle
    // The reward flies from its amount to the menu's balance.
    engine::Ref<GameUI::AnimatedCoin> coinFlight;

    // Whether today's reward is still to be taken, and the streak it would make.
    static bool Due();
    static int StreakIfClaimedToday();
    static int RewardFor(int streak);
    // Shows the popup when a reward is due; false when not.
    bool ShowIfDue();
    // Pays today's reward × multiplier once; false when it was already taken.
    bool Claim(int multiplier);
    void ClaimDouble();
    void Close();
    // Today's coins fly to the main menu's balance, which counts up from `before`.
    void FlyCoins(int before);
    bool shown() const { return popup && popup->activeSelf(); }

    void Awake() override;
    void OnDestroy() override;
};

namespace GameServices {
DailyRewardPopup* BuildDailyRewardPopup(engine::Scene& scene);
}
