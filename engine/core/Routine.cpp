/*
 * Runs coroutines for components and resumes them when their wait is over. Start gives a routine a
 * state and runs it to its first wait, where SuspendOn records what it waits for and when it
 * asked. The Resume passes for fixed step, frame and end of frame then pick the states that are
 * due. Finished states stay in the list until Compact, outside any pass, moves them to a spare
 * list for reuse.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Bumped at the start of every end-of-frame pass, so a wait asked for inside the pass
// goes to the next frame's pass.
std::uint64_t gPassSerial = 1;
// Game time is summed from float frame times; without a little slack a wait of 0.3 s over
// frames of 0.1 s would miss the third frame.
constexpr double kTimeSlack = 1e-5;
}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // A nested routine that ends hands control straight to the routine awaiting it. After an
    // exception the awaiting one is not continued: the root is marked finished and control returns
    // to Resume, which destroys the whole routine.
    if (p.continuation && !(p.root && p.root->failed)) return p.continuation;
    if (p.root) p.root->finished = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        // Rethrown only to read the message; nothing escapes from here.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("Routine stopped by an exception: " + what);
    if (root) root->failed = true;
}

void detail::SuspendOn(RoutineState* state, std::coroutine_handle<> h, WaitKind kind, double value,
                       std::function<bool()> predicate) {
    if (!state) return;
    // The innermost suspended coroutine, which may be a nested one; Resume continues from it and
    // not from the top.
    state->current = h;
    state->kind = kind;
    state->requestFrame = Time::frameCount();
    state->requestStep = Time::fixedStepCount();
    state->requestSerial = gPassSerial;
    state->predicate = std::move(predicate);
    if (kind == WaitKind::Seconds) state->until = Time::frameTimeAsDouble() + value;
    if (kind == WaitKind::Realtime) state->until = Time::realtimeSinceStartup() + value;
}

RoutineRunner::~RoutineRunner() { StopAll(); }

Coroutine RoutineRunner::Start(Component* owner, Routine routine) {
    if (!routine.valid() || routine.done()) return {};
    std::unique_ptr<RoutineState> state;
    if (spare_.empty()) {
        state = std::make_unique<RoutineState>();
    } else {
        state = std::move(spare_.back());
        spare_.pop_back();
        *state = RoutineState{};
    }
    // A fresh id even for a reused state, so an old handle can't stop the new routine.
    state->id = nextId_++;
    state->owner = owner;
    state->top = std::move(routine);
    state->top.h_.promise().root = state.get();
    state->current = state->top.h_;
    // The state stays at its heap address when the vector grows, so this reference remains valid
    // if the routine starts others.
    RoutineState& s = *state;
    states_.push_back(std::move(state));
    Resume(s);
    return Coroutine{s.id};
}

void RoutineRunner::Resume(RoutineState& s) {
    // The old wait is cleared before resuming, because the routine may set its next one through
    // SuspendOn during the call.
    s.kind = WaitKind::None;
    s.predicate = nullptr;
    s.running = true;
    s.current.resume();
    s.running = false;
    // Handles a stop requested by the routine itself while it ran, now that its frame is suspended
    // and can be destroyed.
    if (s.stopped || s.finished || s.failed) {
        s.top.Destroy();
        s.finished = true;
        s.kind = WaitKind::None;
    }
}

void RoutineRunner::StopState(RoutineState& s) {
    if (s.finished) return;
    s.stopped = true;
    s.kind = WaitKind::None;
    s.predicate = nullptr;
    // A running frame can't be destroyed beneath itself, so it is only marked and Resume finishes
    // the job.
    if (!s.running) {
        s.top.Destroy();
        s.finished = true;
    }
}

void RoutineRunner::Stop(Coroutine handle) {
    if (!handle) return;
    for (auto& s : states_) {
        if (s->id == handle.id) {
            StopState(*s);
            return;
        }
    }
}

void RoutineRunner::StopOwner(const Component* owner) {
    // Index loop: destroying a frame can run code that starts routines.
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i]->owner == owner) StopState(*states_[i]);
    }
}

void RoutineRunner::StopAll() {
    // The size is read again each time round, so routines started while a frame is being destroyed
    // are stopped too.
    for (std::size_t i = 0; i < states_.size(); ++i) StopState(*states_[i]);
}

template <class Pred>
void RoutineRunner::Pass(Pred eligible) {
    ++passDepth_;
    // Routines started during the pass lie beyond this count and wait for a later pass. Compact
    // does nothing while passDepth_ is above zero, so the indices hold.
    const std::size_t count = states_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineState& s = *states_[i];
        if (s.finished || s.running || s.kind == WaitKind::None) continue;
        if (eligible(s)) Resume(s);
    }
    --passDepth_;
}

void RoutineRunner::ResumeFixedStep() {
    const long step = Time::fixedStepCount();
    // A wait asked for during step 7 is not due while the count is still 7, only from 8 on.
    Pass([step](const RoutineState& s) { return s.kind == WaitKind::FixedStep && s.requestStep < step; });
}

void RoutineRunner::ResumeFrame() {
    const long frame = Time::frameCount();
    const double now = Time::frameTimeAsDouble();
    const double real = Time::realtimeSinceStartup();
    Pass([&](RoutineState& s) {
        // Even a wait of zero seconds takes at least one frame: asked for in frame 10, it can
        // resume in frame 11 at the earliest.
        if (s.requestFrame >= frame) return false;
        switch (s.kind) {
            case WaitKind::NextFrame: return true;
            case WaitKind::Seconds: return now + kTimeSlack >= s.until;
            case WaitKind::Realtime: return real + kTimeSlack >= s.until;
            case WaitKind::Until: return s.predicate && s.predicate();
            case WaitKind::While: return !s.predicate || !s.predicate();
            default: return false;
        }
    });
}

void RoutineRunner::ResumeEndOfFrame() {
    // Takes the old serial and raises the shared one. With 5 here, waits stamped 5 or less are
    // due, while those asked for during the pass are stamped 6 and stay.
    const std::uint64_t serial = gPassSerial++;
    Pass([serial](const RoutineState& s) { return s.kind == WaitKind::EndOfFrame && s.requestSerial <= serial; });
}

// Keeps the order of the live states, since passes resume them in list order. From live, finished,
// live, the third moves to slot 1, the second goes to the spares and the list shrinks to two.
void RoutineRunner::Compact() {
    if (passDepth_ > 0) return;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        std::unique_ptr<RoutineState>& s = states_[i];
        // A state can be finished while still running, when the routine has ended but Resume has
        // not yet returned; it must stay in place until then.
        if (s->finished && !s->running) {
            s->top = Routine{};
            s->predicate = nullptr;
            spare_.push_back(std::move(s));
        } else {
            if (keep != i) states_[keep] = std::move(s);
            ++keep;
        }
    }
    states_.resize(keep);
}

std::size_t RoutineRunner::RunningCount() const {
    std::size_t n = 0;
    for (const auto& s : states_) n += s->finished ? 0 : 1;
    return n;
}

}  // namespace engine
