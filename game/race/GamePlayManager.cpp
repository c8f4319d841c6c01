#include "game/race/GamePlayManager.h"

#include <algorithm>

#include "engine/prefs/PlayerPrefs.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/TLX_FirebaseController.h"

namespace {
const bool kReset = engine::StaticResets::Register([] {
    GamePlayManager::Instance.reset();
    GamePlayManager::GlobalSpeedMultiplier = 1.0f;
    GamePlayManager::StartStageFrom = -1;
    GamePlayManager::OpponentCount = -1;
});
}

void GamePlayManager::Awake() {
    if (!Instance) Instance = this;
}

int GamePlayManager::AiPower() {
    const int max = TLX_FirebaseController::MaxAiPower;
    const int stored =
        engine::PlayerPrefs::GetInt(DataScripts::PrefKeys::AiPower, TLX_FirebaseController::AIStartValue);
    if (stored <= 0) return 1;
    return stored > max ? max : stored;
}

void GamePlayManager::SetAiPower(int value) {
    engine::PlayerPrefs::SetInt(DataScripts::PrefKeys::AiPower,
                                std::clamp(value, 0, std::max(0, TLX_FirebaseController::MaxAiPower)));
}

bool GamePlayManager::AiStartValueTaken() {
    return engine::PlayerPrefs::GetInt(DataScripts::PrefKeys::AiStartValueTaken, 0) == 1;
}

void GamePlayManager::SetAiStartValueTaken(bool value) {
    engine::PlayerPrefs::SetInt(DataScripts::PrefKeys::AiStartValueTaken, value ? 1 : 0);
}

int GamePlayManager::LevelSucceededPoint() { return TLX_FirebaseController::LevelSucceededPoint; }
int GamePlayManager::LevelFailedPoint() { return TLX_FirebaseController::LevelFailedPoint; }
