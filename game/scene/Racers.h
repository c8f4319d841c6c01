#pragma once
// The racers of the main scene (the player's runner first, then two bots, each carrying the
// four character models), the touch area and input, the leader bar, the revive offer and the
// race camera's rig.
#include "engine/core/Scene.h"

class GamePlayManager;

namespace GameScene {

inline constexpr int kBotCount = 2;

// `camera` is the race camera; it is put under a rig that the race controller moves.
void BuildRacers(engine::Scene& scene, GamePlayManager& race, engine::GameObject* camera);
// More bots after the two, for crowds and the racer-count benchmarks; GamePlayManager::OpponentCount
// decides how many race.
void AddBots(engine::Scene& scene, GamePlayManager& race, int count);

}  // namespace GameScene
