#pragma once
// Routines: C++20 coroutines run by a component's scene, resumed at fixed points of the frame.
//
//   engine::Routine Blink() {
//       co_await engine::WaitSeconds(0.5f);
//       co_await Other();            // runs Other() to its end first
//   }
//   StartCoroutine(Blink());
//
// A lambda's captures live in the lambda object, not in the coroutine frame: a capturing
// lambda must outlive its routine. Prefer member functions or parameters passed by value.
#include "engine/core/Compat.h"  // <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/FramePool.h"

namespace engine {

class Component;
class RoutineRunner;

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, Realtime, EndOfFrame, FixedStep, Until, While };

struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* root = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from kept blocks: routines start and end every few frames.
        static void* operator new(std::size_t size) { return detail::FrameAlloc(size); }
        static void operator delete(void* p, std::size_t size) noexcept { detail::FrameFree(p, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }

    // Awaiting a routine runs it inside the awaiting one until it ends.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        h_.promise().root = parent.promise().root;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() const noexcept {}

private:
    friend class RoutineRunner;
    void Destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// What a suspended routine is waiting for.
struct RoutineState {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    Routine top;
    std::coroutine_handle<> current;
    WaitKind kind = WaitKind::None;
    double until = 0;
    long requestFrame = 0;
    long requestStep = 0;
    std::uint64_t requestSerial = 0;
    std::function<bool()> predicate;
    bool running = false;
    bool finished = false;
    bool stopped = false;
    bool failed = false;
};

// A handle to a started routine, for StopCoroutine.
struct Coroutine {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
void SuspendOn(RoutineState* state, std::coroutine_handle<> h, WaitKind kind, double value,
               std::function<bool()> predicate);
}

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SuspendOn(h.promise().root, h, WaitKind::NextFrame, 0, {}); }
    void await_resume() const noexcept {}
};

// Scaled game time; resumes after Update of the frame in which the time is reached.
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SuspendOn(h.promise().root, h, WaitKind::Seconds, seconds, {}); }
    void await_resume() const noexcept {}
};

struct WaitSecondsRealtime {
    explicit WaitSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SuspendOn(h.promise().root, h, WaitKind::Realtime, seconds, {}); }
    void await_resume() const noexcept {}
};

struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SuspendOn(h.promise().root, h, WaitKind::EndOfFrame, 0, {}); }
    void await_resume() const noexcept {}
};

// Resumes after the next physics step, inside the fixed-step part of the frame.
struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SuspendOn(h.promise().root, h, WaitKind::FixedStep, 0, {}); }
    void await_resume() const noexcept {}
};

// Goes on at once when the predicate already holds, else checks it once per frame.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().root, h, WaitKind::Until, 0, std::move(predicate));
    }
    void await_resume() const noexcept {}
};

struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return !predicate(); }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().root, h, WaitKind::While, 0, std::move(predicate));
    }
    void await_resume() const noexcept {}
};

// Owns every running routine of a scene and resumes them at their points of the frame.
class RoutineRunner {
public:
    RoutineRunner() = default;
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    Coroutine Start(Component* owner, Routine routine);
    void Stop(Coroutine handle);
    void StopOwner(const Component* owner);
    void StopAll();

    // Frame phases.
    void ResumeFixedStep();
    void ResumeFrame();
    void ResumeEndOfFrame();
    void Compact();

    std::size_t RunningCount() const;

private:
    void StopState(RoutineState& s);
    void Resume(RoutineState& s);
    template <class Pred>
    void Pass(Pred eligible);

    std::vector<std::unique_ptr<RoutineState>> states_;
    std::vector<std::unique_ptr<RoutineState>> spare_;  // finished states, reused by Start
    std::uint64_t nextId_ = 1;
    int passDepth_ = 0;
};

}  // namespace engine
