// Stage templates (assets/stages/*.json) from arbitrary bytes: the loader's checks, then a
// build of what passed them into a scene and a few frames of it, so an applier fed a value
// the checks let through (a huge path, a zero size, a count) is exercised too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/tools/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        engine::Log::SetStderr(false);
        Course::RegisterStageComponents();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto root = ToolScripts::ParseJsonText(text, nullptr);
    if (!root) return 0;
    engine::PrefabRef prefab = Course::TemplateLoader::LoadJson(*root, "fuzz.json");
    if (!prefab) return 0;
    engine::StaticResets::RunAll();
    engine::Time::Reset();
    {
        engine::Scene scene;
        engine::Scene::SetCurrent(&scene);
        scene.Instantiate(prefab);
        for (int i = 0; i < 3; ++i) scene.Frame(1.0f / 60.0f);
        engine::Scene::SetCurrent(nullptr);
    }
    return 0;
}
