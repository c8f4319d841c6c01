#pragma once
// The lab's units of work. Each job is fully isolated: it boots the real game headless from a
// fresh data dir with a seed of its own, so its result depends only on the job itself, never
// on which worker ran it or what that worker ran before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GameLab {

enum class JobKind {
    AiRace,    // `c` races at AI power `a` from the level that opens season `b` + 1 (one boot)
    Career,    // a fresh install played by the autopilot: up to `a` races, or until season `b`
    StageRow,  // stage `a` at AI power `b`, `c` attempts (the stage trial)
    Schedule,  // the seasons a bonus level opens, up to season `a`
};

struct Job {
    JobKind kind = JobKind::AiRace;
    int a = 0, b = 0, c = 0;
    std::uint64_t seed = 0;
    int weight = 1;  // races it stands for, for the progress bar
};

// Mixes values into a seed; the same inputs always give the same seed.
std::uint64_t MixSeed(std::uint64_t seed, std::initializer_list<std::uint64_t> values);

// The saved data a game on the level that opens season `season` (1 based) has: every level of
// the built-in list before it completed.
std::string CompletedLevelsBefore(int season);

// Runs the job in this process; every result line (JSON) goes to `emit`. False with `error`
// set when the game could not be booted or played at all.
bool RunJob(const Job& job, const std::string& dataDir, const std::function<void(const std::string&)>& emit, std::string& error);

}  // namespace GameLab
