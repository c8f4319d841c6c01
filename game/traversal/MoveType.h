#pragma once

// The kinds of movement a stretch of path asks for; one move script serves each.
enum class MoveType : int {
    run = 0,
    unbalancedRun = 1,
    climbForward = 2,
    climbUp = 3,
    dance = 4,
    rope = 5,
    swing = 6,
    ramp = 7,
    zipline = 8,
    ladder = 9,
    slideRun = 10,
    trampoline = 11,
};
