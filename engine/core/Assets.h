#pragma once
// Where the game's data files live (stage templates, the level catalogue).
#include <string>

namespace engine {

struct Assets {
    // The first root set wins until Reset; the app sets it from --assets or the build's tree.
    static void SetRoot(const std::string& root);
    static const std::string& Root();
    static bool HasRoot();
    static std::string Path(const std::string& relative);
    static void Reset();
};

}  // namespace engine
