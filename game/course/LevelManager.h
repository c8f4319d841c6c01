#pragma once
// Builds the course of a level: copies of stage templates chained exit to entry, lifted so the
// lowest point sits at height 0, measured.
#include <vector>

#include "engine/core/Engine.h"
#include "game/course/StageLibrary.h"
#include "game/progression/Level.h"

class qo_stage;
class TLX_LevelEndParticleScript;

class LevelManager : public engine::Component {
public:
    std::vector<engine::Ref<qo_stage>> _stages;
    engine::Ref<TLX_LevelEndParticleScript> LevelEndParticle;
    engine::Event<> onLevelCreated;
    LevelRef CurrentLevel;
    int stageCount = 0;
    float TotalLevelLength = 0;

    static inline engine::Ref<LevelManager> Instance;

    // The templates to build from; the race controller holds them.
    const StageLibrary* library = nullptr;
    // Whether the level's own stage ids are used (the catalogue is loaded); else a test level of
    // every template is built.
    bool useLevelStages = true;

    void CreateLevel(const LevelRef& levelData, bool isBonusLevel);
    std::vector<engine::Ref<qo_stage>> GetAllStages() const { return _stages; }
    qo_stage* GetStage(int index) const;
    float LengthOfStage(int index) const;

    void Awake() override;
    void OnDestroy() override;

private:
    qo_stage* Place(const StageTemplate& t, const std::string& name, engine::Vector3& position, engine::Vector3& direction);
    LevelRef BuildNormal(const LevelRef& level);
    LevelRef BuildBonus();
    LevelRef BuildTest();
    void PlaceFinish(const StageTemplate& t, engine::Vector3& position, engine::Vector3& direction);
    bool built_ = false;
};
