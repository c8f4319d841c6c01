/*
 * Lists the game's own command-line flags as rows of flag, value placeholder and help text, ready
 * to be handed over as one vector. Nothing is parsed or checked here: BuildMainScene asks its
 * options for several of these flags by the same spelling, so a renamed row needs the matching
 * string changed there too. The defaults and value ranges in the help text are likewise only
 * words, and the code that reads a flag has to keep to them.
 */
#pragma once
// The command-line flags the game adds to the engine's.
#include <vector>

#include "engine/app/Application.h"

namespace GameScene {

inline std::vector<engine::GameFlag> GameFlags() {
    // An empty second field goes with a plain switch such as --settings, which is only tested for
    // presence. A named one such as ID or N stands for a value that arrives as text, so "--races
    // 3" reaches BuildMainScene as "3" and is parsed there.
    return {
        {"--describe-level", "ID", "print the built course of level ID as JSON and exit (use with --headless)"},
        {"--course", "ID", "build level ID's course and look at it from above (with --screenshot)"},
        {"--stage", "ID", "build stage template ID between the start and the finish and look at it (with --screenshot)"},
        {"--autoplay", "", "play races by itself and print one JSON line per race and a summary (use with --headless)"},
        {"--races", "N", "how many races --autoplay plays (default 1)"},
        {"--autoplay-idle", "", "with --autoplay: the runner never runs, so every race is lost"},
        {"--autoplay-shots", "DIR", "with --autoplay and --offscreen: write the screens as PNGs into DIR as they come up"},
        {"--puzzle", "N", "play N pin-pull puzzle levels with their recorded pin orders and print one JSON line per level and a summary (use with --headless)"},
        {"--puzzle-losing", "", "with --puzzle: pull the pins in each level's recorded losing order instead"},
        {"--puzzle-shots", "DIR", "with --puzzle and --offscreen: write each level and the first won and lost panels as PNGs into DIR"},
        {"--remote-config", "FILE|URL", "read the remote configuration from this file or http(s) address"},
        {"--referrer", "TEXT", "the install referrer the store reports for this installation"},
        {"--ads-no-fill", "", "the test-ads networks never fill a request"},
        {"--ads-latency", "S", "seconds the test-ads networks take to load an ad (default 1)"},
        {"--ads-fill-rate", "R", "chance from 0 to 1 that a test ad loads (default 1)"},
        {"--no-daily-reward", "", "the daily-reward popup stays away"},
        {"--settings", "", "open the tuning panel (speed, opponents, AI, custom levels, colours) once the menu is up"},
        {"--race-view", "ID@D", "a course of stage ID with the runner standing D units into it, seen by the race camera (with --offscreen --screenshot)"},
    };
}

}  // namespace GameScene
