#pragma once
// The command-line flags the game adds to the engine's.
#include <vector>

#include "engine/app/Application.h"

namespace GameScene {

inline std::vector<engine::GameFlag> GameFlags() {
    return {
        {"--describe-level", "ID", "print the built course of level ID as JSON and exit (use with --headless)"},
        {"--course", "ID", "build level ID's course and look at it from above (with --screenshot)"},
        {"--stage", "ID", "build stage template ID between the start and the finish and look at it (with --screenshot)"},
        {"--autoplay", "", "play races by itself and print one JSON line per race and a summary (use with --headless)"},
        {"--races", "N", "how many races --autoplay plays (default 1)"},
        {"--autoplay-idle", "", "with --autoplay: the runner never runs, so every race is lost"},
        {"--autoplay-shots", "DIR", "with --autoplay and --offscreen: write the screens as PNGs into DIR as they come up"},
        {"--settings", "", "open the tuning panel (speed, opponents, AI, custom levels, colours) once the menu is up"},
        {"--race-view", "ID@D", "a course of stage ID with the runner standing D units into it, seen by the race camera (with --offscreen --screenshot)"},
    };
}

}  // namespace GameScene
