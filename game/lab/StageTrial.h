#pragma once
// Races the game's own bots over courses of one stage at one AI power: each course is the
// start, that stage and the finish, raced by two bots (the lanes left and right of the middle,
// as in a race of three) while the player's runner stands at the start; every bot is one
// attempt. An attempt ends when the bot leaves the stage or at the time cap (then it failed).
// Boots the real game headless once per call; the same seed gives the same row.
#include <cstdint>
#include <string>
#include <vector>

namespace GameLab {

struct StageTrialRow {
    int id = 0;
    std::string name;
    int power = 0;
    int attempts = 0, passed = 0, crossed = 0, capped = 0, falls = 0;
    double crossSeconds = 0;  // summed over the attempts that crossed
};

// Stages a bot race can be tried on: obstacles and fun stages (not start, finish or bonus).
bool IsTrialStage(int stageId);
// The ids of those stages in the library under the asset root, ascending.
std::vector<int> TrialStageIds();

// Fills `row`; false with a line on stderr when the game or the course could not be made.
bool TrialStage(int stageId, int power, int attempts, std::uint64_t seed, float capSeconds, const std::string& dataDir,
                StageTrialRow& row);

}  // namespace GameLab
