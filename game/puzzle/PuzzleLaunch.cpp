/*
 * Builds the puzzle into the scene and, when --puzzle N is given, adds an object whose
 * PuzzleAutopilot plays N levels; a count that is not a whole number from 1 requests a quit with
 * code 2 instead.
 */
#include "game/puzzle/PuzzleLaunch.h"

#include "game/puzzle/PuzzleAutopilot.h"
#include "game/puzzle/PuzzleScene.h"
#include "game/tools/TextParse.h"

namespace Puzzle {

void BuildPuzzleAndPilot(engine::Scene& scene, GameManager& gm, engine::GameObject& city2, const engine::AppOptions* options) {
    BuildPuzzle(scene, gm, city2);
    // options may be null, which means the puzzle is built without an autopilot.
    if (!options || !options->Has("--puzzle")) return;
    int levels = 0;
    const std::string text = options->Get("--puzzle");
    if (!ToolScripts::TryParseInt(text, levels) || levels < 1) {
        engine::Log::Error("--puzzle needs a whole number of levels from 1, not '" + text + "'");
        engine::AppSettings::RequestQuit(2);
        return;
    }
    auto* pilot = scene.CreateGameObject("PuzzleAutopilot")->AddComponent<PuzzleAutopilot>();
    pilot->levels = levels;
    pilot->losing = options->Has("--puzzle-losing");
    if (options->Has("--puzzle-shots")) {
        pilot->shotsDirectory = options->Get("--puzzle-shots");
        if (options->headless) engine::Log::Warning("--puzzle-shots: nothing is drawn with --headless; no pictures");
    }
}

}  // namespace Puzzle
