#pragma once
// The ranges the game reads its saved numbers in. A saved file may hold anything (an edited
// save, an old build's bug); reading clamped keeps every sum and difference on them defined.
#include <climits>

namespace DataScripts::SavedRanges {

inline constexpr int kMaxGold = 999'999'999;   // coins; a payment on top saturates here
inline constexpr int kMaxSeason = 1'000'000;
inline constexpr int kMaxStage = 1'000;        // stages completed in a season (2 at most in play)
inline constexpr int kMaxFpsVerdict = 2;       // "FPSCalculated": 0 none, 1 fast, 2 low quality
inline constexpr int kMaxUnlockThirds = 3;     // "CNT": thirds of the unlock bar

}  // namespace DataScripts::SavedRanges
