/*
 * Holds the tunables as static members, so code anywhere can read the one shared set without
 * finding a component. ResetToDefaults puts the whole set back, while the component object keeps a
 * single flag of its own and offers the entry points for a remote fetch. Lists are kept as plain
 * strings and are not parsed here.
 */
#pragma once
// The game's tunables: process-wide values with built-in defaults, never saved.
#include <string>

#include "engine/core/Engine.h"

class TLX_FirebaseController : public engine::Component {
public:
    static inline int LevelFailedPoint = 3;
    static inline int LevelSucceededPoint = 3;
    static inline bool FinishLevelWhenLast = true;
    static inline bool DynamicThemeOn = false;
    static inline std::string LevelInfo;
    static inline std::string BonusLevelInfo;
    static inline bool StartFromRandomLevels = false;
    static inline std::string ExcludedLevelIds;
    static inline std::string LevelList;
    static inline int BonusModeFrequency = 1;
    static inline int BonusLevelGoldPerActor = 10;
    static inline bool BonusLevelOn = true;
    static inline int AIStartValue = 10;
    static inline int StageCountInLevel = 2;
    static inline int FunStageFrequency = 30;
    static inline float GlobalSpeedMultiplier = 1.0f;
    static inline bool SeasonRewardedStatus = false;
    static inline int InterstitialCooldown = 0;
    static inline float AiPowerCoefficient = 0.0f;
    static inline float DefaultAiMistakeRate = 0.1f;
    static inline float MinAiMistakeRate = 0.2f;
    static inline int MaxAiPower = 90;
    static inline int PerformanceMinFPS = 0;
    static inline float MathpowerOfAiPower = 2.0f;
    static inline bool IsReverseControl = false;
    static inline bool UseFormerAiSystem = false;
    static inline std::string LevelWinPoints = "3,10000";
    static inline bool ValueTaken = false;
    // Season schedule of the bonus level.
    static inline std::string BonusLevelSeasons = "2,-1";
    static inline int BonusLevelSeasonFrequency = 3;

    // Installed by start-up when LevelInfo is empty.
    static const char* const kBuiltInLevelInfo;
    static const char* const kBuiltInLevelList;

    // Has to assign every tunable above: one added without a line there would keep its last value
    // across a reset.
    static void ResetToDefaults();

    // Belongs to the component object, so the static ResetToDefaults leaves it alone.
    bool isFirebaseInitialized = false;

    // ValueTaken is shared, so a component of this type clears it for the whole process when it
    // starts.
    void Start() override { ValueTaken = false; }

    // Outcome of a remote fetch, as the back end reports it.
    struct FetchTask {
        // The three flags are independent and may be set together; FetchComplete tests them in
        // this order.
        bool IsCanceled = false;
        bool IsFaulted = false;
        bool IsCompleted = false;
    };
    void InitializeFirebase();
    void SetValues();
    void DisplayData() { SetValues(); }
    void DisplayAllKeys();
    void FetchComplete(const FetchTask& task);
};
