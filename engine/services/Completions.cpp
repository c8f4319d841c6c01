/*
 * Queues callables and runs them together when Drain is called. Posted work enters ready under the
 * mutex, while delayed work waits in timed, which belongs to the main thread. Drain moves what is
 * due into running and calls it there, so anything posted meanwhile waits for a later drain.
 */
#include "engine/services/Completions.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Time.h"

namespace engine::services {
namespace {

struct Timed {
    double due;
    std::function<void()> fn;
    const void* owner = nullptr;
};

struct Due {
    std::function<void()> fn;
    const void* owner = nullptr;
};

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> ready;
    std::vector<Timed> timed;  // main thread only
    std::vector<Due> running;  // main thread only; kept so a drain allocates nothing
};

// Never destroyed: a worker thread finishing during exit may still post.
Queue& Q() {
    static Queue* q = new Queue;
    return *q;
}

const bool kReset = StaticResets::Register([] { Completions::Clear(); });

}  // namespace

void Completions::Post(std::function<void()> fn) {
    if (!fn) return;
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    q.ready.push_back(std::move(fn));
}

void Completions::PostAfter(double seconds, std::function<void()> fn) { PostAfter(seconds, nullptr, std::move(fn)); }

void Completions::PostAfter(double seconds, const void* owner, std::function<void()> fn) {
    if (!fn) return;
    // Zero or negative delays are due at once but still wait for a drain. Posted at 10.0 with 0.5
    // seconds, the work is due at 10.5.
    Q().timed.push_back({Time::realtimeSinceStartup() + (seconds > 0 ? seconds : 0), std::move(fn), owner});
}

void Completions::CancelFor(const void* owner) {
    if (!owner) return;
    Queue& q = Q();
    std::erase_if(q.timed, [owner](const Timed& t) { return t.owner == owner; });
    // Entries are emptied, not erased, because Drain may be walking this list by index with a
    // fixed count.
    for (Due& d : q.running)
        if (d.owner == owner) d.fn = nullptr;
}

int Completions::Drain() {
    Queue& q = Q();
    if (!q.running.empty()) return 0;  // a completion draining again runs nothing twice
    {
        // The lock ends with this block, before any callable runs; a completion calling Post would
        // otherwise lock the same mutex twice.
        std::lock_guard lock(q.mutex);
        for (auto& fn : q.ready) q.running.push_back({std::move(fn), nullptr});
        q.ready.clear();
    }
    const double now = Time::realtimeSinceStartup();
    for (std::size_t i = 0; i < q.timed.size();) {
        // The small tolerance absorbs rounding in the time sums. Due entries run in the order they
        // were posted, not by due time.
        if (q.timed[i].due <= now + 1e-9) {
            q.running.push_back({std::move(q.timed[i].fn), q.timed[i].owner});
            q.timed.erase(q.timed.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // By index: a completion may post (into the other lists) or cancel (clearing entries here).
    const std::size_t count = q.running.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Moved to a local so that a completion cancelling its own owner does not destroy the
        // callable while it runs.
        std::function<void()> fn = std::move(q.running[i].fn);
        if (!fn) continue;
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("a service completion failed: ") + e.what());
        }
    }
    // Must be reached after every batch: a list left filled would make later drains return 0 at
    // the top.
    q.running.clear();
    return static_cast<int>(count);
}

std::size_t Completions::Pending() {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    return q.ready.size() + q.timed.size();
}

void Completions::Clear() {
    Queue& q = Q();
    // Leaves running alone, so a completion may call this in the middle of a drain.
    std::lock_guard lock(q.mutex);
    q.ready.clear();
    q.timed.clear();
}

}  // namespace engine::services
