#pragma once
// The stage templates of the game, loaded from assets/stages, and what the level builder and
// the catalogue generator need to know of each without building it.
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/course/StageDirection.h"

struct StageTemplate {
    engine::PrefabRef prefab;
    int stageId = 0;
    StageDirection stageDirection = StageDirection::Straight;
    std::string name;
    std::string file;
};

struct StageLibrary {
    StageTemplate startStage;
    StageTemplate finishStage;
    StageTemplate bonusFinalStage;
    std::vector<StageTemplate> stages;       // obstacle stages, by file name order
    std::vector<StageTemplate> bonusStages;  // ids 50..59
    std::vector<StageTemplate> funStages;    // ids 40..49

    // Ids: 0 start, 99 finish, 98 bonus final, 40-49 fun, 50-59 bonus, others obstacles.
    static StageLibrary LoadDirectory(const std::string& dir);
    const StageTemplate* FindObstacle(int stageId) const;
};
