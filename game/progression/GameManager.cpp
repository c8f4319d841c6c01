/*
 * Holds the player's progress and settings, and starts the game once loading is done.
 * LoadingFinished leads to InitGame, which fills in default remote values, builds the level list,
 * reads the completed levels and the gold, and raises OnGameInitialized. After a race,
 * SetUserActionOnFinish takes the player's choice, picks the next level from that list and passes
 * it to the race controller. Gold, nickname, completed levels and the frame rate verdict live in
 * PlayerPrefs. The frame callbacks forward to subscribers, and also keep the hearts and the
 * physics step up to date.
 */
#include "game/progression/GameManager.h"

#include <algorithm>
#include <exception>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "game/progression/LevelStrings.h"
#include "game/store/Themes.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/SavedRanges.h"
#include "game/progression/SeasonManager.h"
#include "game/ui/TLX_UiManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/services/DailyRewardPopup.h"
#include "game/services/FirebaseManager.h"

using engine::Log::Warning;
namespace Keys = DataScripts::PrefKeys;

namespace {
// Statics outlive a scene, so they are put back here; clearing the events also drops handlers that
// belong to the previous game.
const bool kReset = engine::StaticResets::Register([] {
    GameManager::Instance.reset();
    GameManager::OnGameInitialized.Clear();
    GameManager::GoldCountChanged.Clear();
    GameManager::health = 0;
    GameManager::lpCount = 0;
    GameManager::lapCounts = 0;
});
}

void GameManager::Awake() {
    if (!Instance) Instance = this;
    engine::AppSettings::targetFrameRate = 60;
    engine::AppSettings::neverSleep = true;
    lpCount = 0;
    lapCounts = 0;
    // FixedUpdate scales from this base. Reading the current step there instead would multiply the
    // time scale in again on each pass.
    _defaultFixedDeltaTime = engine::Time::fixedDeltaTime();
    isSetDynamicSettings = false;
    ShowWater = true;
    // Plain log lines are for development; players' logs keep warnings and errors.
    engine::Log::SetFilter(engine::LogLevel::Warning);
}

void GameManager::Start() {
    health = 3;
    for (auto* heart : {h1.get(), h2.get(), h3.get()})
        if (heart) heart->SetActive(true);
    // The 0 is not taken as a frame rate: with a saved verdict of 1 or 2, SetDynamicSettings
    // returns before it looks at the value.
    if (IsFPSCalculated() != 0) SetDynamicSettings(0);
}

std::string GameManager::Nickname() const { return engine::PlayerPrefs::GetString(Keys::Nickname, "Player1"); }

void GameManager::SetNickname(const std::string& value) {
    _nickname = value.empty() ? "Player1" : value;
    engine::PlayerPrefs::SetString(Keys::Nickname, _nickname);
}

// An unchanged amount returns early, with no save and no event, so listeners hear about real
// changes only.
void GameManager::SetGoldCount(int value) {
    value = std::clamp(value, 0, DataScripts::SavedRanges::kMaxGold);
    if (value == _goldCount) return;
    _goldCount = value;
    engine::PlayerPrefs::SetInt(Keys::GoldCount, value);
    GoldCountChanged.Raise(value);
}

// Saturating, so a large delta stops at the int limit instead of wrapping round before the clamp
// sees it.
void GameManager::AddGoldCount(int delta) { SetGoldCount(engine::PlayerPrefs::SaturatingAdd(_goldCount, delta)); }

int GameManager::IsFPSCalculated() {
    return engine::PlayerPrefs::GetIntClamped(Keys::FPSCalculated, 0, 0, DataScripts::SavedRanges::kMaxFpsVerdict);
}
void GameManager::SetIsFPSCalculated(int value) { engine::PlayerPrefs::SetInt(Keys::FPSCalculated, value); }

void GameManager::ParseLevelWinPoints() {
    LevelWinPoints = DataScripts::LevelStrings::ParseIdList(TLX_FirebaseController::LevelWinPoints,
                                                          "Level win point error: ");
}

// The points split the levels into bands that alternate between 1 and 2. With "3,10000" level 2
// gives 1 and level 3 gives 2; with "3,6,9" levels 6 to 8 fall in the band at i = 2 and give 1
// again. An empty list, or a level at or past the last point, gives 2.
int GameManager::GetWinCount(int level) {
    ParseLevelWinPoints();
    if (!LevelWinPoints.empty() && level < LevelWinPoints.front()) return 1;
    for (std::size_t i = 1; i < LevelWinPoints.size(); ++i) {
        if (level < LevelWinPoints[i] && level >= LevelWinPoints[i - 1]) return (i % 2 == 1) ? 2 : 1;
    }
    return 2;
}

// With 3 players, rank 1 earns 50, rank 2 earns 30 and other ranks earn nothing.
int GameManager::GetEarnedGoldCountForRank(int rank, int totalPlayerCount) {
    if (rank == totalPlayerCount - 2) return 50;
    if (rank == totalPlayerCount - 1) return 30;
    return 0;
}

void GameManager::LoadingFinished() {
    if (DailyRewardPopup* daily = DailyRewardPopup::Instance.get()) daily->ShowIfDue();
    InitGame();
}

// An id in `order` without a remote level keeps an empty slot, so the ones after it hold their
// positions: for 5, 7, 9 with 7 unknown, 5 goes to index 0 and 9 to index 2, or to 100 and 102
// when the offset applies.
void GameManager::AddFireBaseLevels(const std::vector<LevelRef>& remoteLevels, const std::vector<int>& order) {
    std::vector<LevelRef> slots;
    slots.reserve(order.size());
    for (int id : order) {
        auto it = std::find_if(remoteLevels.begin(), remoteLevels.end(),
                               [id](const LevelRef& l) { return l->levelId == id; });
        slots.push_back(it != remoteLevels.end() ? *it : nullptr);
    }
    const std::size_t offset = TLX_FirebaseController::StartFromRandomLevels ? 100 : 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        // A gap or a short list would put the index past the end; such a level goes last.
        const std::size_t at = std::min(i + offset, allLevels.size());
        // Inserted in ascending order, so a later insert does not push an earlier one off its
        // index.
        allLevels.insert(allLevels.begin() + static_cast<std::ptrdiff_t>(at), slots[i]);
    }
}

void GameManager::InitGame() {
    using TLX = TLX_FirebaseController;
    if (TLX::LevelWinPoints.empty()) TLX::LevelWinPoints = "3,10000";
    // Info and list are replaced together, because the list's ids refer to levels described in the
    // info.
    if (TLX::LevelInfo.empty()) {
        TLX::LevelInfo = TLX::kBuiltInLevelInfo;
        TLX::LevelList = TLX::kBuiltInLevelList;
    }
    GamePlayManager::GlobalSpeedMultiplier = TLX::GlobalSpeedMultiplier;

    const std::vector<LevelRef> remoteLevels = DataScripts::LevelStrings::ParseLevelInfo(TLX::LevelInfo);

    std::vector<int> order;
    if (!TLX::LevelList.empty()) {
        try {
            order = DataScripts::LevelStrings::ParseIdList(TLX::LevelList, "LevelList parse error: ");
        } catch (const std::exception&) {
            Warning("Level list error: " + TLX::LevelList);
        }
    }

    // The catalogue's list comes first, so the remote levels and the exclusions apply to it.
    if (levelData) allLevels = levelData->GeneratedLevels();

    AddFireBaseLevels(remoteLevels, order);
    ParseLevelWinPoints();

    // The default "-1" stands for no completed level.
    for (int id : DataScripts::LevelStrings::ParseIdList(engine::PlayerPrefs::GetString(Keys::CompletedLevels, "-1"), "Completed level id error : "))
        _completedLevelIds.push_back(id);

    if (TLX::ExcludedLevelIds.empty()) TLX::ExcludedLevelIds = "-1";
    for (int id : DataScripts::LevelStrings::ParseIdList(TLX::ExcludedLevelIds, "Excluded level id error : "))
        std::erase_if(allLevels, [id](const LevelRef& l) { return l->levelId == id; });

    // The remote start strength is applied once. Until remote values have been taken the flag
    // stays unset, so the start value can still be applied later.
    if (!GamePlayManager::AiStartValueTaken() && TLX::ValueTaken) {
        GamePlayManager::SetAiPower(TLX::AIStartValue);
        GamePlayManager::SetAiStartValueTaken(true);
    }

    // Subscribed after the race controller, so the first level exists before the roll-over check.
    SeasonManager::Instance().Initialize();
    if (TLX_UiManager* screens = TLX_UiManager::Instance.get())
        screens->currentInputSystem = TLX::IsReverseControl ? InputSystem::Inverse : InputSystem::Default;

    // The flag is set before the event, so handlers already find the game initialized. The saved
    // gold is loaded after it and reaches listeners through GoldCountChanged.
    initialized_ = true;
    OnGameInitialized.Raise();
    SetGoldCount(engine::PlayerPrefs::GetIntClamped(Keys::GoldCount, 50, 0, DataScripts::SavedRanges::kMaxGold));
    if (qo_theam_m* themes = qo_theam_m::Instance.get()) themes->ChangeTheme();
}

// The whole list is written out again each time: 101 and then 102 are saved as "101,102", the
// format InitGame reads back.
void GameManager::AddLevelToCompletedLevels(int levelId) {
    _completedLevelIds.push_back(levelId);
    std::string text;
    for (std::size_t i = 0; i < _completedLevelIds.size(); ++i) {
        if (i > 0) text += ",";
        text += std::to_string(_completedLevelIds[i]);
    }
    engine::PlayerPrefs::SetString(Keys::CompletedLevels, text);
}

// The first level in list order that is not completed. Once all are completed, each call draws at
// random, so two calls may return different levels. Null when the list is empty.
LevelRef GameManager::GetCurrentLevelData() {
    for (const auto& level : allLevels) {
        if (std::find(_completedLevelIds.begin(), _completedLevelIds.end(), level->levelId) == _completedLevelIds.end())
            return level;
    }
    if (!allLevels.empty())
        return allLevels[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(allLevels.size())))];
    Warning("There is no levels");
    return nullptr;
}

LevelRef GameManager::GetLevelWithID(int id) const {
    for (const auto& level : allLevels)
        if (level->levelId == id) return level;
    return nullptr;
}

// The bonus flag and the theme are settled before the level is initialized. TryAgain and NextLevel
// load the level in the same way: the list of completed levels decides which one comes up, and
// only the argument to StartSearching differs.
void GameManager::SetUserActionOnFinish(qo_U_Action userAction) {
    UserActionOnFinish = userAction;
    if (userAction == qo_U_Action::Nothing) return;
    if (userAction == qo_U_Action::Exit) SeasonManager::Instance().RestartBonusLevel = false;
    if (userAction == qo_U_Action::PlayBonusAgain) SeasonManager::Instance().RestartBonusLevel = true;
    if (userAction == qo_U_Action::CompleteSeason)
        if (qo_theam_m* themes = qo_theam_m::Instance.get()) themes->ChangeTheme();
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) {
        Warning("SetUserActionOnFinish: no race controller in the scene");
        return;
    }
    race->InitializeLevel(0, GetCurrentLevelData());
    if (userAction == qo_U_Action::TryAgain) race->StartSearching(false);
    if (userAction == qo_U_Action::NextLevel) race->StartSearching(true);
    if (userAction == qo_U_Action::PlayBonusAgain) race->LoadBonusLevel();
    if (userAction == qo_U_Action::Exit || userAction == qo_U_Action::CompleteSeason)
        if (TLX_UiManager* screens = TLX_UiManager::Instance.get()) screens->ShowPanel(UiPanelType::MainPanel);
}

void GameManager::ApplyLowQuality() {
    ShowWater = false;
    for (auto* go : {lightSource.get(), lightSourceForBonus.get()})
        if (go)
            if (auto* light = go->GetComponent<engine::Light>()) light->shadows = false;
}

// Takes effect once per GameManager start. A saved verdict wins over `value`: 1 keeps full
// quality, 2 lowers it. Without one, `value` is compared with the minimum frame rate and the
// verdict is saved, so later starts skip the comparison.
void GameManager::SetDynamicSettings(int value) {
    if (isSetDynamicSettings) return;
    isSetDynamicSettings = true;
    const int verdict = IsFPSCalculated();
    if (verdict == 1) return;
    if (verdict == 2) {
        ApplyLowQuality();
        return;
    }
    if (value >= TLX_FirebaseController::PerformanceMinFPS) {
        SetIsFPSCalculated(1);
    } else {
        ApplyLowQuality();
        SetIsFPSCalculated(2);
    }
}

void GameManager::backtoGame() {
    if (city2) city2->SetActive(false);
    if (ui) ui->SetActive(true);
}

engine::Routine GameManager::LpLevelRoutine() {
    co_await engine::WaitSeconds(1.0f);
    // The hook after the wait has nothing to do in this game.
}

// StartCoroutine does not hold up this method: the count rises without waiting for the routine's
// second to pass.
void GameManager::LoadLpLevel() {
    StartCoroutine(LpLevelRoutine());
    ++lpCount;
    if (lapCounts == 3) {
        engine::Log::Error("LapCount");
        lapCounts = 0;
    }
    engine::Log::Log(std::to_string(lapCounts));
}

// A negative health leaves the hearts as they are. Otherwise heart n shows when health is at least
// n, so 2 shows the first two.
void GameManager::RefreshHearts() {
    if (health < 0) return;
    if (health > 3) health = 3;
    auto show = [](const engine::Ref<engine::GameObject>& heart, bool on) {
        // This runs every frame, so SetActive is called only when the state really changes.
        if (heart && heart->activeSelf() != on) heart->SetActive(on);
    };
    show(h1, health >= 1);
    show(h2, health >= 2);
    show(h3, health >= 3);
}

void GameManager::Update() {
    onUpdate.Raise();
    RefreshHearts();
}

void GameManager::LateUpdate() { onLateUpdate.Raise(); }

// At a time scale of 0.5 a default step of 0.02 becomes 0.01, so slow motion keeps its number of
// steps per real second.
void GameManager::FixedUpdate() {
    // The step follows the time scale while the game owns the clock. Never 0: a step of 0
    // runs no step again, so a pause would never end.
    if (FirebaseManager::GameTime && engine::Time::timeScale() > 0)
        engine::Time::SetFixedDeltaTime(engine::Time::timeScale() * _defaultFixedDeltaTime);
    onFixedUpdate.Raise();
}
