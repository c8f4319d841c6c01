#pragma once
// Runs callbacks later on the main loop: after a delay, at the end of the frame, after the
// next physics step, every frame for a while, or every frame while a condition holds.
#include <functional>

#include "engine/core/Callback.h"
#include "engine/core/Engine.h"

class TLX_BasicCoroutineHandler : public engine::Component {
public:
    // Kept inside the call: a delayed call is made every few frames and must not allocate.
    using Callback = engine::Callback<void()>;
    using TLX_CustomUpdateDelegate = std::function<bool(float)>;
    using TLX_CustomWaitDelegate = std::function<bool()>;
    using ProgressCallback = std::function<void(float)>;

    static inline engine::Ref<TLX_BasicCoroutineHandler> Instance;

    void Awake() override;

    void WaitForSeconds(float time, Callback callback);
    void WaitForEndOfFrame(Callback callback);
    void WaitForFixedUpdate(Callback callback);
    // Calls `callback` once per frame with the elapsed time clamped to 0..sec, the last call
    // with exactly `sec`, then `onCompletedCallback` in that same frame.
    void UpdateForSeconds(float sec, ProgressCallback callback, Callback onCompletedCallback = {});
    // Keeps waiting while `callback` returns true; the first frame it returns false ends it.
    void WaitUntil(TLX_CustomWaitDelegate callback, Callback onCompletedCallback = {});

private:
    enum class Wait { Seconds, EndOfFrame, FixedStep };
    engine::Routine PlainWait(Wait kind, float time, Callback callback);
    engine::Routine UpdateWhile(TLX_CustomUpdateDelegate callback, Callback onCompletedCallback);
};
