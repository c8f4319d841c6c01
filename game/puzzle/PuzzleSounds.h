#pragma once
// The puzzle's result sounds. The mixer is not wired yet: each call is a debug line, and the
// counts let tests see that a result asked for its sound.
namespace Puzzle {

struct PuzzleSounds {
    static void Win();
    static void Lose();
    static int winCount();
    static int loseCount();
};

}  // namespace Puzzle
