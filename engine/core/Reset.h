#pragma once
// Class-wide values register how to go back to their start state; the app runs them all at
// every boot so one process can boot the game many times.
#include <functional>

namespace engine {

struct StaticResets {
    // Returns true so it can initialise a namespace-scope constant in the owner's .cpp.
    static bool Register(std::function<void()> reset);
    static void RunAll();
};

}  // namespace engine
