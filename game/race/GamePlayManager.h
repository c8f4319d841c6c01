#pragma once
// The race controller's class-wide state: the AI strength and the values the tuning panel sets.
#include "engine/core/Engine.h"

class GamePlayManager : public engine::Component {
public:
    static inline engine::Ref<GamePlayManager> Instance;

    static inline float GlobalSpeedMultiplier = 1.0f;
    static inline int StartStageFrom = -1;
    static inline int OpponentCount = -1;

    // Stored clamped to 0..MaxAiPower, read clamped to 1..MaxAiPower.
    static int AiPower();
    static void SetAiPower(int value);
    static bool AiStartValueTaken();
    static void SetAiStartValueTaken(bool value);
    static int LevelSucceededPoint();
    static int LevelFailedPoint();

    void Awake() override;
};
