#pragma once
// The level catalogue: three generated lists of 100 levels, made offline and loaded at start.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/course/StageDirection.h"
#include "game/progression/Level.h"

namespace DataScripts {

// What the generator needs of a stage template.
struct StageTemplateInfo {
    int stageId = 0;
    StageDirection stageDirection = StageDirection::Straight;
};

class LevelData {
public:
    // Bounds on what a catalogue file may hold; the generator writes 100 levels of 2-3 stages.
    static constexpr std::size_t kMaxLevelsPerList = 10000;
    static constexpr std::size_t kMaxStagesPerLevel = 64;

    std::vector<LevelRef> generatedLevelsWith2Stages;
    std::vector<LevelRef> generatedLevelsWith3Stages;
    std::vector<LevelRef> generatedLevelsWith2and3Stages;

    // A new list sharing the records, picked by the tunable StageCountInLevel.
    std::vector<LevelRef> GeneratedLevels() const;

    // Authoring only. Returns false (lists left empty) for an empty template list. Templates
    // that turn one way only, with no straight one, cannot satisfy the no-two-same-turns rule:
    // the draw then gives up after a bounded number of tries and takes a repeat, with a warning.
    bool GenerateLevelData(const std::vector<StageTemplateInfo>& stages, engine::RandomGenerator& rng);

    // The catalogue file. Load logs and returns nothing for a missing or broken file.
    static std::optional<LevelData> Load(const std::string& path);
    // The catalogue's JSON already read; `name` is the file named in the log lines.
    static std::optional<LevelData> FromJson(const nlohmann::json& root, const std::string& name);
    bool Save(const std::string& path) const;

    // Exposed for tests of the generator's rules.
    static void ReorderStages(std::vector<int>& ids, const std::vector<StageTemplateInfo>& stages);
};

}  // namespace DataScripts
