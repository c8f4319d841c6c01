/*
 * Runs one stage of a course: it places the stage at the end of the one before, moves racers along
 * its path and answers questions about distance, speed and animation. Awake measures the path's
 * control points, which SegmentOfDistance later uses to turn a distance into a segment and so into
 * a move type and speed factor. EvaluateMovementVector is the per-frame step: it advances the
 * racer's CurrentDistanceInStage and reports completion at the end. Start ties falling roads to
 * the racers they take down.
 */
#include "game/course/qo_stage.h"

#include <cmath>
#include <limits>

#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/qo_D_Point.h"
#include "game/course/ObstacleTransparencyCheckPoint.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/TLX_FallingRoadScript.h"
#include "game/traversal/TLX_LevelEndParticleScript.h"

using engine::Quaternion;
using engine::Vector3;

namespace {
// The turn about up from world forward to dir; 0 for a vector too short to have a direction.
float YawFromForward(const Vector3& dir) {
    if (dir.sqrMagnitude() < 1e-30f) return 0;
    return Vector3::SignedAngle(Vector3::forward(), dir, Vector3::up());
}

Vector3 TurnAboutUp(const Vector3& v, float angle) { return Quaternion::AngleAxis(angle, Vector3::up()) * v; }
}  // namespace

// The vector runs from start to finish with its full length, not normalized; it is zero while
// either end is unset.
Vector3 qo_data::GetZiplineDirection() const {
    if (!startPosition || !finishPosition) return {};
    return finishPosition->transform().position() - startPosition->transform().position();
}

void qo_stage::Awake() {
    _splinePointsDistance.clear();
    if (engine::SplineComputer* spline = splineComputer.get()) {
        for (const auto& p : spline->GetPoints()) {
            // Each point is projected back onto the curve to get its percent, and the length up to
            // there is kept. The list holds distances from the start of the path, one per control
            // point, and SegmentOfDistance depends on that order.
            const engine::SplineSample s = spline->Project(p.position);
            _splinePointsDistance.push_back(static_cast<float>(spline->CalculateLength(0, s.percent)));
        }
    }
    // A stage camera is switched off and its reference dropped; a stage without one has its
    // cameraData put back to the defaults.
    if (engine::GameObject* cam = stageCamera.get()) {
        cam->SetActive(false);
        stageCamera.reset();
    } else {
        cameraData = TLX_CameraData{};
    }
    _obstacleAnimScript = gameObject()->GetComponentInChildren<ToolScripts::AnimationScript>(true);
    _transparencyCheckPoints.clear();
    for (auto* point : gameObject()->GetComponentsInChildren<ObstacleTransparencyCheckPoint>(true))
        _transparencyCheckPoints.emplace_back(point);
}

void qo_stage::Start() {
    engine::GameObject* parts = meshParent.get();
    for (auto* road : gameObject()->GetComponentsInChildren<TLX_FallingRoadScript>(true)) {
        bool under = false;
        // Climbs from the road to the top of the hierarchy looking for meshParent. With no
        // meshParent the loop ends at once, so the road counts as not under it.
        for (const engine::Transform* t = &road->transform(); t && parts; t = t->parent())
            if (t == &parts->transform()) under = true;
        if (!under) {
            engine::Log::Warning("qo_stage " + std::to_string(stageId) + " '" + gameObject()->name + "': falling road '" +
                                 road->gameObject()->name + "' is not under meshParent; no racer falls with it");
            continue;
        }
        engine::Ref<qo_stage> self(this);
        engine::Ref<TLX_FallingRoadScript> roadRef(road);
        road->onStageFallen.Add([self, roadRef](engine::GameObject* part, TLX_ActorControllerBase* racer) {
            if (qo_stage* stage = self.get()) stage->OnRoadPartFallen(roadRef.get(), part, racer);
        });
    }
}

// Racers on another stage are ignored, since their distance is measured along a different path.
void qo_stage::OnRoadPartFallen(TLX_FallingRoadScript* road, engine::GameObject* part, TLX_ActorControllerBase* racer) {
    if (!road || !part || !racer || racer->CurrentStage() != this) return;
    // The part's local z is compared with the racer's distance, with half a unit to spare. For a
    // part at z 6 a racer at 6.4 goes down, while one at 6.6 is already past it and runs on.
    if (!(racer->CurrentDistanceInStage < part->transform().localPosition().z + 0.5f)) return;
    // Every later part drops ahead of the racer too: one fail and one reset per fall. Further
    // fails would stack (the player's revive offer takes a fail without going down), and a
    // second reset would put the road back under the racer's next run.
    if (road->_tookRacerDown) return;
    road->_tookRacerDown = true;
    racer->Fail(Vector3::down() * 0.01f);
    const GamePlayManager* race = GamePlayManager::Instance.get();
    const float delay = race ? race->actorRespawnTime : 1.0f;
    // The reset runs after the respawn delay, when the road may no longer exist, so it holds a Ref
    // and checks it. Without a scheduler the road is reset at once.
    engine::Ref<TLX_FallingRoadScript> roadRef(road);
    auto reset = [roadRef] {
        if (TLX_FallingRoadScript* r = roadRef.get()) r->ResetRoad();
    };
    if (TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get())
        scheduler->WaitForSeconds(delay, reset);
    else
        reset();
}

void qo_stage::MakeObstaclesVisible() {
    for (const auto& point : _transparencyCheckPoints)
        if (point) point->MakeObstacleTransparent(false);
}

// Measured on first use and then kept, with 0 meaning not measured yet. SetPositionAndRotation and
// SetSplineYPositionOffset move all points alike, so the kept length stays true after them; a
// change of the path's shape would not be picked up.
float qo_stage::StageLength() {
    if (engine::Mathf::Approximately(_stageLength, 0) && splineComputer)
        _stageLength = static_cast<float>(splineComputer->CalculateLength(0, 1));
    return _stageLength;
}

// Both arguments are read and written: they come in as the place and heading where this stage
// begins and go out as those of its path's end, ready for the next stage. A path without points
// leaves them as they were. Everything is turned from its present state, so a second call adds to
// the first.
void qo_stage::SetPositionAndRotation(Vector3& currentPosition, Vector3& currentDirection) {
    const float angle = YawFromForward(currentDirection);
    const Quaternion turn = Quaternion::AngleAxis(angle, Vector3::up());
    Rotation = turn;

    std::vector<engine::SplinePoint> placed;
    if (engine::SplineComputer* spline = splineComputer.get()) {
        for (const auto& p : spline->GetPoints()) {
            engine::SplinePoint np;
            // The point is taken as an offset from the stage's start: turned first, then shifted.
            // With position (10,0,0) and direction (1,0,0), a point 24 units along world forward
            // lands at (34,0,0).
            np.position = turn * p.position + currentPosition;
            placed.push_back(np);
        }
    }
    transform().SetPosition(currentPosition);

    // The stage's own transform is moved but not turned, so each piece below it has to be turned
    // by itself. The obstacle's local rotation is replaced by the turn.
    if (engine::GameObject* o = obstacle.get()) {
        o->transform().SetLocalPosition(TurnAboutUp(o->transform().localPosition(), angle));
        o->transform().SetLocalRotation(turn);
    }
    // Unlike the obstacle, these children keep their own rotation and have the angle added to it.
    auto turnChild = [angle](engine::Transform& t) {
        t.SetLocalPosition(TurnAboutUp(t.localPosition(), angle));
        t.SetLocalEulerAngles(t.localEulerAngles() + Vector3(0, angle, 0));
    };
    for (auto* point : gameObject()->GetComponentsInChildren<AI::qo_D_Point>(true)) turnChild(point->transform());
    for (auto* point : gameObject()->GetComponentsInChildren<ObstacleTransparencyCheckPoint>(true))
        turnChild(point->transform());
    for (auto* effect : gameObject()->GetComponentsInChildren<TLX_LevelEndParticleScript>(true))
        if (effect->particleObject) turnChild(effect->particleObject->transform());
    if ((useCustomMesh || createSeparateMeshes) && meshParent) meshParent->transform().SetLocalRotation(turn);

    if (!placed.empty()) {
        currentPosition = placed.back().position;
        if (placed.size() >= 2) {
            // The heading out is that of the last two control points; if they coincide it is zero,
            // which YawFromForward reads as no turn. This must be read before the points are moved
            // into the spline.
            const Vector3 d = placed.back().position - placed[placed.size() - 2].position;
            currentDirection = d.magnitude() <= 1e-5f ? Vector3::zero() : d.normalized();
        } else {
            currentDirection = Vector3::zero();
        }
        splineComputer->SetPoints(std::move(placed));
    }
    movementDirection = TurnAboutUp(movementDirection, angle);
}

// The search starts at 0, so the answer is never above it: points at heights 2 and 5 give 0,
// points at -3 and 5 give -3.
float qo_stage::GetMinYPosition() const {
    float lowest = 0;
    if (const engine::SplineComputer* spline = splineComputer.get())
        for (const auto& p : spline->GetPoints()) lowest = std::min(lowest, p.position.y);
    return lowest;
}

void qo_stage::SetSplineYPositionOffset(float value) {
    engine::SplineComputer* spline = splineComputer.get();
    if (!spline) return;
    std::vector<engine::SplinePoint> raised = spline->GetPoints();
    for (auto& p : raised) p.position.y += value;
    spline->SetPoints(std::move(raised));
}

// A point's exact distance belongs to the segment that ends there. With distances 0, 10 and 24, a
// distance of 10 gives segment 0 and 10.5 gives 1. Past the last point, or with fewer than two
// points, the answer is 0.
int qo_stage::SegmentOfDistance(float distance) const {
    for (std::size_t i = 0; i + 1 < _splinePointsDistance.size(); ++i)
        if (distance <= _splinePointsDistance[i + 1]) return static_cast<int>(i);
    return 0;
}

// Ranges include their start and leave out their end: {1, 3} covers segments 1 and 2. The first
// entry that fits wins; if none does, a default entry reaching to this segment is returned.
MovementAnimationData qo_stage::GetAnimationDataForDistance(float distance) const {
    const int segment = SegmentOfDistance(distance);
    for (const auto& entry : animationTypeData)
        if (entry.animationRange.x <= segment && segment < entry.animationRange.y) return entry;
    MovementAnimationData fallback;
    fallback.animationRange = {0, segment + 1};
    return fallback;
}

float qo_stage::CalculateSpeedForActor(const TLX_ActorControllerBase* actor) const {
    if (!actor) return 0;
    return actor->actorSpeed * GamePlayManager::GlobalSpeedMultiplier *
           GetAnimationDataForDistance(actor->CurrentDistanceInStage).speedFactor * actor->GetAnimForward();
}

engine::SplineSample qo_stage::GetSplineResultForDistance(float distance) const {
    const engine::SplineComputer* spline = splineComputer.get();
    if (!spline) return {};
    return spline->Evaluate(spline->Travel(0, distance));
}

// Uses the kept pose when it holds for this spline and distance, and evaluates the path otherwise.
Vector3 qo_stage::PositionAt(float distance, const StagePathPoint& kept) const {
    const engine::SplineComputer* spline = splineComputer.get();
    if (!spline) return {};
    if (kept.Holds(*spline, distance)) return kept.pose.position;
    return spline->EvaluatePosition(spline->Travel(0, distance));
}

engine::SplinePose qo_stage::PoseAt(float distance, const StagePathPoint& kept) const {
    const engine::SplineComputer* spline = splineComputer.get();
    if (!spline) return {};
    if (kept.Holds(*spline, distance)) return kept.pose;
    return spline->EvaluatePose(spline->Travel(0, distance));
}

MovementData qo_stage::EvaluateMovementVector(TLX_ActorControllerBase* actor) {
    MovementData result;
    if (!actor) return result;
    const float dt = engine::Time::deltaTime();
    const float speed = CalculateSpeedForActor(actor);
    const float length = StageLength();
    const float oldDistance = actor->CurrentDistanceInStage;
    // The clamp keeps the racer on this stage. On a length of 24, a step of 0.12 from 23.95 ends
    // at exactly 24, and what is left of the step is dropped.
    const float newDistance = engine::Mathf::Clamp(oldDistance + dt * speed, 0.0f, length);
    actor->CurrentDistanceInStage = newDistance;
    result.moveType = GetAnimationDataForDistance(newDistance).moveType;

    if (autoGenerateDirection) {
        // Where the racer stood is where its last move left it: read back, not evaluated again.
        StagePathPoint& kept = actor->lastPathPoint;
        // Read the old position before `kept` is overwritten below; it refers to the racer's own
        // record.
        const Vector3 a = PositionAt(oldDistance, kept);
        const engine::SplinePose b = PoseAt(newDistance, kept);
        const engine::SplineComputer* spline = splineComputer.get();
        // An empty path answers with its object's place, which may move: not kept.
        if (spline && spline->pointCount() > 0) kept = {spline->version(), newDistance, b};
        if (actor->IsRunReady()) {
            // Looks forty frames of movement ahead for the turn: at 6 units a second and 0.02 s a
            // frame that is 4.8 units, clamped to the end of the stage.
            const float ahead = engine::Mathf::Clamp(newDistance + dt * speed * 40.0f, 0.0f, length);
            actor->SetTurn(PositionAt(ahead, kept));
        }
        result.MoveDistance = b.position - a;
        // On a linear path the direction is that of the whole segment, taken from its two end
        // points.
        if (spline && spline->type() == engine::SplineType::Linear) {
            const int seg = SegmentOfDistance(newDistance);
            const auto& pts = spline->GetPoints();
            if (static_cast<std::size_t>(seg + 1) < pts.size()) {
                const Vector3 d = pts[static_cast<std::size_t>(seg + 1)].position - pts[static_cast<std::size_t>(seg)].position;
                result.MoveDirection = d.magnitude() <= 1e-5f ? Vector3::zero() : d.normalized();
            }
        } else {
            result.MoveDirection = b.forward;
        }
    } else {
        // Without a path to follow the racer moves in a straight line, by the normalized direction
        // times the distance gained. MoveDirection keeps the length movementDirection was given.
        const Vector3 d = movementDirection.magnitude() <= 1e-5f ? Vector3::zero() : movementDirection.normalized();
        result.MoveDistance = d * newDistance - d * oldDistance;
        result.MoveDirection = movementDirection;
    }

    // No positive float is smaller than denorm_min, so this holds just when the clamp has brought
    // the racer to the end. A stage of length 0 completes on its first step.
    if (length - newDistance < std::numeric_limits<float>::denorm_min()) {
        actor->StageCompleted();
        if (actor->IsPlayer) ObstacleTransparencyCheckPoint::MakeAllObstaclesVisible(scene());
    }
    return result;
}

// Puts the racer's distance back in step with where it stands, by projecting its position onto the
// path; the projected point is returned.
Vector3 qo_stage::ReCalculateCurrentPosition(TLX_ActorControllerBase* actor) {
    const engine::SplineComputer* spline = splineComputer.get();
    if (!actor || !spline) return {};
    const engine::SplineSample s = spline->Project(actor->transform().position());
    actor->CurrentDistanceInStage = static_cast<float>(spline->CalculateLength(0, s.percent));
    return s.position;
}

float qo_stage::GetAnimCycleSeconds() const {
    const ToolScripts::AnimationScript* script = _obstacleAnimScript.get();
    return script ? script->CycleSeconds() : 0.0f;
}

// -2 is the answer when the stage has no animation script.
float qo_stage::GetCurrentAnimTime() const {
    if (const ToolScripts::AnimationScript* script = _obstacleAnimScript.get()) return script->GetCurrentAnimTime(0);
    return -2.0f;
}
