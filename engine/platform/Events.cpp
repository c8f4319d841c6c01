/*
 * Buffers events in two static lists: pushes fill the pending one, and BeginFrame makes it the
 * list Current returns, so an event pushed during a frame shows up after the next BeginFrame.
 */
#include "engine/platform/Events.h"

#include <utility>

namespace engine {
namespace {

std::vector<PlatformEvent>& Pending() {
    static std::vector<PlatformEvent> events;
    return events;
}
std::vector<PlatformEvent>& Frame() {
    static std::vector<PlatformEvent> events;
    return events;
}

}  // namespace

void EventQueue::Push(PlatformEvent event) { Pending().push_back(std::move(event)); }

void EventQueue::BeginFrame() {
    // Swap keeps both buffers' capacity, so a steady frame does not allocate.
    Frame().clear();
    std::swap(Frame(), Pending());
}

const std::vector<PlatformEvent>& EventQueue::Current() { return Frame(); }

void EventQueue::ReplaceCurrent(const std::vector<PlatformEvent>& events) {
    // Copies the list; pending events stay queued.
    Frame().assign(events.begin(), events.end());
}

void EventQueue::Clear() {
    Pending().clear();
    Frame().clear();
}

}  // namespace engine
