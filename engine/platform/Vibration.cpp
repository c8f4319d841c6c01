/*
 * Counts vibration requests in a file-level counter and logs each one; a callback registered with
 * StaticResets sets the count back to zero.
 */
#include "engine/platform/Vibration.h"

#include "engine/core/Log.h"
#include "engine/core/Reset.h"

namespace engine {

namespace {
int g_requests = 0;
const bool kReset = StaticResets::Register([] { Vibration::Reset(); });
}  // namespace

void Vibration::Vibrate() {
    ++g_requests;
    Log::Log("Vibration: a short buzz (no motor on this device)");
}

int Vibration::requestCount() { return g_requests; }

void Vibration::Reset() { g_requests = 0; }

}  // namespace engine
