/*
 * Starts coroutines that wait and then run a callback, on one shared component reachable through
 * Instance. The three plain waits go through PlainWait and differ only in what it awaits;
 * UpdateForSeconds and WaitUntil wrap their callback in a bool function for UpdateWhile, which
 * polls it once a frame.
 */
#include "game/tools/TLX_BasicCoroutineHandler.h"

namespace {
const bool kReset = engine::StaticResets::Register([] { TLX_BasicCoroutineHandler::Instance.reset(); });
}

void TLX_BasicCoroutineHandler::Awake() {
    // The first live component keeps the role: a later one destroys its whole game object, not
    // just itself.
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
}

engine::Routine TLX_BasicCoroutineHandler::PlainWait(Wait kind, float time, Callback callback) {
    switch (kind) {
        case Wait::Seconds: co_await engine::WaitSeconds(time); break;
        case Wait::EndOfFrame: co_await engine::WaitEndOfFrame{}; break;
        case Wait::FixedStep: co_await engine::WaitFixedStep{}; break;
    }
    if (callback) callback();
}

void TLX_BasicCoroutineHandler::WaitForSeconds(float time, Callback callback) {
    StartCoroutine(PlainWait(Wait::Seconds, time, std::move(callback)));
}

void TLX_BasicCoroutineHandler::WaitForEndOfFrame(Callback callback) {
    StartCoroutine(PlainWait(Wait::EndOfFrame, 0, std::move(callback)));
}

void TLX_BasicCoroutineHandler::WaitForFixedUpdate(Callback callback) {
    StartCoroutine(PlainWait(Wait::FixedStep, 0, std::move(callback)));
}

// Both callables are taken by value so that they live in the coroutine frame across its
// suspensions. The first poll comes on the frame after the call.
engine::Routine TLX_BasicCoroutineHandler::UpdateWhile(TLX_CustomUpdateDelegate callback,
                                                       Callback onCompletedCallback) {
    float timeElapsed = 0;
    co_await engine::NextFrame{};
    while (true) {
        timeElapsed += engine::Time::deltaTime();
        if (!callback(timeElapsed)) break;
        co_await engine::NextFrame{};
    }
    if (onCompletedCallback) onCompletedCallback();
}

void TLX_BasicCoroutineHandler::UpdateForSeconds(float sec, ProgressCallback callback,
                                                 Callback onCompletedCallback) {
    if (!callback) return;
    StartCoroutine(UpdateWhile(
        [sec, callback = std::move(callback)](float elapsed) {
            // With sec 1 and frames of 0.4 the callback gets 0.4, 0.8 and 1, and the unclamped 1.2
            // then ends the run.
            callback(engine::Mathf::Clamp(elapsed, 0.0f, sec));
            return elapsed < sec;
        },
        std::move(onCompletedCallback)));
}

void TLX_BasicCoroutineHandler::WaitUntil(TLX_CustomWaitDelegate callback, Callback onCompletedCallback) {
    if (!callback) return;
    StartCoroutine(UpdateWhile([callback = std::move(callback)](float) { return callback(); },
                               std::move(onCompletedCallback)));
}
