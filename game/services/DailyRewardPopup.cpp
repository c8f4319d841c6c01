/*
 * Offers one coin reward per local calendar day and pays it once. The saved last day and streak
 * drive everything: Due and StreakIfClaimedToday read them, and Claim writes them before it adds
 * the coins. The plain button calls Claim(1) directly; the double button only asks AdManager for a
 * video, and the grant registered in Awake under the same placement then calls Claim(2).
 * BuildDailyRewardPopup creates the hidden card and wires the references, which must happen before
 * ShowIfDue can fill it in.
 */
#include "game/services/DailyRewardPopup.h"

#include <algorithm>
#include <ctime>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/services/AdManager.h"
#include "game/store/CoinEffects.h"
#include "game/ui/TLX_MainMenuUi.h"

namespace Keys = DataScripts::PrefKeys;
using engine::PlayerPrefs;

namespace {
// Awake registers the grant and ClaimDouble requests the video under this same string, so the two
// must stay equal.
constexpr const char* kPlacement = "Daily_reaward_two_x";

const bool kReset = engine::StaticResets::Register([] {
    DailyRewardPopup::Instance.reset();
    DailyRewardPopup::enabled = true;
    DailyRewardPopup::today = nullptr;
});

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int DaysFromCivil(int y, int m, int d) {
    // Years run from March here, so January and February count to the year before and a leap day
    // falls at the year's end.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0: y becomes 1969, era 4, yoe 369, doy 306 and doe 135080,
    // and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

int Today() { return DailyRewardPopup::today ? DailyRewardPopup::today() : DailyRewardPopup::LocalDayNumber(); }
}  // namespace

// Counts by local date rather than elapsed seconds, so the number steps at local midnight, also
// across daylight-saving changes.
int DailyRewardPopup::LocalDayNumber() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool DailyRewardPopup::Due() {
    if (!PlayerPrefs::HasKey(Keys::DailyRewardLastDay)) return true;
    // Only a day after the last paid one: a clock set back waits until that day has passed.
    return Today() > PlayerPrefs::GetInt(Keys::DailyRewardLastDay, 0);
}

// Meaningful only while Due() holds. With day 100 saved and a streak of 3, day 101 gives 4 and day
// 102 gives 1, because a missed day starts over.
int DailyRewardPopup::StreakIfClaimedToday() {
    if (!PlayerPrefs::HasKey(Keys::DailyRewardLastDay)) return 1;
    const int last = PlayerPrefs::GetInt(Keys::DailyRewardLastDay, 0);
    const int streak = PlayerPrefs::GetInt(Keys::DailyRewardStreak, 0);
    return Today() == last + 1 ? streak + 1 : 1;
}

int DailyRewardPopup::RewardFor(int streak) {
    // Keeps the index below from going negative. Streak 7 pays 300 and streak 8 starts the cycle
    // again at 50.
    if (streak < 1) streak = 1;
    return kRewards[static_cast<std::size_t>((streak - 1) % static_cast<int>(kRewards.size()))];
}

void DailyRewardPopup::Awake() {
    if (!Instance) Instance = this;
    // The grant outlives this call, so it holds a Ref and does nothing when the popup is gone.
    engine::Ref<DailyRewardPopup> self(this);
    AdManager::SetGrant(kPlacement, [self] {
        if (auto* p = self.get()) p->Claim(2);
    });
}

void DailyRewardPopup::OnDestroy() {
    if (Instance.get() == this) Instance.reset();
}

bool DailyRewardPopup::ShowIfDue() {
    if (!enabled || !Due()) return false;
    const int streak = StreakIfClaimedToday();
    if (auto* t = dayText.get()) t->text = "DAY " + std::to_string(streak);
    if (auto* t = rewardText.get()) t->text = std::to_string(RewardFor(streak));
    const std::size_t todayBox = static_cast<std::size_t>((streak - 1) % static_cast<int>(kRewards.size()));
    // On streak 3, boxes 0 and 1 are drawn as passed, box 2 as today and the rest as still to
    // come.
    for (std::size_t i = 0; i < dayBoxes.size(); ++i)
        if (engine::Image* box = dayBoxes[i].get())
            box->color = i == todayBox ? engine::UiTheme::secondary : i < todayBox ? engine::UiTheme::track : engine::UiTheme::panelInner;
    if (auto* p = popup.get()) p->SetActive(true);
    return true;
}

bool DailyRewardPopup::Claim(int multiplier) {
    // Checked again here because a second press or a late video grant can arrive after the day was
    // paid.
    if (!Due()) {
        Close();
        return false;
    }
    // Must be read before the saved day changes; once today is stored, StreakIfClaimedToday would
    // return 1.
    const int streak = StreakIfClaimedToday();
    const int coins = RewardFor(streak) * multiplier;
    PlayerPrefs::SetInt(Keys::DailyRewardLastDay, Today());
    PlayerPrefs::SetInt(Keys::DailyRewardStreak, streak);
    GameManager* gm = GameManager::Instance.get();
    // Taken before the payment, as the value the balance counts up from.
    const int before = gm ? gm->GoldCount() : 0;
    if (gm) gm->SetGoldCount(gm->GoldCount() + coins);
    Close();
    FlyCoins(before);
    return true;
}

// Pays nothing itself: the coins come only when the grant from Awake runs, and the popup stays
// open until then.
void DailyRewardPopup::ClaimDouble() {
    if (AdManager* ads = AdManager::instance.get()) {
        ads->ShowRewardAd(kPlacement);
        return;
    }
    engine::Log::Warning("DailyRewardPopup: no advertisement available for \"Daily_reaward_two_x\"");
}

// Display only. Claim has already paid, so an early return here costs the player no coins.
void DailyRewardPopup::FlyCoins(int before) {
    GameUI::AnimatedCoin* flight = coinFlight.get();
    const TLX_MainMenuUi* menu = TLX_MainMenuUi::Instance.get();
    const GameManager* gm = GameManager::Instance.get();
    engine::Text* balance = menu ? menu->goldText.get() : nullptr;
    const engine::RectTransform* from = rewardText ? rewardText->GetComponent<engine::RectTransform>() : nullptr;
    if (!flight || !balance || !from || !gm) return;
    // Aims at the coin icon beside the balance; if there is none, the flight keeps its earlier
    // target.
    if (engine::Transform* pill = balance->transform().parent())
        if (engine::Transform* coin = pill->Find("Coin")) flight->target = coin->gameObject()->GetComponent<engine::RectTransform>();
    flight->counter = engine::Ref<engine::Text>(balance);
    flight->countFrom = before;
    flight->countTo = gm->GoldCount();
    // One coin flies per five earned, but at least 12: a gain of 50 gives 10, raised to 12, and
    // 100 gives 20. std::clamp needs maxCoins to be 12 or more.
    flight->AnimateFrom(*from, std::clamp((flight->countTo - before) / 5, 12, flight->maxCoins));
}

void DailyRewardPopup::Close() {
    if (auto* p = popup.get()) p->SetActive(false);
}

namespace GameServices {

DailyRewardPopup* BuildDailyRewardPopup(engine::Scene& scene) {
    using namespace engine;
    // Over the screens, under the ad card and its overlay.
    Canvas* canvas = UiFactory::CreateCanvas(scene, "DailyRewardCanvas", 1500);
    // Sits on the canvas, not on the shade, so hiding the popup does not deactivate this
    // component.
    auto* daily = canvas->gameObject()->AddComponent<DailyRewardPopup>();
    RectTransform* shade = UiFactory::Object("DailyRewardPopup", canvas->transform());
    shade->Stretch();
    shade->gameObject()->AddComponent<Image>()->color = {0.02f, 0.03f, 0.10f, 0.7f};
    Image* card = UiFactory::Panel(shade->transform(), {900, 1180});
    card->gameObject()->AddComponent<UiScaleInAnimation>();
    auto place = [](Component* c, Vector2 at, Vector2 size) { c->GetComponent<RectTransform>()->SetPoint({0.5f, 0.5f}, at, size); };
    Text* title = UiFactory::Label(card->transform(), "DAILY REWARD", 90);
    place(title, {0, 460}, {840, 130});
    Text* day = UiFactory::Label(card->transform(), "DAY 1", 64, UiTheme::coin);
    place(day, {0, 340}, {840, 100});
    // The week's cycle, today's box in gold.
    for (std::size_t i = 0; i < DailyRewardPopup::kRewards.size(); ++i) {
        Image* box = UiFactory::Panel(card->transform(), {110, 130}, UiTheme::panelInner, 20, false);
        // Centres the seven boxes 120 apart: box 0 at x = -360, box 3 at 0, box 6 at 360.
        place(box, {(static_cast<float>(i) - 3.0f) * 120.0f, 190}, {110, 130});
        Text* amount = UiFactory::Label(box->transform(), std::to_string(DailyRewardPopup::kRewards[i]), 36, UiTheme::coin);
        place(amount, {0, 0}, {110, 130});
        // Added in the order of kRewards, since ShowIfDue picks today's box by the same index.
        daily->dayBoxes.emplace_back(box);
    }
    Text* reward = UiFactory::Label(card->transform(), "50", 150, UiTheme::coin);
    place(reward, {0, 10}, {700, 200});
    Text* coinsWord = UiFactory::Label(card->transform(), "COINS", 50);
    place(coinsWord, {0, -100}, {700, 80});
    Button* claim2 = UiFactory::SecondaryButton(card->transform(), "\xE2\x96\xB6 CLAIM x2", {640, 160});
    claim2->gameObject()->name = "DailyDoubleButton";
    place(claim2, {0, -230}, {640, 160});
    Button* claim = UiFactory::PrimaryButton(card->transform(), "CLAIM", {640, 160});
    claim->gameObject()->name = "DailyClaimButton";
    place(claim, {0, -420}, {640, 160});
    Ref<DailyRewardPopup> self(daily);
    claim->onClick += [self] {
        if (auto* p = self.get()) p->Claim(1);
    };
    claim2->onClick += [self] {
        if (auto* p = self.get()) p->ClaimDouble();
    };
    // Stays hidden until ShowIfDue replaces the placeholder day and amount.
    shade->gameObject()->SetActive(false);
    daily->popup = Ref<GameObject>(shade->gameObject());
    // Outside the popup, so the coins fly on once it has closed.
    RectTransform* flight = UiFactory::Object("DailyCoinFlight", canvas->transform(), {10, 10});
    daily->coinFlight = Ref<GameUI::AnimatedCoin>(flight->gameObject()->AddComponent<GameUI::AnimatedCoin>());
    daily->dayText = Ref<Text>(day);
    daily->rewardText = Ref<Text>(reward);
    return daily;
}

}  // namespace GameServices
