/*
 * Keeps the player's season and stage in the saved preferences and moves them on as races end.
 * Initialize subscribes to the race controller and to game start-up; a race result then updates
 * the saved progress, queues a follow-up for the finish-screen choice and tells the listeners. The
 * same saved numbers decide when a bonus level is due. Initialize must run before the start-up
 * event is raised, or the saved stage is not checked against the season lengths.
 */
#include "game/progression/SeasonManager.h"

#include "engine/prefs/PlayerPrefs.h"
#include "game/course/LevelManager.h"
#include "game/progression/LevelStrings.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/SavedRanges.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"

namespace Keys = DataScripts::PrefKeys;

namespace {
std::unique_ptr<SeasonManager> instance;
// Registered during static initialisation. After a reset the next Instance call builds a new
// object, which has no subscriptions until Initialize runs on it.
const bool kReset = engine::StaticResets::Register([] { instance.reset(); });
}  // namespace

SeasonManager& SeasonManager::Instance() {
    if (!instance) instance = std::make_unique<SeasonManager>();
    return *instance;
}

// The subscribed handlers capture `this`, so they must be gone before the object is.
SeasonManager::~SeasonManager() { Unsubscribe(); }

// Reads as 1 when nothing is saved. The setter stores its value unclamped; the range is applied on
// reading.
int SeasonManager::CurrentSeason() {
    return engine::PlayerPrefs::GetIntClamped(Keys::CurrentSeason, 1, 1, DataScripts::SavedRanges::kMaxSeason);
}
void SeasonManager::SetCurrentSeason(int value) { engine::PlayerPrefs::SetInt(Keys::CurrentSeason, value); }
int SeasonManager::CurrentStage() {
    return engine::PlayerPrefs::GetIntClamped(Keys::CurrentStage, 0, 0, DataScripts::SavedRanges::kMaxStage);
}
void SeasonManager::SetCurrentStage(int value) {
    engine::PlayerPrefs::SetInt(Keys::CurrentStage, value);
    engine::Log::Log("CurrentStage " + std::to_string(CurrentStage()));
}
int SeasonManager::LastPlayedBonusLevelSeason() {
    return engine::PlayerPrefs::GetIntClamped(Keys::LastPlayedBonusLevel, 0, 0, DataScripts::SavedRanges::kMaxSeason);
}
void SeasonManager::SetLastPlayedBonusLevelSeason(int value) { engine::PlayerPrefs::SetInt(Keys::LastPlayedBonusLevel, value); }

int SeasonManager::StageCountInCurrentSeason() {
    GameManager* gm = GameManager::Instance.get();
    // Without a game manager a season counts as one stage long.
    return gm ? gm->GetWinCount(CurrentSeason()) : 1;
}

void SeasonManager::Unsubscribe() {
    // The tokens belong to the controller subscribed to, which need not be the current Instance,
    // so that one is remembered in race_. If it is already destroyed there is nothing to remove.
    if (GamePlayManager* race = race_.get()) {
        race->onLevelCompleted -= levelCompletedToken_;
        race->onBonusLevelCompleted -= bonusCompletedToken_;
    }
    race_.reset();
    GameManager::OnGameInitialized -= gameInitializedToken_;
    levelCompletedToken_ = bonusCompletedToken_ = gameInitializedToken_ = 0;
}

void SeasonManager::ReadBonusSchedule() {
    using TLX = TLX_FirebaseController;
    // An empty list string means no schedule at all, not an empty list.
    if (TLX::BonusLevelSeasons.empty())
        bonusLevels.reset();
    else
        bonusLevels = DataScripts::LevelStrings::ParseIdList(TLX::BonusLevelSeasons, "Bonus level season error: ");
    bonusLevelFrequency = TLX::BonusLevelSeasonFrequency;
}

void SeasonManager::Initialize() {
    Unsubscribe();  // a second start-up must not process each result twice
    // The schedule is copied here, so later changes to the list or the frequency need another
    // Initialize; the BonusLevelOn switch is read at each query.
    ReadBonusSchedule();
    if (GamePlayManager* race = GamePlayManager::Instance.get()) {
        race_ = race;
        levelCompletedToken_ = race->onLevelCompleted.Add([this](LevelRef level, int rank) { OnGameFinished(std::move(level), rank); });
        bonusCompletedToken_ = race->onBonusLevelCompleted.Add([this](int count) { OnBonusLevelFinished(count); });
    } else {
        engine::Log::Warning("SeasonManager: no race controller in the scene; race results are not counted");
    }
    gameInitializedToken_ = GameManager::OnGameInitialized.Add([this] { OnGameLoaded(); });
}

void SeasonManager::OnGameLoaded() {
    // Season lengths may have changed since the stage count was saved.
    while (CurrentStage() >= StageCountInCurrentSeason()) {
        // The count depends on the current season, so it is taken before the season moves on. If
        // season 4 now has one stage and the save holds stage 2, the player goes to season 5 with
        // stage 1, and the loop tests again with season 5's length.
        const int count = StageCountInCurrentSeason();
        SetCurrentStage(CurrentStage() - count);
        SetCurrentSeason(CurrentSeason() + 1);
        OnSeasonCompleted.Raise(CurrentSeason());
    }
}

void SeasonManager::OnGameFinished(LevelRef level, int rank) {
    GamePlayManager* race = GamePlayManager::Instance.get();
    const int racers = race ? race->GetActivePlayerCount() : 0;
    std::function<void(qo_U_Action)> handler;
    // With four active racers rank 3 passes and rank 4 fails. Without a race controller the count
    // is 0, so no rank from 0 up passes.
    if (rank < racers) {
        // The stage must advance before the comparison. In a two-stage season the first win gives
        // 1, a completed level; the second gives 2, a completed season.
        CompleteStage();
        if (CurrentStage() < StageCountInCurrentSeason()) {
            // The member hides the enum of the same name, hence the leading colons.
            GameFinishState = ::GameFinishState::LevelCompleted;
        } else {
            GameFinishState = ::GameFinishState::SeasonCompleted;
            const LevelManager* builder = LevelManager::Instance.get();
            GameManager* gm = GameManager::Instance.get();
            if (builder && builder->CurrentLevel && gm)
                gm->AddLevelToCompletedLevels(builder->CurrentLevel->levelId);
            else
                engine::Log::Warning("SeasonManager: the completed season's level is unknown; it is not marked completed");
            // Progress is saved here, before the finish-screen choice is handled. The follow-up
            // only raises the event, which therefore carries the number of the new season.
            SetCurrentSeason(CurrentSeason() + 1);
            SetCurrentStage(0);
        }
        handler = [this](qo_U_Action action) {
            if (GameFinishState == ::GameFinishState::SeasonCompleted &&
                (action == qo_U_Action::CompleteSeason || action == qo_U_Action::Exit))
                OnSeasonCompleted.Raise(CurrentSeason());
        };
    } else {
        GameFinishState = ::GameFinishState::Failed;
        handler = [this](qo_U_Action action) {
            if (action == qo_U_Action::Exit) FailSeason();
        };
    }
    WaitForUserAction(std::move(handler));
    OnGameFinishProcessed.Raise(std::move(level), rank);
}

void SeasonManager::OnBonusLevelFinished(int) {
    // A bonus level changes neither stage nor season, but the wait is still queued because its
    // completion clears the stored choice.
    WaitForUserAction([](qo_U_Action) {});
}

void SeasonManager::WaitForUserAction(std::function<void(qo_U_Action)> callback) {
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    // The callback is dropped here, so a season's completed or failed event is not raised, though
    // a won stage is already saved.
    if (!scheduler) {
        engine::Log::Warning("SeasonManager: no scheduler in the scene; the finish-screen choice is not awaited");
        return;
    }
    scheduler->WaitUntil(
        [] {
            const GameManager* gm = GameManager::Instance.get();
            return gm && gm->UserActionOnFinish == qo_U_Action::Nothing;
        },
        [callback = std::move(callback)] {
            GameManager* gm = GameManager::Instance.get();
            if (!gm) return;
            // The choice is handed over before it is cleared; the other order would pass Nothing
            // to the callback.
            callback(gm->UserActionOnFinish);
            gm->UserActionOnFinish = qo_U_Action::Nothing;
        });
}

bool SeasonManager::ShouldGoBonusLevel() {
    if (!TLX_FirebaseController::BonusLevelOn) return false;
    // A restart skips the schedule but not the BonusLevelOn switch above.
    if (RestartBonusLevel) return true;
    if (!bonusLevels) return false;
    const int last = LastPlayedBonusLevelSeason();
    std::optional<int> next;
    // Takes the first entry not below the last played season, so the list should ascend. With 3, 6
    // and a last season of 4, the next is 6.
    for (int entry : *bonusLevels) {
        if (entry < last) continue;
        if (entry != -1) next = entry;
        break;
    }
    if (!next) {
        // Without a positive interval the search never reaches `last`.
        if (bonusLevelFrequency <= 0) {
            // Asked at every screen change: said once for the same values.
            const std::pair<int, int> values{bonusLevelFrequency, last};
            if (frequencyWarnedFor_ == values) return false;
            frequencyWarnedFor_ = values;
            engine::Log::Warning("Bonus level frequency is " + std::to_string(bonusLevelFrequency) +
                                 "; no further bonus level after season " + std::to_string(last));
            return false;
        }
        int value = bonusLevels->empty() ? 0 : bonusLevels->back();
        // Steps on from the final entry at least once. With 3, 6, a frequency of 5 and a last
        // season of 7, the result is 11. An empty list counts from 0.
        do value += bonusLevelFrequency;
        while (value < last);
        next = value;
    }
    const int season = CurrentSeason();
    // A bonus comes after its scheduled season, before any stage of the following one is won:
    // entry 6 is due in season 7 at stage 0.
    return CurrentStage() == 0 && last < season && season >= 2 && season - 1 == *next;
}

void SeasonManager::FinishSeason() { OnSeasonCompleted.Raise(CurrentSeason()); }

void SeasonManager::FailSeason() {
    // With the setting off the player keeps the stages already won; the season number stays the
    // same either way.
    if (TLX_FirebaseController::SeasonRewardedStatus) SetCurrentStage(0);
    OnSeasonFailed.Raise(CurrentSeason());
}

void SeasonManager::CompleteStage() {
    SetCurrentStage(CurrentStage() + 1);
    // Listeners get the stage after the increment, and before OnGameFinished sets it back to 0 at
    // a season's end.
    OnStageCompleted.Raise(CurrentStage());
}
