#pragma once
// The bonus level's crowd in the main scene: the position finder, the crowd controller and its
// members, each a racer with a character model, its animation and ragdoll, all sharing one shirt
// material. The members stand in their formation around the finder; those places are its slots.
#include "engine/core/Scene.h"

class GamePlayManager;

namespace GameScene {

// Four abreast, three deep: a block that fills the road's width and reads as a crowd.
inline constexpr int kCrowdColumns = 4;
inline constexpr int kCrowdRows = 3;
inline constexpr int kCrowdSize = kCrowdColumns * kCrowdRows;
inline constexpr float kCrowdColumnSpacing = 0.8f;
inline constexpr float kCrowdRowSpacing = 0.8f;
// The members' capsules: they touch scenery and triggers, never each other or other racers.
inline constexpr int kCrowdLayer = 16;  // the puzzle world keeps 13 to 15

void BuildBonusCrowd(engine::Scene& scene, GamePlayManager& race, int members = kCrowdSize);

}  // namespace GameScene
