#pragma once
// The puzzle in the main scene: its manager and camera under the world root `city2`, its own
// screen (level number, home button, won and lost panels), and the main menu's button that
// opens it (hidden when there is no level to play).
#include <string>

#include "engine/core/Engine.h"

class GameManager;
class GameManager_lp;

namespace Puzzle {

inline constexpr int kPuzzleSortingOrder = 15;

// Loads assets/puzzles/ and builds the puzzle under `city2`; gives `gm` the screens canvas as
// the main interface `backtoGame` shows again.
GameManager_lp* BuildPuzzle(engine::Scene& scene, GameManager& gm, engine::GameObject& city2);
// Hides the main interface and shows the puzzle world, which starts a level.
bool OpenPuzzle();
// The scene's puzzle manager, or null.
GameManager_lp* FindManager(engine::Scene& scene);

}  // namespace Puzzle
