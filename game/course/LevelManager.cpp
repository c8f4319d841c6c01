/*
 * Builds a course by instantiating stage templates under this object, handing a running position
 * and direction from one stage to the next. CreateLevel clears the old course and picks one of
 * three builders, which put their stages down through Place and end with PlaceFinish. Only when
 * all stages stand is the course lifted, its length summed and onLevelCreated raised. _stages
 * holds the placed stages in course order and serves the index lookups, so library has to be set
 * before CreateLevel.
 */
#include "game/course/LevelManager.h"

#include <algorithm>

#include "game/course/qo_stage.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/traversal/TLX_LevelEndParticleScript.h"

using engine::Vector3;

namespace {
// The constant exists for its initialiser, which registers the reset at start-up. Running the
// static resets then clears Instance, so a later scene does not find the earlier manager.
const bool kReset = engine::StaticResets::Register([] { LevelManager::Instance.reset(); });
}

// The first manager keeps the role; a second one destroys its own object and leaves Instance
// alone.
void LevelManager::Awake() {
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
}

// Only the holder clears Instance, so a duplicate removed by Awake does not unregister the first
// manager.
void LevelManager::OnDestroy() {
    if (Instance.get() == this) Instance.reset();
}

// Out-of-range indexes go to the nearest end: with 5 stages, -1 gives stage 0 and 9 gives stage 4.
// The empty list is handled first because std::clamp needs an upper bound no lower than the lower
// one.
qo_stage* LevelManager::GetStage(int index) const {
    if (_stages.empty()) return nullptr;
    index = std::clamp(index, 0, static_cast<int>(_stages.size()) - 1);
    return _stages[static_cast<std::size_t>(index)].get();
}

// The index is clamped by GetStage, so one past the end gives the last stage's length, not 0. Zero
// means no stage or no spline.
float LevelManager::LengthOfStage(int index) const {
    qo_stage* stage = GetStage(index);
    if (!stage || !stage->splineComputer) return 0;
    return static_cast<float>(stage->splineComputer->CalculateLength(0, 1));
}

// position and direction are passed by reference to chain the stages. Both null returns happen
// before they are used, so the next stage joins where the last placed one ended.
qo_stage* LevelManager::Place(const StageTemplate& t, const std::string& name, Vector3& position, Vector3& direction) {
    if (!t.prefab) {
        engine::Log::Error("LevelManager: no template for \"" + name + "\"; the course goes on without it");
        return nullptr;
    }
    // Parenting to this transform lets CreateLevel clear the course through its children and lift
    // it in one move.
    engine::GameObject* go = scene().Instantiate(t.prefab, &transform());
    go->name = name;
    qo_stage* stage = go->GetComponent<qo_stage>();
    if (!stage) {
        engine::Log::Error("LevelManager: template " + t.file + " has no qo_stage; not placed");
        engine::Destroy(go);
        return nullptr;
    }
    stage->SetPositionAndRotation(position, direction);
    _stages.emplace_back(stage);
    return stage;
}

// Has to come after the other stages, since it uses the position and direction they leave behind.
void LevelManager::PlaceFinish(const StageTemplate& t, Vector3& position, Vector3& direction) {
    if (t.prefab) engine::Log::Error(t.name);
    if (qo_stage* finish = Place(t, "Final Stage", position, direction)) {
        finish->finalStage = true;
        LevelEndParticle = finish->gameObject()->GetComponentInChildren<TLX_LevelEndParticleScript>(true);
    }
}

// Writes levelType into the caller's level and returns that same shared object, which becomes
// CurrentLevel.
LevelRef LevelManager::BuildNormal(const LevelRef& level) {
    level->levelType = LevelType::NormalLevel;
    // Counts the listed ids, including those without a template, but not the start, fun or finish
    // stages.
    stageCount = static_cast<int>(level->obstacleIds.size());
    Vector3 position{}, direction{0, 0, 1};
    if (library->startStage.prefab) engine::Log::Error(library->startStage.name);
    Place(library->startStage, "Initial Stage", position, direction);
    // -1 matches no loop index, so no fun stage is placed unless one is drawn below.
    int fun = -1;
    // Range leaves out its upper bound, so a frequency of 30 passes for draws 0 to 29. With 5
    // obstacles the fun stage follows index 0 to 3, never the last; a single obstacle would leave
    // nothing to draw from.
    if (stageCount > 1 && !library->funStages.empty() &&
        engine::Random::Range(0, 100) < TLX_FirebaseController::FunStageFrequency)
        fun = engine::Random::Range(0, stageCount - 1);
    for (int i = 0; i < stageCount; ++i) {
        const int id = level->obstacleIds[static_cast<std::size_t>(i)];
        const StageTemplate* t = library->FindObstacle(id);
        if (!t) {
            engine::Log::Error("LevelManager: level " + std::to_string(level->levelId) + " names stage " +
                               std::to_string(id) + ", which has no template; skipped");
        } else {
            engine::Log::Error(t->name + " stage name");
            Place(*t, "Obstacle" + std::to_string(i + 1), position, direction);
        }
        // Stands outside the template test, so the fun stage is placed even when the obstacle
        // before it was skipped.
        if (i == fun) {
            const StageTemplate& f = library->funStages[static_cast<std::size_t>(
                engine::Random::Range(0, static_cast<int>(library->funStages.size())))];
            engine::Log::Error(f.name);
            Place(f, "FunStage", position, direction);
        }
    }
    PlaceFinish(library->finishStage, position, direction);
    return level;
}

LevelRef LevelManager::BuildBonus() {
    auto level = std::make_shared<Level>();
    // Gives an id from 1000 to 1499.
    level->levelId = engine::Random::Range(1000, 1500);
    level->levelType = LevelType::BonusLevel;
    Vector3 position{}, direction{0, 0, 1};
    if (library->startStage.prefab) engine::Log::Error(library->startStage.name);
    Place(library->startStage, "Initial Stage", position, direction);
    if (library->bonusStages.empty()) {
        engine::Log::Error("LevelManager: no bonus stage templates; the bonus level has no obstacles");
    } else {
        // The two draws are independent, so the same template can come up twice.
        for (int i = 0; i < 2; ++i) {
            const StageTemplate& t = library->bonusStages[static_cast<std::size_t>(
                engine::Random::Range(0, static_cast<int>(library->bonusStages.size())))];
            level->obstacleIds.push_back(t.stageId);
            engine::Log::Error(t.name);
            Place(t, "Obstacle" + std::to_string(i + 1), position, direction);
        }
    }
    PlaceFinish(library->bonusFinalStage.prefab ? library->bonusFinalStage : library->finishStage, position, direction);
    return level;
}

// Places all of library->stages once, in their stored order, under the level id -1.
LevelRef LevelManager::BuildTest() {
    auto level = std::make_shared<Level>();
    level->levelId = -1;
    level->levelType = LevelType::TestLevel;
    Vector3 position{}, direction{0, 0, 1};
    if (library->startStage.prefab) engine::Log::Error(library->startStage.name);
    Place(library->startStage, "Initial Stage", position, direction);
    int i = 0;
    for (const auto& t : library->stages) {
        level->obstacleIds.push_back(t.stageId);
        engine::Log::Error(t.name);
        Place(t, "Obstacle" + std::to_string(++i), position, direction);
    }
    PlaceFinish(library->finishStage, position, direction);
    return level;
}

void LevelManager::CreateLevel(const LevelRef& levelData, bool isBonusLevel) {
    engine::Log::Log(std::string("Is Bonus Level = ") + (isBonusLevel ? "True" : "False"));
    // The same level again keeps its course, but a bonus level due on the level just built (or
    // the way back from one) needs the other kind of course.
    const bool sameKind = CurrentLevel && (CurrentLevel->levelType == LevelType::BonusLevel) == isBonusLevel;
    // This return keeps the course standing and does not raise onLevelCreated.
    if (built_ && levelData && CurrentLevel && levelData->levelId == CurrentLevel->levelId && sameKind) return;
    // Tested before anything is destroyed, so a call without a library leaves the old course in
    // place.
    if (!library) {
        engine::Log::Error("LevelManager: no stage templates to build from");
        return;
    }
    for (engine::Transform* child : transform().children()) engine::Destroy(child->gameObject());
    TotalLevelLength = 0;
    _stages.clear();
    // The lift below is added to the current position, so the lift of the previous build has to be
    // taken off first.
    transform().SetPosition(Vector3::zero());

    if (isBonusLevel)
        CurrentLevel = BuildBonus();
    else if (useLevelStages && levelData)
        CurrentLevel = BuildNormal(levelData);
    else
        CurrentLevel = BuildTest();
    built_ = true;

    // Starting from 0 means the course is only ever raised: a lowest point of -3 lifts it by 3, a
    // lowest point of 2 leaves it.
    float y = 0;
    for (const auto& stage : _stages)
        if (stage) y = std::min(y, stage->GetMinYPosition());
    transform().SetPosition(transform().position() + Vector3(0, -y, 0));
    // The splines are given the same lift as the transform, so the two amounts must stay equal.
    for (const auto& stage : _stages)
        if (stage) stage->SetSplineYPositionOffset(-y);

    engine::Log::Log("current level: " + std::to_string(CurrentLevel ? CurrentLevel->levelId : -1));
    for (const auto& stage : _stages)
        if (stage) TotalLevelLength += stage->StageLength();
    // Raised last, so listeners find the stages, the height and the total length settled.
    onLevelCreated.Raise();
}
