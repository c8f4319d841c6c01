#pragma once
#include <memory>
#include <vector>

enum class LevelType : int { NormalLevel = 0, BonusLevel = 1, TestLevel = 2 };

// One level: the stage ids the builder lays between the start and the finish.
struct Level {
    int levelId = -1000000;
    std::vector<int> obstacleIds;
    LevelType levelType = LevelType::NormalLevel;
};

// Lists share their level records.
using LevelRef = std::shared_ptr<Level>;

struct FirebaseLevels {
    std::vector<LevelRef> levels;
};
