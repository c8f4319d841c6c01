/*
 * Holds one process-wide root directory and joins relative paths onto it; while the root is empty,
 * Path gives the relative path back as it is.
 */
#include "engine/core/Assets.h"

#include <filesystem>

namespace engine {
namespace {
std::string& root() {
    static std::string r;
    return r;
}
}  // namespace

void Assets::SetRoot(const std::string& r) { root() = r; }
const std::string& Assets::Root() { return root(); }
bool Assets::HasRoot() { return !root().empty(); }
std::string Assets::Path(const std::string& relative) {
    return (std::filesystem::path(root()) / relative).string();
}
void Assets::Reset() { root().clear(); }

}  // namespace engine
