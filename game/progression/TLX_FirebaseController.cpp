/*
 * Supplies the built-in level tables, puts the shared tunables back to their defaults and logs the
 * stages of the remote configuration. The reset runs through a callback registered with the engine
 * when the program loads, so it needs no component object. The instance methods write log lines
 * and change no tunable.
 */
#include "game/progression/TLX_FirebaseController.h"

const char* const TLX_FirebaseController::kBuiltInLevelInfo =
    "101.21.22,102.13.13,103.15.10.27,104.16.16,105.24.24,106.23.11,107.32.33,108.2.2,109.14.9.10,"
    "110.19.28.28,111.21.18.22,112.25.25,113.29.29,114.30.30,115.5.6,116.13.15,117.17.26,118.19.24,"
    "119.5.2,120.9.18,121.22.16,122.25.29,123.30.32,124.31.33,125.17.11,126.15.23,127.24.26,128.21.19,"
    "129.22.13,130.5.16,131.14.25,132.6.2";

const char* const TLX_FirebaseController::kBuiltInLevelList =
    "101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120,121,122,123,124,"
    "125,126,127,128,129,130,131,132";

namespace {
const bool kReset = engine::StaticResets::Register([] { TLX_FirebaseController::ResetToDefaults(); });
}

void TLX_FirebaseController::ResetToDefaults() {
    // These values repeat the initializers in the header. A default changed in one place must be
    // changed in the other, or a reset would give other values than a fresh process.
    LevelFailedPoint = 3;
    LevelSucceededPoint = 3;
    FinishLevelWhenLast = true;
    DynamicThemeOn = false;
    LevelInfo.clear();
    BonusLevelInfo.clear();
    StartFromRandomLevels = false;
    ExcludedLevelIds.clear();
    LevelList.clear();
    BonusModeFrequency = 1;
    BonusLevelGoldPerActor = 10;
    BonusLevelOn = true;
    AIStartValue = 10;
    StageCountInLevel = 2;
    FunStageFrequency = 30;
    GlobalSpeedMultiplier = 1.0f;
    SeasonRewardedStatus = false;
    InterstitialCooldown = 0;
    AiPowerCoefficient = 0.0f;
    DefaultAiMistakeRate = 0.1f;
    MinAiMistakeRate = 0.2f;
    MaxAiPower = 90;
    PerformanceMinFPS = 0;
    MathpowerOfAiPower = 2.0f;
    IsReverseControl = false;
    UseFormerAiSystem = false;
    LevelWinPoints = "3,10000";
    ValueTaken = false;
    BonusLevelSeasons = "2,-1";
    BonusLevelSeasonFrequency = 3;
}

void TLX_FirebaseController::InitializeFirebase() {
    engine::Log::Log("RemoteConfig configured and ready!");
    isFirebaseInitialized = true;
    SetValues();
}

void TLX_FirebaseController::SetValues() { engine::Log::Log("Set values triggered"); }

void TLX_FirebaseController::DisplayAllKeys() { engine::Log::Log("Current Keys:"); }

void TLX_FirebaseController::FetchComplete(const FetchTask& task) {
    engine::Log::Log("fetch completed!!!!!!!!!");
    // The first flag that holds decides, so a task both faulted and completed logs the error
    // alone.
    if (task.IsCanceled)
        engine::Log::Log("Fetch canceled.");
    else if (task.IsFaulted)
        engine::Log::Log("Fetch encountered an error.");
    else if (task.IsCompleted)
        engine::Log::Log("Fetch completed successfully!");
}
