/*
 * Makes the level catalogue from stage templates and moves it to and from a JSON file. Generation
 * draws stage ids one at a time under a rule on turns, swaps some of equal direction and wraps the
 * ids in level records. Loading runs from Load through FromJson to ListFromJson, where a damaged
 * entry costs only itself but a damaged root costs the whole catalogue. ListToJson and
 * ListFromJson must agree on the field names, and Save and FromJson on the list names, or a saved
 * catalogue does not read back.
 */
#include "game/progression/LevelData.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/tools/DataFile.h"

#include "engine/core/Log.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/tools/ListExtentions.h"

namespace DataScripts {
namespace {

// Enough for any template list that can satisfy the rule at all; a list that cannot
// (one turn direction, no straight stage) must not hang the tool.
constexpr int kMaxDrawAttempts = 1000;

// On duplicate ids the first template wins; an unknown id gives null, which callers must test. The
// pointer aims into `stages` and lasts only while that vector is unchanged.
const StageTemplateInfo* FindTemplate(int id, const std::vector<StageTemplateInfo>& stages) {
    for (const auto& s : stages)
        if (s.stageId == id) return &s;
    return nullptr;
}

// Redraws until the pick is straight or turns another way than the last turn did. The template
// list must not be empty, which GenerateLevelData checks before any draw.
int DrawStageId(StageDirection& lastDirection, const std::vector<StageTemplateInfo>& stages,
                engine::RandomGenerator& rng, bool& warned) {
    const StageTemplateInfo* pick = nullptr;
    for (int attempt = 0; attempt < kMaxDrawAttempts; ++attempt) {
        pick = &ToolScripts::ListExtentions::RandomItem(stages, rng);
        // A straight stage leaves lastDirection alone, so the rule reaches across it: after a turn
        // one way and then a straight, the same turn is still refused.
        if (pick->stageDirection == StageDirection::Straight) return pick->stageId;
        if (pick->stageDirection != lastDirection) {
            lastDirection = pick->stageDirection;
            return pick->stageId;
        }
    }
    // Here every draw repeated the last turn. The final pick is taken, and lastDirection needs no
    // update because it already equals that pick's direction.
    if (warned) return pick->stageId;
    warned = true;
    engine::Log::Warning("LevelData: no stage template can follow a turn of direction " +
                         std::to_string(static_cast<int>(lastDirection)) + " after " +
                         std::to_string(kMaxDrawAttempts) + " draws; taking stage " +
                         std::to_string(pick->stageId) + " anyway (said once per catalogue)");
    return pick->stageId;
}

std::vector<int> BuildStageList(int count, const std::vector<StageTemplateInfo>& stages,
                                engine::RandomGenerator& rng, bool& warned) {
    std::vector<int> ids;
    // Starting from Straight lets the first turn go any way, since only turns are compared with
    // this value.
    StageDirection last = StageDirection::Straight;
    for (int i = 0; i < count; ++i) ids.push_back(DrawStageId(last, stages, rng, warned));
    LevelData::ReorderStages(ids, stages);
    return ids;
}

LevelRef MakeLevel(int id, std::vector<int> ids) {
    auto level = std::make_shared<Level>();
    level->levelId = id;
    level->obstacleIds = std::move(ids);
    level->levelType = LevelType::NormalLevel;
    return level;
}

nlohmann::json ListToJson(const std::vector<LevelRef>& list) {
    // Starting as an array makes an empty list come out as [] and not as null, which ListFromJson
    // would report as not an array.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& level : list) {
        out.push_back({{"levelId", level->levelId},
                       {"obstacleIds", level->obstacleIds},
                       {"levelType", static_cast<int>(level->levelType)}});
    }
    return out;
}

std::vector<LevelRef> ListFromJson(const nlohmann::json& root, const char* key, const std::string& path) {
    std::vector<LevelRef> out;
    auto it = root.find(key);
    if (it == root.end() || !it->is_array()) {
        engine::Log::Warning("LevelData: " + path + ": list '" + key + "' is missing or not an array");
        return out;
    }
    std::size_t count = it->size();
    if (count > LevelData::kMaxLevelsPerList) {
        engine::Log::Warning("LevelData: " + path + ": list '" + key + "' holds " + std::to_string(count) +
                             " levels, more than the limit of " + std::to_string(LevelData::kMaxLevelsPerList) +
                             "; the rest is skipped");
        count = LevelData::kMaxLevelsPerList;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto& entry = (*it)[i];
        const std::string where = path + ": " + key + "[" + std::to_string(i) + "]";
        // The order of these tests matters: a const JSON object must not be indexed by a key it
        // lacks, so each contains comes before its lookup.
        if (!entry.is_object() || !entry.contains("levelId") || !ToolScripts::IsInt(entry["levelId"]) ||
            !entry.contains("obstacleIds") || !entry["obstacleIds"].is_array()) {
            engine::Log::Warning("LevelData: " + where + " needs an integer levelId and an obstacleIds array; skipped");
            continue;
        }
        const auto& ids = entry["obstacleIds"];
        // An overlong level is dropped whole, while an overlong list is cut: 65 stages lose the
        // level, but 10001 levels keep the first 10000.
        if (ids.size() > LevelData::kMaxStagesPerLevel) {
            engine::Log::Warning("LevelData: " + where + ".obstacleIds holds " + std::to_string(ids.size()) +
                                 " stages, more than the limit of " + std::to_string(LevelData::kMaxStagesPerLevel) +
                                 "; skipped");
            continue;
        }
        auto level = std::make_shared<Level>();
        level->levelId = entry["levelId"].get<int>();
        // One non-integer stage drops the level, so none is kept with part of its course. An empty
        // array passes and gives a level without stages.
        bool ok = true;
        for (const auto& id : ids) {
            if (!ToolScripts::IsInt(id)) {
                ok = false;
                break;
            }
            level->obstacleIds.push_back(id.get<int>());
        }
        if (!ok) {
            engine::Log::Warning("LevelData: " + where + ".obstacleIds holds a value that is not an integer; skipped");
            continue;
        }
        level->levelType = LevelType::NormalLevel;
        // A missing type quietly means a normal level; only a type that is present and bad is
        // warned about. The range test must stay ahead of the cast, which would accept any
        // integer.
        if (auto type = entry.find("levelType"); type != entry.end()) {
            const bool known = ToolScripts::IsInt(*type) && type->get<int>() >= 0 && type->get<int>() <= 2;
            if (known)
                level->levelType = static_cast<LevelType>(type->get<int>());
            else
                engine::Log::Warning("LevelData: " + where + ".levelType is " + type->dump() +
                                     ", not 0, 1 or 2; the level is read as a normal level");
        }
        out.push_back(std::move(level));
    }
    return out;
}

}  // namespace

std::vector<LevelRef> LevelData::GeneratedLevels() const {
    switch (TLX_FirebaseController::StageCountInLevel) {
        case 2: return generatedLevelsWith2Stages;
        case 3: return generatedLevelsWith3Stages;
        // Any setting other than 2 or 3 lands on the mixed list.
        default: return generatedLevelsWith2and3Stages;
    }
}

// Swaps the first id with the next later one of the same direction. The sequence of directions
// stays as it was, so the swap cannot bring two equal turns together. With 5 straight, 8 a turn
// and 9 straight, the ids 5, 8, 9 become 9, 8, 5.
void LevelData::ReorderStages(std::vector<int>& ids, const std::vector<StageTemplateInfo>& stages) {
    if (ids.size() < 2) return;
    const std::size_t half = ids.size() / 2;
    for (std::size_t p = 0; p < 2; ++p) {
        // The second position is treated only from four ids up, where half is at least 2.
        // Generated levels have two or three stages and stop here.
        if (p == 1 && !(1 < half)) break;
        const StageTemplateInfo* at = FindTemplate(ids[p], stages);
        for (std::size_t q = p + 1; q < ids.size(); ++q) {
            const StageTemplateInfo* other = FindTemplate(ids[q], stages);
            if (at && other && other->stageDirection == at->stageDirection) {
                std::swap(ids[p], ids[q]);
                break;
            }
        }
    }
}

bool LevelData::GenerateLevelData(const std::vector<StageTemplateInfo>& stages, engine::RandomGenerator& rng) {
    engine::Log::Log("Generating Level Data");
    // Clearing comes before the check for templates, so a failed run leaves empty lists and not
    // the previous catalogue.
    generatedLevelsWith2Stages.clear();
    generatedLevelsWith3Stages.clear();
    generatedLevelsWith2and3Stages.clear();
    if (stages.empty()) {
        engine::Log::Error("LevelData: the stage template list is empty; nothing generated");
        return false;
    }
    bool warned = false;
    for (int i = 0; i < 100; ++i) {
        engine::Log::Log("--------New Level Data Creating--------");
        // The same number is the id in all three lists, so id 7 names three separate records and
        // is unique only within one list. The lists also share one random generator: reordering
        // these calls changes the levels that a given seed yields.
        generatedLevelsWith2Stages.push_back(MakeLevel(i, BuildStageList(2, stages, rng, warned)));
        generatedLevelsWith3Stages.push_back(MakeLevel(i, BuildStageList(3, stages, rng, warned)));
        const int r = rng.Range(0, 2);
        generatedLevelsWith2and3Stages.push_back(MakeLevel(i, BuildStageList(r == 0 ? 3 : 2, stages, rng, warned)));
        engine::Log::Log("\n --------END OF LEVEL--------");
    }
    return true;
}

std::optional<LevelData> LevelData::Load(const std::string& path) {
    std::error_code ec;
    // The error_code form does not throw; a check that fails counts as a missing file.
    if (!std::filesystem::exists(path, ec)) {
        engine::Log::Warning("LevelData: no level catalogue at " + path);
        return std::nullopt;
    }
    std::string why;
    std::optional<nlohmann::json> root = ToolScripts::ReadJsonFile(path, &why);
    if (!root) {
        engine::Log::Error("LevelData: " + path + ": " + why + "; the catalogue is not used");
        return std::nullopt;
    }
    return FromJson(*root, path);
}

std::optional<LevelData> LevelData::FromJson(const nlohmann::json& root, const std::string& path) {
    if (!root.is_object()) {
        engine::Log::Error("LevelData: " + path + " is not a JSON object; the catalogue is not used");
        return std::nullopt;
    }
    LevelData data;
    // A list that is missing comes back empty and does not fail the load, so a caller can receive
    // a catalogue with no levels in it.
    data.generatedLevelsWith2Stages = ListFromJson(root, "generatedLevelsWith2Stages", path);
    data.generatedLevelsWith3Stages = ListFromJson(root, "generatedLevelsWith3Stages", path);
    data.generatedLevelsWith2and3Stages = ListFromJson(root, "generatedLevelsWith2and3Stages", path);
    return data;
}

bool LevelData::Save(const std::string& path) const {
    nlohmann::json root = {{"generatedLevelsWith2Stages", ListToJson(generatedLevelsWith2Stages)},
                           {"generatedLevelsWith3Stages", ListToJson(generatedLevelsWith3Stages)},
                           {"generatedLevelsWith2and3Stages", ListToJson(generatedLevelsWith2and3Stages)}};
    // Opening empties the old catalogue, so the whole JSON tree is built before this point.
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        engine::Log::Error("LevelData: cannot write " + path);
        return false;
    }
    out << root.dump(1) << '\n';
    return static_cast<bool>(out);
}

}  // namespace DataScripts
