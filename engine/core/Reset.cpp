/*
 * Keeps the registered reset callbacks and runs them in the order they were registered.
 */
#include "engine/core/Reset.h"

#include <vector>

namespace engine {
namespace {
std::vector<std::function<void()>>& resets() {
    // Built on first use, because Register may run during another file's static initialisation.
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

bool StaticResets::Register(std::function<void()> reset) {
    resets().push_back(std::move(reset));
    return true;
}

void StaticResets::RunAll() {
    for (auto& reset : resets()) reset();
}

}  // namespace engine
