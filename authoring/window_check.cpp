// Proves the AI decision windows of the stage templates by simulation:
//
//   dd_window_check [--suggest FILE] [DIR]        (DIR defaults to the game's assets/stages)
//
// Each stage runs headless in its own scene with its obstacle animation ticked at 60 Hz. For
// every start moment over two obstacle cycles runner capsules leave each decision point as a
// bot does, in every lane the point covers: from the nearest, middle and furthest place a bot
// may stand in the volume, from a stand still and at full pace, accelerating like the run, and
// run to the next point of its lane (or the stage's end); a start is unsafe if a capsule ever
// overlaps an "Obstacle" collider. A runner waiting on a point must be safe at all times, and a
// stage without points must be safe from any start. Exit code 1 when a start inside a window hits; --suggest writes the widest
// safe windows found (less a small timing margin) as JSON keyed "file-stem/point-name". Each
// point also says at which AI powers a planned mistake (going just outside a window) can
// happen at all; where it never can, bots give it up after two cycles, which is no error.
// Harmful parts on physics (cannon balls) fly through whole scene frames alongside.
// Swing and trampoline stages are pressed with the game's own racer instead (traversal_check.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "authoring/traversal_check.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/spline/SplineComputer.h"
#include "game/course/StageComponents.h"
#include "game/course/StageLibrary.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/qo_D_Point.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/CircularSaw.h"
#include "game/traversal/TLX_RandomWallScript.h"
#include "BuildPaths.h"

namespace {

using engine::Vector3;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kRadius = 0.3f;     // the racer's capsule
constexpr float kHeight = 1.0f;
constexpr float kClearance = 0.05f; // feet just above the floor, so resting on it is no hit
// Windows are suggested this far (in seconds of animation) inside the first unsafe start, so
// a clock ticking at the physics rate instead of 60 Hz still lands inside.
constexpr float kMarginSeconds = 0.05f;

struct Probe {
    Vector3 centre;
    float radius;
};

// How fast the run animation's forward value rises (per second) and the racer's base speed.
constexpr float kRunAcceleration = 2.0f;
constexpr float kBaseSpeed = 2.0f;

// What a racer's pace does along one stage: distances frame by frame from a start distance,
// starting with the run's forward value at `forward` (0 standing, 1 at full pace) and
// accelerating as the run animation does.
std::vector<float> Trajectory(const qo_stage& stage, float from, float to, float forward = 1.0f) {
    std::vector<float> d{from};
    while (d.back() < to) {
        const MovementAnimationData here = stage.GetAnimationDataForDistance(d.back());
        // Only the run and the slide run speed up gradually; the other moves go at once.
        if (here.moveType != MoveType::run && here.moveType != MoveType::slideRun) forward = 1.0f;
        const float pace = kBaseSpeed * GamePlayManager::GlobalSpeedMultiplier * here.speedFactor;
        if (!(pace > 0)) break;
        d.push_back(std::min(to, d.back() + pace * forward * kStep));
        forward = std::min(1.0f, forward + kRunAcceleration * kStep);
    }
    return d;
}

// Where a bot can stand at a point: it enters the volume when its capsule touches the near
// face (a wide model's capsule earlier, a slim one's later), then runs on for a random delay of
// up to the volume's depth over its entry speed. A bot that respawned at the stage's start may
// still be accelerating when it enters, so it goes further in that delay. Returns the nearest
// and furthest stands.
constexpr float kSlimmestRadius = 0.14f;  // the models' capsule radii are 0.14 to 0.24
std::pair<float, float> StandRange(const qo_stage& stage, float centre, float depth) {
    const float nearFace = centre - depth * 0.5f;
    const float entry = std::max(0.0f, nearFace - kRadius);
    const float lateEntry = std::max(0.0f, nearFace - kSlimmestRadius);
    // Triggers are found at the physics step after the overlap begins: a little further.
    constexpr float kTriggerLag = 0.08f;
    float furthest = lateEntry + depth + kTriggerLag;
    const std::vector<float> approach = Trajectory(stage, 0, lateEntry, 0.0f);
    const float forward = std::min(1.0f, kRunAcceleration * kStep * static_cast<float>(approach.size() - 1));
    const float speed = kBaseSpeed * GamePlayManager::GlobalSpeedMultiplier * stage.GetAnimationDataForDistance(lateEntry).speedFactor;
    if (forward > 0 && speed > 0) {
        const float delay = depth / (speed * forward);
        const std::vector<float> on = Trajectory(stage, lateEntry, stage.splineComputer->CalculateLength(), forward);
        const std::size_t frames = std::min(on.size() - 1, static_cast<std::size_t>(std::ceil(delay / kStep)));
        furthest = std::max(furthest, on[frames] + kTriggerLag);
    }
    return {entry, furthest};
}

// The ways a bot leaves a point: from either end or the middle of where it may stand, from a
// stand still (it waited) or at full pace (it went in the frame it stopped).
struct Leave {
    float from;
    float forward;
};
std::vector<Leave> Leaves(const std::pair<float, float>& stand) {
    const float mid = 0.5f * (stand.first + stand.second);
    std::vector<Leave> out;
    for (float d : {stand.first, mid, stand.second})
        for (float f : {0.0f, 1.0f}) out.push_back({d, f});
    return out;
}

float CycleSeconds(const std::vector<ToolScripts::AnimationScript*>& scripts) {
    float cycle = 0;
    for (const auto* s : scripts) {
        if (s->speedFactor <= 0) continue;
        for (const auto& e : s->animations) {
            const float units = s->loopType == ToolScripts::LoopType::PingPong ? 2 + 2 * e.delayOnStart + e.delayOnFinish
                                                                               : 1 + e.delayOnStart + e.delayOnFinish;
            cycle = std::max(cycle, units / s->speedFactor);
        }
    }
    return cycle;
}

// Harmful parts that fly on physics (cannon balls): their collider's body is simulated, not
// moved by an animation. Such a stage runs whole frames (fixed steps, contacts, the hazards'
// own updates) so the parts move as in a race.
bool HasPhysicalHazards(engine::GameObject& root) {
    for (auto* c : root.GetComponentsInChildren<engine::Collider>(true)) {
        if (c->gameObject()->tag != "Obstacle" || c->isTrigger()) continue;
        const auto* body = c->GetComponentInParent<engine::Rigidbody>();
        if (body && !body->isKinematic()) return true;
    }
    return false;
}


// Hazards that move outside the animation scripts: saws on tweens, walls started by the
// scheduler. Their stages run whole frames, with every wall idling the shortest wait, so each
// wall rises as soon as it may.
bool HasFrameDrivenHazards(engine::GameObject& root) {
    return !root.GetComponentsInChildren<CircularSaw>(true).empty() ||
           !root.GetComponentsInChildren<TLX_RandomWallScript>(true).empty();
}

void PrepareFrameDrivenHazards(engine::Scene& scene) {
    TLX_RandomWallScript::MinWaitSeconds = 2.0f;
    TLX_RandomWallScript::MaxWaitSeconds = TLX_RandomWallScript::MinWaitSeconds;
    scene.CreateGameObject("Scheduler")->AddComponent<TLX_BasicCoroutineHandler>();
}

float HazardCycleSeconds(engine::GameObject& root) {
    float cycle = 0;
    for (const auto* saw : root.GetComponentsInChildren<CircularSaw>(true)) cycle = std::max(cycle, 2 * saw->patrolDuration);
    for (const auto* walls : root.GetComponentsInChildren<TLX_RandomWallScript>(true))
        for (const auto& w : walls->wallAnimationScripts)
            if (w && w->speedFactor > 0) cycle = std::max(cycle, TLX_RandomWallScript::MinWaitSeconds + 1 / w->speedFactor);
    return cycle;
}

// On a slide run the racer dies where no surface is under its feet (the slide run's own
// probe: a small box cast straight down from just above the feet).
bool NoFooting(const qo_stage& stage, float d, int lane) {
    if (stage.GetAnimationDataForDistance(d).moveType != MoveType::slideRun) return false;
    const engine::SplineComputer& spline = *stage.splineComputer;
    const engine::SplineSample s = spline.Evaluate(spline.Travel(0, d));
    const Vector3 origin = s.position + s.right * static_cast<float>(lane) + Vector3::up() * 0.2f;
    engine::RaycastHit hit;
    return !engine::Physics::BoxCast(origin, {0.03f, 0.03f, 0.03f}, Vector3::down(), hit, engine::Quaternion::identity(),
                                     engine::Physics::Infinity, engine::Physics::DefaultRaycastLayers,
                                     engine::QueryTriggerInteraction::Ignore);
}

class Stage {
public:
    Stage(engine::GameObject& root, qo_stage& stage) : stage_(stage) {
        for (auto* c : root.GetComponentsInChildren<engine::Collider>(true))
            if (c->gameObject()->tag == "Obstacle" && !c->isTrigger()) obstacles_.push_back(c);
    }

    // A racer at distance d in a lane: is any harmful collider inside its capsule?
    bool Hits(float d, int lane) {
        const engine::SplineComputer& spline = *stage_.splineComputer;
        const engine::SplineSample s = spline.Evaluate(spline.Travel(0, d));
        const Vector3 feet = s.position + s.right * static_cast<float>(lane) + Vector3::up() * kClearance;
        const Vector3 middle = feet + Vector3::up() * (kHeight * 0.5f);
        bool near = false;
        for (const Probe& p : probes_)
            if ((p.centre - middle).magnitude() < p.radius + kHeight * 0.5f + 0.02f) near = true;
        if (!near) return false;
        // The capsule as overlapping spheres along its axis.
        for (int i = 0; i <= 4; ++i) {
            const float y = kRadius + (kHeight - 2 * kRadius) * static_cast<float>(i) / 4.0f;
            for (engine::Collider* c : engine::Physics::OverlapSphere(feet + Vector3::up() * y, kRadius, engine::Physics::AllLayers,
                                                                       engine::QueryTriggerInteraction::Ignore))
                if (c->gameObject()->tag == "Obstacle") return true;
        }
        return false;
    }

    // Bounds of every harmful collider as it stands now: most queries end here.
    void Measure() {
        probes_.clear();
        for (engine::Collider* c : obstacles_) {
            if (!c->gameObject()->activeInHierarchy()) continue;
            const engine::Transform& t = c->transform();
            const Vector3 sc = t.lossyScale();
            const float k = std::max({std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)});
            float r = 1e6f;
            if (auto* b = dynamic_cast<engine::BoxCollider*>(c))
                r = 0.5f * Vector3(b->size().x * sc.x, b->size().y * sc.y, b->size().z * sc.z).magnitude();
            else if (auto* s = dynamic_cast<engine::SphereCollider*>(c))
                r = s->radius() * k;
            else if (auto* cap = dynamic_cast<engine::CapsuleCollider*>(c))
                r = std::max(cap->height() * 0.5f, cap->radius()) * k;
            probes_.push_back({t.TransformPoint(c->center()), r});
        }
    }

    qo_stage& stage_;
    std::vector<engine::Collider*> obstacles_;
    std::vector<Probe> probes_;
};

struct Point {
    AI::qo_D_Point* point = nullptr;
    std::string name;
    float distance = 0;
    std::pair<float, float> stand{0, 0};  // where a bot may stand waiting here
    std::vector<int> lanes;
    std::map<int, float> zoneEnd;
    // Per lane, one runner per way of leaving: distance per frame after the start.
    std::map<int, std::vector<std::vector<float>>> path;
    std::vector<char> hit;                   // per start moment
    std::vector<float> times;                // the point's obstacle time at each start moment
    bool waitingUnsafe = false;
};

struct Report {
    bool failed = false;
    nlohmann::json suggestions = nlohmann::json::object();
};

std::string Lanes(const std::vector<int>& lanes) {
    if (lanes.size() == 3) return "lanes -1..1";
    return "lane " + std::to_string(lanes.front());
}

// How far past a window's edge a strong bot (AI power 90) goes when it plans a mistake, in
// obstacle time: a window this far inside the safe starts turns such a mistake into a near miss.
constexpr float kStrongMistakeReach = (1.0f - 0.9f) * 0.35f + 0.1f;

// The widest runs of safe start moments, by obstacle time, less the margin where an unsafe
// start lies just beyond; where the run is wide enough, less a strong bot's mistake reach too.
nlohmann::json Suggest(const std::vector<float>& times, const std::vector<char>& hit, float margin) {
    std::map<float, bool> safeAt;  // every start read at this time was safe
    for (std::size_t i = 0; i < times.size(); ++i) {
        auto [it, fresh] = safeAt.emplace(times[i], !hit[i]);
        if (!fresh) it->second = it->second && !hit[i];
    }
    nlohmann::json out = nlohmann::json::array();
    std::vector<std::pair<float, bool>> v(safeAt.begin(), safeAt.end());
    for (std::size_t i = 0; i < v.size();) {
        if (!v[i].second) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < v.size() && v[j + 1].second) ++j;
        const bool openBelow = i > 0, openAbove = j + 1 < v.size();
        const int edges = (openBelow ? 1 : 0) + (openAbove ? 1 : 0);
        float a = v[i].first, b = v[j].first;
        // The timing margin first, then as much of the mistake reach as leaves half the safe
        // run (at least twice the margin): a weak bot, which goes only near a window's middle,
        // must still find it within a few cycles.
        const float keep = std::max(2 * margin, 0.5f * (b - a));
        const float room = (b - a) - static_cast<float>(edges) * margin - keep;
        const float extra = edges ? std::clamp(room / static_cast<float>(edges), 0.0f, kStrongMistakeReach) : 0.0f;
        if (openBelow) a += margin + extra;
        if (openAbove) b -= margin + extra;
        if (b - a >= margin) out.push_back({std::round(a * 1000.0f) / 1000.0f, std::floor(b * 1000.0f) / 1000.0f});
        i = j + 1;
    }
    return out;
}

// The AI powers at which a planned mistake can happen at a point: some moment of the cycle
// lies in the mistake band for a bot standing there. Where none does, a bot that plans one
// waits two cycles and goes without it; that is allowed, but the author should know.
std::string MistakeReach(const AI::qo_D_Point& point, const std::vector<float>& times) {
    std::vector<std::pair<int, int>> ranges;
    for (int power = 1; power <= TLX_FirebaseController::MaxAiPower; ++power) {
        const bool possible = std::any_of(times.begin(), times.end(), [&](float t) { return point.IsMistakeMoment(t, 0.0f, power); });
        if (!possible) continue;
        if (!ranges.empty() && ranges.back().second == power - 1)
            ranges.back().second = power;
        else
            ranges.emplace_back(power, power);
    }
    if (ranges.empty()) return "never possible; a bot that plans one waits two cycles, then goes without it";
    std::string out = "possible at AI power ";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(ranges[i].first);
        if (ranges[i].second != ranges[i].first) out += "-" + std::to_string(ranges[i].second);
    }
    return out;
}

void CheckStage(const StageTemplate& t, Report& report) {
    engine::Time::Reset();
    engine::Scene scene;
    engine::Scene::SetCurrent(&scene);
    engine::GameObject* root = scene.Instantiate(t.prefab);
    const bool wholeFrames = HasFrameDrivenHazards(*root);
    if (wholeFrames) PrepareFrameDrivenHazards(scene);
    qo_stage* stage = root->GetComponent<qo_stage>();
    const std::string stem = std::filesystem::path(t.file).stem().string();
    if (!stage || !stage->splineComputer) {
        std::printf("%s: no stage or path\n", stem.c_str());
        report.failed = true;
        engine::Scene::SetCurrent(nullptr);
        return;
    }
    Vector3 position{}, direction{0, 0, 1};
    stage->SetPositionAndRotation(position, direction);
    scene.Frame(0);  // wakes and starts everything; the animation is ticked by hand below
    engine::Physics::SyncTransforms();

    // Swing and trampoline stages are proved by pressing the game's own racer.
    if (TraversalCheck::IsTraversalStage(*stage)) {
        if (TraversalCheck::Check(stem, scene, *root, *stage, report.suggestions)) report.failed = true;
        engine::Scene::SetCurrent(nullptr);
        return;
    }

    auto scripts = root->GetComponentsInChildren<ToolScripts::AnimationScript>(true);
    const float cycle = std::max(CycleSeconds(scripts), HazardCycleSeconds(*root));
    const float length = stage->StageLength();
    Stage sim(*root, *stage);
    const bool physical = HasPhysicalHazards(*root);

    std::vector<Point> points;
    for (auto* p : root->GetComponentsInChildren<AI::qo_D_Point>(true)) {
        Point pt;
        pt.point = p;
        pt.name = p->gameObject()->name;
        const Vector3 at = p->transform().position();
        const engine::SplineSample s = stage->splineComputer->Project(at);
        pt.distance = static_cast<float>(stage->splineComputer->CalculateLength(0, s.percent));
        const auto* box = p->GetComponent<engine::BoxCollider>();
        pt.stand = StandRange(*stage, pt.distance, box ? box->size().z * p->transform().lossyScale().z : 0.0f);
        if (box && box->size().x < 2.0f)
            pt.lanes = {static_cast<int>(std::lround(Vector3::Dot(at - s.position, s.right)))};
        else
            pt.lanes = {-1, 0, 1};
        points.push_back(pt);
    }
    for (auto& pt : points)
        for (int lane : pt.lanes) {
            float end = length;
            for (const auto& other : points)
                if (other.distance > pt.distance + 0.01f && std::count(other.lanes.begin(), other.lanes.end(), lane))
                    end = std::min(end, other.stand.second);
            pt.zoneEnd[lane] = end;
            for (const Leave& l : Leaves(pt.stand)) pt.path[lane].push_back(Trajectory(*stage, l.from, end, l.forward));
        }
    // A stage without points: runners from its start, in every lane.
    const bool free = points.empty();
    if (free) {
        Point pt;
        pt.name = "(no decision points) the whole stage";
        pt.lanes = {-1, 0, 1};
        for (int lane : pt.lanes) {
            pt.zoneEnd[lane] = length;
            pt.path[lane] = {Trajectory(*stage, 0, length, 0.0f), Trajectory(*stage, 0, length, 1.0f)};
        }
        points.push_back(pt);
    }

    const int warmup = static_cast<int>(std::ceil(cycle / kStep));
    const int starts = cycle > 0 ? static_cast<int>(std::ceil(2 * cycle / kStep)) : 1;
    std::size_t longest = 0;
    for (const auto& pt : points)
        for (const auto& [lane, runners] : pt.path)
            for (const auto& d : runners) longest = std::max(longest, d.size());
    for (auto& pt : points) {
        pt.hit.assign(static_cast<std::size_t>(starts), 0);
        pt.times.assign(static_cast<std::size_t>(starts), 0);
    }

    const int frames = warmup + starts + static_cast<int>(longest);
    for (int f = 0; f < frames; ++f) {
        if (f > 0) {
            // One whole frame serves both kinds of hazard that live outside the animations.
            if (wholeFrames || physical) scene.Frame(kStep);
            for (auto* s : scripts) s->Tick(kStep);
        }
        engine::Physics::SyncTransforms();
        sim.Measure();
        const int first = f - warmup;  // start index of a runner leaving now
        if (first >= 0 && first < starts)
            for (auto& pt : points)
                pt.times[static_cast<std::size_t>(first)] = pt.point ? pt.point->CurrentObstacleTime() : stage->GetCurrentAnimTime();
        for (auto& pt : points) {
            for (int lane : pt.lanes) {
                if (!free && first >= 0 && first < starts && !pt.waitingUnsafe &&
                    (sim.Hits(pt.stand.first, lane) || sim.Hits(pt.stand.second, lane)))
                    pt.waitingUnsafe = true;
                for (const std::vector<float>& d : pt.path[lane])
                    for (int k = 0; k < static_cast<int>(d.size()); ++k) {
                        const int s = first - k;
                        if (s < 0) break;
                        if (s >= starts) continue;
                        char& h = pt.hit[static_cast<std::size_t>(s)];
                        if (!h && (sim.Hits(d[static_cast<std::size_t>(k)], lane) || NoFooting(*stage, d[static_cast<std::size_t>(k)], lane)))
                            h = 1;
                    }
            }
        }
    }

    std::printf("%s \"%s\" (id %d): length %.2f, obstacle cycle %.2f s, %d start moments\n", stem.c_str(),
                root->name.c_str(), stage->stageId, length, cycle, starts);
    const float speed = scripts.empty() ? 1.0f : scripts.front()->speedFactor;
    for (auto& pt : points) {
        const int unsafe = static_cast<int>(std::count(pt.hit.begin(), pt.hit.end(), 1));
        if (free) {
            std::printf("  %s, %s: %d of %d starts unsafe\n", pt.name.c_str(), Lanes(pt.lanes).c_str(), unsafe, starts);
            if (unsafe) report.failed = true;
            continue;
        }
        std::printf("  %s (%s, %.2f to %.2f, standing %.2f to %.2f):", pt.name.c_str(), Lanes(pt.lanes).c_str(), pt.distance,
                    pt.zoneEnd[pt.lanes.front()], pt.stand.first, pt.stand.second);
        int outside = 0, outsideUnsafe = 0;
        std::vector<int> in(pt.point->properTimeIntervalToMove.size(), 0), inSafe(in.size(), 0);
        for (int s = 0; s < starts; ++s) {
            const float tau = pt.times[static_cast<std::size_t>(s)];
            const bool hit = pt.hit[static_cast<std::size_t>(s)];
            bool inside = false;
            for (std::size_t w = 0; w < in.size(); ++w) {
                const auto& win = pt.point->properTimeIntervalToMove[w];
                if (win.x <= tau && tau <= win.y) {
                    inside = true;
                    ++in[w];
                    if (!hit) ++inSafe[w];
                }
            }
            if (!inside) {
                ++outside;
                if (hit) ++outsideUnsafe;
            }
        }
        std::printf("\n");
        for (std::size_t w = 0; w < in.size(); ++w) {
            const auto& win = pt.point->properTimeIntervalToMove[w];
            const bool ok = in[w] > 0 && inSafe[w] == in[w];
            std::printf("    window [%.3f, %.3f]: %d of %d starts safe%s\n", win.x, win.y, inSafe[w], in[w],
                        in[w] == 0 ? "  FAIL: never reached" : ok ? "" : "  FAIL");
            if (!ok) report.failed = true;
        }
        std::printf("    outside the windows: %d of %d starts unsafe\n", outsideUnsafe, outside);
        std::printf("    waiting on the point: %s\n", pt.waitingUnsafe ? "UNSAFE  FAIL" : "safe");
        std::printf("    planned mistakes: %s\n", MistakeReach(*pt.point, pt.times).c_str());
        if (pt.waitingUnsafe) report.failed = true;
        report.suggestions[stem + "/" + pt.name] = Suggest(pt.times, pt.hit, kMarginSeconds * speed);
    }
    engine::Scene::SetCurrent(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = std::string(DD_ASSET_DIR) + "/stages", suggest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--suggest" && i + 1 < argc)
            suggest = argv[++i];
        else if (!a.empty() && a[0] != '-')
            dir = a;
        else {
            std::fputs("usage: dd_window_check [--suggest FILE] [DIR]\n", stderr);
            return 2;
        }
    }
    engine::Log::SetFilter(engine::LogLevel::Warning);
    int errors = 0;
    const int sink = engine::Log::AddSink([&errors](engine::LogLevel l, const std::string&) {
        if (l == engine::LogLevel::Error) ++errors;
    });
    Course::RegisterStageComponents();
    GamePlayManager::GlobalSpeedMultiplier = 1.0f;
    const StageLibrary lib = StageLibrary::LoadDirectory(dir);
    engine::Log::RemoveSink(sink);
    if (errors) {
        std::fprintf(stderr, "dd_window_check: %d template(s) of %s failed to load\n", errors, dir.c_str());
        return 2;
    }
    std::vector<const StageTemplate*> all;
    // Bots never race the bonus course: its hazards are there to thin the player's crowd, and it
    // has no decision points to prove.
    for (const StageTemplate* t : {&lib.startStage, &lib.finishStage})
        if (t->prefab) all.push_back(t);
    for (const auto* list : {&lib.stages, &lib.funStages})
        for (const auto& t : *list) all.push_back(&t);
    std::sort(all.begin(), all.end(), [](const StageTemplate* a, const StageTemplate* b) { return a->file < b->file; });
    if (all.empty()) {
        std::fprintf(stderr, "dd_window_check: no stage templates in %s\n", dir.c_str());
        return 2;
    }
    Report report;
    for (const StageTemplate* t : all) CheckStage(*t, report);
    if (!suggest.empty()) {
        std::ofstream out(suggest, std::ios::trunc);
        out << report.suggestions.dump(1) << '\n';
    }
    std::printf("%s\n", report.failed ? "FAILED: a start inside a window, or a waiting racer, is hit" : "all windows safe");
    return report.failed ? 1 : 0;
}
