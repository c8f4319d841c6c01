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
};

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> ready;
    std::vector<Timed> timed;  // main thread only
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

void Completions::PostAfter(double seconds, std::function<void()> fn) {
    if (!fn) return;
    Q().timed.push_back({Time::realtimeSinceStartup() + (seconds > 0 ? seconds : 0), std::move(fn)});
}

int Completions::Drain() {
    Queue& q = Q();
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(q.mutex);
        run.swap(q.ready);
    }
    const double now = Time::realtimeSinceStartup();
    for (std::size_t i = 0; i < q.timed.size();) {
        if (q.timed[i].due <= now + 1e-9) {
            run.push_back(std::move(q.timed[i].fn));
            q.timed.erase(q.timed.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (auto& fn : run) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("a service completion failed: ") + e.what());
        }
    }
    return static_cast<int>(run.size());
}

std::size_t Completions::Pending() {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    return q.ready.size() + q.timed.size();
}

void Completions::Clear() {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    q.ready.clear();
    q.timed.clear();
}

}  // namespace engine::services
