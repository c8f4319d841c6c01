#pragma once
// The main scene's one call into the puzzle: the puzzle itself and, with --puzzle, its autopilot.
#include "engine/app/Application.h"
#include "engine/core/Engine.h"

class GameManager;

namespace Puzzle {
void BuildPuzzleAndPilot(engine::Scene& scene, GameManager& gm, engine::GameObject& city2, const engine::AppOptions* options);
}  // namespace Puzzle
