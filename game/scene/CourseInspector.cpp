/*
 * Builds one level, or a single stage wrapped in a made-up level, then either prints its
 * measurements as JSON or places a camera to show it. Start runs the whole sequence: it checks the
 * managers, picks the level, has LevelManager create it, then branches on the mode. Describe and
 * FrameStage both read the builder's stage list, so they are useful only after CreateLevel. A
 * missing manager, template or level requests quit with code 1; the JSON mode requests quit with 0
 * after printing.
 */
#include "game/scene/CourseInspector.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/render/Camera.h"
#include "game/course/LevelManager.h"
#include "game/course/StageLibrary.h"
#include "game/course/qo_stage.h"
#include "game/progression/GameManager.h"

namespace {
// Millimetres are plenty, and keep float noise out of the text.
double Round(float x) { return std::round(static_cast<double>(x) * 1000.0) / 1000.0; }

nlohmann::json Vec(const engine::Vector3& v) { return nlohmann::json::array({Round(v.x), Round(v.y), Round(v.z)}); }
}  // namespace

std::string CourseInspector::Describe() {
    nlohmann::json stages = nlohmann::json::array();
    float total = 0;
    // Starts at infinity so the first point replaces it. If no stage has points it stays infinite,
    // which JSON cannot hold, so 0 is written instead.
    float lowest = std::numeric_limits<float>::infinity();
    LevelManager* builder = LevelManager::Instance.get();
    if (!builder) return "{}";
    for (const auto& ref : builder->_stages) {
        qo_stage* stage = ref.get();
        // A stage without a spline is left out of the list, the sum and the lowest point alike.
        if (!stage || !stage->splineComputer) continue;
        const auto& pts = stage->splineComputer->GetPoints();
        for (const auto& p : pts) lowest = std::min(lowest, p.position.y);
        const float length = stage->StageLength();
        total += length;
        stages.push_back({{"name", stage->gameObject()->name},
                          {"stage_id", stage->stageId},
                          {"entry", Vec(pts.front().position)},
                          {"exit", Vec(pts.back().position)},
                          {"length", Round(length)}});
    }
    // The builder's own total sits beside the sum of the listed stages, so a reader can compare
    // the two. Level -1 means none is current.
    nlohmann::json out = {{"level", builder->CurrentLevel ? builder->CurrentLevel->levelId : -1},
                          {"stages", stages},
                          {"total_length", Round(builder->TotalLevelLength)},
                          {"sum_of_stage_lengths", Round(total)},
                          {"lowest_point", std::isfinite(lowest) ? Round(lowest) : 0.0}};
    return out.dump();
}

void CourseInspector::Start() {
    GameManager* gm = GameManager::Instance.get();
    LevelManager* builder = LevelManager::Instance.get();
    if (!gm || !builder) {
        engine::Log::Error("CourseInspector: the scene has no game manager or level builder");
        engine::AppSettings::RequestQuit(1);
        return;
    }
    if (!gm->gameInitialized()) gm->LoadingFinished();
    LevelRef level;
    if (mode == Mode::StageView) {
        if (!builder->library || !builder->library->FindObstacle(levelId)) {
            engine::Log::Error("CourseInspector: no stage template with id " + std::to_string(levelId));
            engine::AppSettings::RequestQuit(1);
            return;
        }
        level = std::make_shared<Level>();
        // Stage 7 gives -1007.
        level->levelId = -1000 - levelId;  // never a real level's id
        level->obstacleIds = {levelId};
        builder->useLevelStages = true;
    } else {
        level = gm->GetLevelWithID(levelId);
    }
    if (!level) {
        engine::Log::Error("CourseInspector: no level with id " + std::to_string(levelId));
        engine::AppSettings::RequestQuit(1);
        return;
    }
    builder->CreateLevel(level, false);
    if (mode == Mode::Describe) {
        std::printf("%s\n", Describe().c_str());
        // Flushed before the quit request, so the text does not wait in the buffer.
        std::fflush(stdout);
        engine::AppSettings::RequestQuit(0);
        return;
    }
    if (mode == Mode::StageView) {
        FrameStage();
        return;
    }
    // From above: frame the course's extent.
    engine::Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    for (const auto& ref : builder->_stages) {
        if (!ref || !ref->splineComputer) continue;
        for (const auto& p : ref->splineComputer->GetPoints()) {
            min = engine::Vector3::Min(min, p.position);
            max = engine::Vector3::Max(max, p.position);
        }
    }
    if (engine::GameObject* cam = camera.get()) {
        const engine::Vector3 centre = (min + max) * 0.5f;
        const engine::Vector3 size = max - min;
        auto* c = cam->GetComponent<engine::Camera>();
        const float fov = c ? c->fieldOfView : 60.0f;
        // Portrait screen: fit the long side of the course into the vertical view.
        const float span = std::max(size.z, size.x * 1.8f) + 12.0f;
        // Half the span over the tangent of half the view angle. A course 20 wide and 100 long has
        // span 112, so at 60 degrees the camera sits about 97 above the centre.
        const float height = span * 0.5f / std::tan(fov * 0.5f * engine::Mathf::Deg2Rad);
        cam->transform().SetPosition(centre + engine::Vector3(0, height, 0));
        cam->transform().SetRotation(engine::Quaternion::Euler(90, 0, 0));
        if (c) c->farClipPlane = height + 100;
    }
}

void CourseInspector::FrameStage() {
    LevelManager* builder = LevelManager::Instance.get();
    qo_stage* shown = nullptr;
    // There is no break, so with several matches the last one is framed.
    for (const auto& ref : builder->_stages)
        if (ref && ref->stageId == levelId && !ref->finalStage) shown = ref.get();
    engine::GameObject* cam = camera.get();
    if (!shown || !shown->splineComputer || !cam) return;
    engine::Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    for (const auto& p : shown->splineComputer->GetPoints()) {
        min = engine::Vector3::Min(min, p.position);
        max = engine::Vector3::Max(max, p.position);
    }
    const auto& pts = shown->splineComputer->GetPoints();
    engine::Vector3 along = pts.back().position - pts.front().position;
    along.y = 0;
    // If the first and last points are under a millimetre apart horizontally there is no direction
    // to normalise, so +z stands in.
    along = along.sqrMagnitude() > 1e-6f ? along.normalized() : engine::Vector3(0, 0, 1);
    // Up cross along points right of the course: (1, 0, 0) when along is +z.
    const engine::Vector3 side = engine::Vector3::Cross(engine::Vector3::up(), along);
    // The road's width and what stands on it.
    min = min - engine::Vector3(2.2f, 0.5f, 2.2f);
    max = max + engine::Vector3(2.2f, 3.0f, 2.2f);
    const engine::Vector3 centre = (min + max) * 0.5f;
    // Behind, a little to the right and above, so obstacles stand out against the road.
    const engine::Vector3 back = (-along * 0.75f + side * 0.3f + engine::Vector3(0, 0.7f, 0)).normalized();
    // The eye only slides along this line, so one rotation serves every distance tried below.
    const engine::Quaternion look = engine::Quaternion::LookRotation(-back);
    const float fov = 60.0f;
    const float tanV = std::tan(fov * 0.5f * engine::Mathf::Deg2Rad);
    // Narrower sideways for a 540 by 960 portrait view: about 0.325 against 0.577 vertically.
    const float tanH = tanV * 540.0f / 960.0f;
    // The nearest distance at which every corner of the box is in view.
    float distance = 4;
    // Each try is 5% farther: 4, 4.2, 4.41. If nothing fits, the first value at or past 400 is
    // used.
    for (; distance < 400; distance *= 1.05f) {
        const engine::Vector3 eye = centre + back * distance;
        bool fits = true;
        for (int i = 0; i < 8 && fits; ++i) {
            // The bits of i choose min or max per axis: i = 5 gives max x, min y, max z.
            const engine::Vector3 corner(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
            const engine::Vector3 v = engine::Quaternion::Inverse(look) * (corner - eye);
            // In camera space z is depth. At depth 10 a corner may be about 3.25 to the side and
            // 5.77 up or down; the 0.5 minimum rejects corners behind the eye.
            fits = v.z > 0.5f && std::abs(v.x) <= v.z * tanH && std::abs(v.y) <= v.z * tanV;
        }
        if (fits) break;
    }
    cam->transform().SetPosition(centre + back * distance);
    cam->transform().SetRotation(look);
    const float span = distance;
    if (auto* c = cam->GetComponent<engine::Camera>()) {
        // Must match the angle used for the fit, or the chosen distance no longer holds.
        c->fieldOfView = fov;
        c->farClipPlane = span * 4 + 100;
    }
}
