/*
 * Plays a bonus round as a small state machine per crowd member, over slots that travel with this
 * object. A bonus level's start puts the members on the first gathering point and moves the finder
 * to the second, so free slots lie one leg ahead of the crowd. Outside calls set a member moving,
 * successful or fallen; Update walks it, notes its arrival and hops the finder on once nobody is
 * left waiting or moving. At the last point arrivals dance, and reported_ lets one result per
 * round through to the race controller.
 */
#include "game/race/PositionFinder.h"

#include <algorithm>

#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qocolliManager.h"
#include "game/traversal/qo_Anim_Manager.h"

using engine::Vector3;

namespace {
const bool kReset = engine::StaticResets::Register([] { PositionFinder::instance.reset(); });
}

void PositionFinder::Awake() {
    if (!instance) instance = this;
}

void PositionFinder::Start() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) {
        engine::Log::Error("PositionFinder: no race controller; the bonus crowd will not move");
        return;
    }
    engine::Ref<PositionFinder> self(this);
    levelToken_ = race->onLevelInitialized.Add([self](LevelRef level) {
        if (auto* f = self.get()) f->OnLevelInitialized(level);
    });
}

void PositionFinder::OnDestroy() {
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onLevelInitialized -= levelToken_;
    if (instance.get() == this) instance.reset();
}

void PositionFinder::FillPoints() {
    points.clear();
    engine::GameObject* container = bonusActors.get();
    if (!container) return;
    // Slots are kept in the finder's own space so they follow each hop. With no rotation or scale,
    // a member at z 12 around a finder at z 10 gives a slot at z 2, which becomes z 52 once the
    // finder stands at 50.
    const engine::Matrix4x4 toLocal = transform().worldToLocalMatrix();
    for (engine::Transform* child : container->transform().children())
        if (child->gameObject()->GetComponent<qocolliManager>())
            points.emplace_back(toLocal.MultiplyPoint3x4(child->position()));
}

void PositionFinder::FillPlayers() {
    players.clear();
    engine::GameObject* container = bonusActors.get();
    if (!container) return;
    for (engine::Transform* child : container->transform().children()) {
        auto* walker = child->gameObject()->GetComponent<qocolliManager>();
        if (!walker) continue;
        TLX_BonucActor a;
        a.player = child->gameObject();
        a.actorCollision = walker;
        a.actor = child->gameObject()->GetComponent<TLX_ActorControllerBase>();
        players.push_back(a);
    }
}

std::string PositionFinder::SetupProblem() const {
    if (!bonusActors) return "the crowd has no container";
    if (players.empty()) return "the crowd container has no members";
    // Update skips a member without a racer, so once sent to a slot it would never arrive, and the
    // round would wait on it.
    for (const auto& p : players)
        if (!p.actor) return "crowd member '" + (p.player ? p.player->name : std::string("?")) + "' has no racer";
    if (points.size() < players.size())
        return "the formation has " + std::to_string(points.size()) + " slots for " + std::to_string(players.size()) + " members";
    return "";
}

std::vector<Vector3> PositionFinder::GatheringPoints(const std::vector<engine::Ref<qo_stage>>& stages) {
    std::vector<Vector3> out;
    for (const auto& ref : stages) {
        const qo_stage* stage = ref.get();
        // The start stage's markers are its start grid, not places for the crowd to gather.
        if (!stage || stage->stageId == 0) continue;
        for (const auto& marker : stage->GetPositionFinders())
            if (marker) out.push_back(marker->transform().position());
    }
    return out;
}

int PositionFinder::CountIn(ActorState a, ActorState b) const {
    return static_cast<int>(std::count_if(players.begin(), players.end(),
                                          [a, b](const TLX_BonucActor& p) { return p.playerState == a || p.playerState == b; }));
}

// The pointer leads into players and is good only until that list is refilled.
TLX_BonucActor* PositionFinder::Find(const engine::GameObject* member) {
    for (auto& p : players)
        if (member && p.player.get() == member) return &p;
    return nullptr;
}

void PositionFinder::OnLevelInitialized(const LevelRef& level) {
    active_ = false;
    // Stopped waits from the last round never reach their final lines, so waitingFinish is cleared
    // by hand; a leftover CompleteAfterWalkers could end the new round early.
    StopAllCoroutines();
    waitingFinish = false;
    if (!level || level->levelType != LevelType::BonusLevel) return;
    const LevelManager* builder = LevelManager::Instance.get();
    spawnPoints = builder ? GatheringPoints(builder->_stages) : std::vector<Vector3>{};
    if (spawnPoints.size() < 2) {
        // The race controller checks the templates first; a course built without them lands here.
        engine::Log::Error("PositionFinder: the bonus course has " + std::to_string(spawnPoints.size()) +
                           " gathering points (needs 2 or more); the crowd stays put");
        return;
    }
    active_ = true;
    reported_ = false;
    forward = 0;
    isPressing = false;
    SetStartPositions();
}

void PositionFinder::SetStartPositions() {
    currentSpawnIndex = 0;
    cameraIndex = 0;
    levelComplated = false;
    if (!spawnPoints.empty()) SetFinderPosition(spawnPoints.front());
    for (auto& slot : points) slot.state = qopoint::PointState::empty;
    for (auto& p : players) {
        p.playerState = ActorState::waiting;
        if (TLX_ActorControllerBase* a = p.actor.get())
            if (qo_Anim_Manager* m = a->animController()) m->ResetAnim();
        if (qocolliManager* w = p.actorCollision.get()) w->forward = 0;
    }
    const std::size_t n = std::min(points.size(), players.size());
    for (std::size_t i = 0; i < n; ++i) {
        engine::GameObject* member = players[i].player.get();
        // Taken before the null check, so a missing member still uses up its slot and the others
        // keep their places.
        const Vector3 at = TakeEmptyPointWorld();
        if (!member) continue;
        member->transform().SetPosition(at);
        member->transform().SetRotation(engine::Quaternion::identity());
    }
    // Empties the slots just handed out and moves ahead, so the first member to succeed gets a
    // slot at the second point.
    GoNextSpawnPosition();
}

Vector3 PositionFinder::TakeEmptyPointWorld() {
    for (auto& slot : points)
        if (slot.state == qopoint::PointState::empty) {
            slot.state = qopoint::PointState::full;
            return transform().TransformPoint(slot.position);
        }
    engine::Log::Log("not empty pointt");
    return transform().TransformPoint(Vector3::zero());
}

void PositionFinder::GoNextSpawnPosition() {
    if (levelComplated) return;
    // Past the last point there is nowhere to hop (a round that keeps checking after its end).
    if (currentSpawnIndex + 1 >= static_cast<int>(spawnPoints.size())) return;
    // Members still walking are not disturbed: each saved its target as a world position when it
    // took the slot.
    for (auto& slot : points) slot.state = qopoint::PointState::empty;
    ++currentSpawnIndex;
    ++cameraIndex;
    SetFinderPosition(spawnPoints[static_cast<std::size_t>(currentSpawnIndex)]);
    if (currentSpawnIndex + 1 == static_cast<int>(spawnPoints.size())) StartCoroutine(CompleteAfterWalkers());
}

engine::Routine PositionFinder::CompleteAfterWalkers() {
    // levelComplated makes each arrival a dance, so it stays false until walkers bound for the
    // previous point are in. Were it set sooner, they would dance one point short of the end.
    co_await engine::WaitUntil([this] { return !anyWalking(); });
    co_await engine::WaitEndOfFrame{};
    levelComplated = true;
}

engine::Routine PositionFinder::WaitForWalkers() {
    // Holds off another hop in Update: the arrived members keep satisfying its count until they
    // are put back to waiting, ready for the next push.
    waitingFinish = true;
    co_await engine::WaitUntil([this] { return !anyWalking(); });
    for (auto& p : players)
        if (p.playerState == ActorState::finished) p.playerState = ActorState::waiting;
    waitingFinish = false;
}

void PositionFinder::OnTouchMoved() {
    isPressing = true;
    // The ramp goes by calls, not by time: at 0.04 a call it takes about 25 calls to reach the
    // full push of 2 units a second. Only waiting members are pushed; the other states have their
    // own movement or none.
    forward = std::min(1.0f, forward + runAnimSmoothness);
    if (!active_) return;
    const Vector3 step = Vector3(0, 0, 1) * (kPushSpeed * forward * engine::Time::deltaTime());
    for (auto& p : players)
        if (p.playerState == ActorState::waiting)
            if (engine::GameObject* member = p.player.get()) member->transform().SetPosition(member->transform().position() + step);
}

void PositionFinder::Update() {
    if (!isPressing) forward = std::max(0.0f, forward - runAnimSmoothness);
    if (!active_) return;
    const float dt = engine::Time::deltaTime();
    for (auto& p : players) {
        TLX_ActorControllerBase* racer = p.actor.get();
        qo_Anim_Manager* anim = racer ? racer->animController() : nullptr;
        engine::GameObject* member = p.player.get();
        if (!member || !anim) continue;
        switch (p.playerState) {
            case ActorState::moving: {
                const float f = std::clamp(anim->GetForward() + runAnimSmoothness, 0.0f, 1.0f);
                anim->UpdateForward(f);
                member->transform().SetPosition(member->transform().position() + Vector3(0, 0, 1) * (kPushSpeed * f * dt));
                break;
            }
            case ActorState::success: {
                if (qocolliManager* w = p.actorCollision.get()) w->MoveToTarget(p.targetPosition);
                if (Vector3::Distance(member->transform().position(), p.targetPosition) < kArriveDistance) {
                    // A slot of the last point is the dance floor, however early the member gets there:
                    // no trigger lies beyond it to send it on again.
                    const bool floor = p.targetSpawnIndex == static_cast<int>(spawnPoints.size()) - 1;
                    if (levelComplated || floor) {
                        p.playerState = ActorState::dancing;
                        anim->StartDance(engine::Random::Range(0, kDanceCount));
                    } else {
                        // Rests here until WaitForWalkers turns it back to waiting for the next
                        // leg.
                        p.playerState = ActorState::finished;
                    }
                }
                break;
            }
            case ActorState::finished:
                anim->UpdateForward(std::max(0.0f, anim->GetForward() - runAnimSmoothness));
                break;
            default:
                break;
        }
    }
    // Walking goes on above after the report, so members counted while still on their way reach
    // their slots and dance.
    if (reported_) return;
    // Everyone left dances on the floor while the finder still waited for walkers: that is the end.
    if (atLastPoint() && CountIn(ActorState::waiting, ActorState::moving) == 0 && !anyWalking() &&
        CountIn(ActorState::dancing) > 0) {
        BonusLevelComplated();
        return;
    }
    // Died and dancing members are out of play; the rest must all have succeeded or arrived. Ten
    // members with two died, three walking and five finished give 10 - 2 == 8, so the finder hops
    // while the three still walk.
    const int n = static_cast<int>(players.size());
    const int d = CountIn(ActorState::died, ActorState::dancing);
    const int s = CountIn(ActorState::success, ActorState::finished);
    // Nobody left in play is a finished round, not a reason to hop on.
    if (n - d == s && s > 0 && !levelComplated && !waitingFinish) {
        StartCoroutine(WaitForWalkers());
        GoNextSpawnPosition();
    }
}

void PositionFinder::SetMovingPlayer(const engine::GameObject* member) {
    TLX_BonucActor* p = Find(member);
    // A fallen member stays fallen until SetStartPositions, whatever trigger it still touches.
    if (!p || p->playerState == ActorState::moving || p->playerState == ActorState::died) return;
    p->playerState = ActorState::moving;
}

void PositionFinder::SetSuccesPlayer(const engine::GameObject* member) {
    TLX_BonucActor* p = Find(member);
    // A repeated trigger must not take a second slot while the member is still walking to its
    // first.
    if (!p || p->playerState == ActorState::success || p->playerState == ActorState::died) return;
    p->playerState = ActorState::success;
    p->targetPosition = TakeEmptyPointWorld();
    // Kept because the finder may hop on before the member arrives, and Update must know which
    // point this slot belonged to.
    p->targetSpawnIndex = currentSpawnIndex;
    // Once levelComplated is set, the last member to succeed ends the round at once; its walk is
    // not waited for.
    if (levelComplated && CountIn(ActorState::waiting, ActorState::moving) == 0) BonusLevelComplated();
}

void PositionFinder::SetDiePlayer(const qo_Anim_Manager* controller) {
    TLX_BonucActor* hit = nullptr;
    for (auto& p : players)
        if (controller && p.actor && p.actor->animController() == controller) hit = &p;
    if (!hit) {
        engine::Log::Warning("Set Die Player is Null!!!");
        return;
    }
    hit->playerState = ActorState::died;
    if (!active_ || reported_) return;
    // All fallen reports 0. Otherwise a fall can end the round too, when it removes the last
    // member still waiting or moving.
    if (CountIn(ActorState::died) == static_cast<int>(players.size())) {
        reported_ = true;
        if (GamePlayManager* race = GamePlayManager::Instance.get()) race->BonusLevelCompleted(0);
    } else if (CountIn(ActorState::waiting, ActorState::moving) == 0 && levelComplated) {
        BonusLevelComplated();
    }
}

void PositionFinder::BonusLevelComplated() {
    if (reported_) return;
    reported_ = true;
    ++cameraIndex;
    // Members still walking to a slot count as through: six dancing, two walking and two fallen
    // report 8.
    if (GamePlayManager* race = GamePlayManager::Instance.get())
        race->BonusLevelCompleted(CountIn(ActorState::dancing, ActorState::success));
}
