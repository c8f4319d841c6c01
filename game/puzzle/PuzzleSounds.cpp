/*
 * Each puzzle result raises its counter, writes a log line and then plays its sound by name; the
 * counters are file-wide and return to zero only through the registered static reset.
 */
#include "game/puzzle/PuzzleSounds.h"

#include "engine/core/Engine.h"
#include "game/sound/GameSounds.h"

namespace Puzzle {

namespace {
int g_wins = 0;
int g_losses = 0;
const bool kReset = engine::StaticResets::Register([] { g_wins = g_losses = 0; });
}  // namespace

void PuzzleSounds::Win() {
    ++g_wins;
    engine::Log::Log("PuzzleSounds: level completed");
    GameSounds::Play("win");
}

void PuzzleSounds::Lose() {
    ++g_losses;
    engine::Log::Log("PuzzleSounds: level failed");
    GameSounds::Play("lose");
}

int PuzzleSounds::winCount() { return g_wins; }
int PuzzleSounds::loseCount() { return g_losses; }

}  // namespace Puzzle
