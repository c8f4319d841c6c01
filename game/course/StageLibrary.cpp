#include "game/course/StageLibrary.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/course/TraversalComponents.h"
#include "game/tools/DataFile.h"

namespace {

// The tree the loader has just checked: every field used here has its checked type.
bool ReadStageInfo(const nlohmann::json& root, StageTemplate& out) {
    if (!root.is_object() || !root.contains("components") || !root["components"].is_array()) return false;
    for (const auto& c : root["components"]) {
        if (!c.is_object() || c.value("type", "") != "qo_stage") continue;
        if (!c.contains("stageId") || !c["stageId"].is_number_integer()) return false;
        out.stageId = c["stageId"].get<int>();
        out.stageDirection = static_cast<StageDirection>(c.value("stageDirection", 0));
        out.name = root.value("name", std::string("Stage"));
        return true;
    }
    return false;
}

// A bonus template must give the crowd somewhere to gather and the triggers that send it on
// and in; "" when it does, else what it lacks.
std::string MissingBonusPieces(const nlohmann::json& root) {
    bool markers = false, movePoint = false, success = false;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
        if (!node.is_object()) return;
        const std::string tag = node.value("tag", std::string());
        if (node.contains("components") && node["components"].is_array())
            for (const auto& c : node["components"]) {
                if (!c.is_object()) continue;
                if (c.value("type", "") == "qo_stage" && c.contains("positionFinders") && c["positionFinders"].is_array())
                    markers = !c["positionFinders"].empty();
                if (c.value("isTrigger", false)) {
                    movePoint = movePoint || tag == "MovePoint";
                    success = success || tag == "BonusSuccess";
                }
            }
        if (node.contains("children") && node["children"].is_array())
            for (const auto& child : node["children"]) walk(child);
    };
    walk(root);
    std::string missing;
    auto add = [&missing](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    if (!markers) add("gathering points (qo_stage positionFinders)");
    if (!movePoint) add("a trigger tagged \"MovePoint\"");
    if (!success) add("a trigger tagged \"BonusSuccess\"");
    return missing;
}

// One template from its file's tree: loaded, checked and filed by id, or left out with its line.
void AddTemplate(StageLibrary& lib, StageTemplate t, const nlohmann::json& root) {
    t.prefab = Course::TemplateLoader::LoadJson(root, t.file);
    if (!t.prefab) return;  // reported by the loader
    if (!ReadStageInfo(root, t)) {
        engine::Log::Error("Stage template " + t.file + " left out: its root has no qo_stage with an integer stageId");
        return;
    }
    Course::CheckTraversalPieces(root, t.file);
    if ((t.stageId >= 50 && t.stageId <= 59) || t.stageId == 98) {
        const std::string missing = MissingBonusPieces(root);
        if (!missing.empty()) {
            engine::Log::Error("Stage template " + t.file + " left out: a bonus stage needs " + missing);
            return;
        }
    }
    if (t.stageId == 0)
        lib.startStage = t;
    else if (t.stageId == 99)
        lib.finishStage = t;
    else if (t.stageId == 98)
        lib.bonusFinalStage = t;
    else if (t.stageId >= 40 && t.stageId <= 49)
        lib.funStages.push_back(t);
    else if (t.stageId >= 50 && t.stageId <= 59)
        lib.bonusStages.push_back(t);
    else
        lib.stages.push_back(t);
}

}  // namespace

StageLibrary StageLibrary::LoadDirectory(const std::string& dir) {
    // The game's scene loads the library without registering the component loaders first.
    Course::RegisterStageComponents();
    StageLibrary lib;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) engine::Log::Error("Stage templates: cannot read " + dir + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        StageTemplate t;
        t.file = file.string();
        // One read and parse per file, shared by the loader and the checks after it.
        std::optional<nlohmann::json> root = Course::TemplateLoader::ReadFile(t.file);
        if (!root) continue;  // reported by the loader
        AddTemplate(lib, std::move(t), *root);
        ToolScripts::ReleaseJson(*root);
    }
    return lib;
}

const StageTemplate* StageLibrary::FindObstacle(int stageId) const {
    for (const auto& t : stages)
        if (t.stageId == stageId) return &t;
    return nullptr;
}
