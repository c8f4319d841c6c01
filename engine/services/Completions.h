#pragma once
// Results of the platform services reach the game here only: posted from any thread, run on
// the main thread when the frame loop drains the queue, once per frame after input.
#include <cstddef>
#include <functional>

namespace engine::services {

class Completions {
public:
    // Any thread. Runs at the next drain.
    static void Post(std::function<void()> fn);
    // Main thread. Runs at the first drain at least `seconds` of the frame loop's real time
    // later (headless runs count frames, not the wall clock).
    static void PostAfter(double seconds, std::function<void()> fn);
    // The same, tagged with its owner, which must call CancelFor before it goes away. A small
    // callable (a pointer and an int) then needs no heap: ad loads repeat all through a race.
    static void PostAfter(double seconds, const void* owner, std::function<void()> fn);
    // Main thread. Drops the owner's timed work, including work of the drain now running.
    static void CancelFor(const void* owner);
    // Main thread, once per frame. Returns how many ran. Work posted while draining waits
    // for the next frame, so a completion that posts again cannot hold the frame.
    static int Drain();
    static std::size_t Pending();
    static void Clear();
};

}  // namespace engine::services
