/*
 * Each Step lifts a finger still down, then looks for an ended level, then decides whether the
 * next pin may be tapped. Won, Lost and Stuck are final: later calls return them unchanged, and
 * Stuck leaves its reason in problem_. HandleOnScreen and Settled are static, so other code can
 * ask the same questions of a manager without a pilot.
 */
#include "game/puzzle/PuzzlePilot.h"

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/puzzle/PuzzleActors.h"
#include "game/puzzle/PuzzleWorld.h"

namespace Puzzle {

namespace {
constexpr float kMinWait = 0.35f;   // after a pin is gone, before the next tap
constexpr float kMaxWait = 5.0f;    // the world may still move: the next tap goes anyway
// Counted in a row, since a body can be slow for a single frame at the top of a bounce.
constexpr int kStillFramesNeeded = 8;

// Searches direct children of the level only. A pin queued for destruction counts as gone.
engine::GameObject* FindPin(const PinPullManager& manager, const std::string& id) {
    engine::GameObject* level = manager.CurrentLevel.get();
    if (!level) return nullptr;
    const std::string name = "Pin " + id;
    for (int i = 0; i < level->transform().childCount(); ++i) {
        engine::GameObject* go = level->transform().GetChild(i)->gameObject();
        if (go->name == name && go->tag == "Pin" && !go->destroyQueued()) return go;
    }
    return nullptr;
}
}  // namespace

PuzzlePilot::PuzzlePilot(PinPullManager& manager, std::vector<std::string> order)
    : manager_(&manager), order_(std::move(order)), start_(engine::Time::time()) {}

bool PuzzlePilot::HandleOnScreen(const PinPullManager& manager, const std::string& pinId, engine::Vector2& screen) {
    engine::GameObject* pin = FindPin(manager, pinId);
    const engine::Camera* cam = manager.puzzleCamera.get();
    // The tap aims at the pin's second child, so a pin with fewer than two children cannot be
    // tapped.
    if (!pin || !cam || pin->transform().childCount() < 2) return false;
    const engine::Vector3 p = pin->transform().GetChild(1)->position();
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const engine::Vector3 s = cam->WorldToScreenPoint(p, w, h);
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > static_cast<float>(w) || s.y > static_cast<float>(h)) return false;
    screen = {s.x, s.y};
    return true;
}

bool PuzzlePilot::Settled(const PinPullManager& manager) {
    engine::GameObject* level = manager.CurrentLevel.get();
    if (!level) return true;
    for (engine::Rigidbody* body : level->GetComponentsInChildren<engine::Rigidbody>())
        if (!body->isKinematic() && body->velocity().magnitude() > 0.08f) return false;
    // An arrow with done set counts as moving until it is within 0.01 of TargetPos.
    for (ArrowController* arrow : level->GetComponentsInChildren<ArrowController>())
        if (arrow->done && (arrow->transform().position() - arrow->TargetPos).magnitude() > 0.01f) return false;
    if (!level->GetComponentsInChildren<CannonBallFlight>().empty()) return false;
    if (!level->GetComponentsInChildren<PinPull>().empty()) return false;
    for (AnimalEnemyController* animal : level->GetComponentsInChildren<AnimalEnemyController>())
        if (animal->Death) return false;  // shrinking away
    return true;
}

PuzzlePilot::State PuzzlePilot::Step() {
    if (state_ != State::Playing) return state_;
    PinPullManager* m = manager_.get();
    // Press and release fall in different Steps, so the finger stays down in between. Releasing
    // before the other checks means no result can end the run with the pointer held.
    if (fingerDown_) {
        engine::Input::SimulatePointer(false, at_.x, at_.y);
        fingerDown_ = false;
        return state_;
    }
    if (!m) {
        state_ = State::Stuck;
        problem_ = "the puzzle manager is gone";
        return state_;
    }
    // Read before the level check, so a level that closes after a win still reports Won.
    if (m->result() == PinPullManager::Result::Won) return state_ = State::Won;
    if (m->result() == PinPullManager::Result::Lost) return state_ = State::Lost;
    if (!m->CurrentLevel || !m->isActiveAndEnabled()) {
        state_ = State::Stuck;
        problem_ = "the level closed without a result";
        return state_;
    }
    const float now = engine::Time::time();
    if (now - start_ > kTimeLimit) {
        state_ = State::Stuck;
        problem_ = "no result after " + std::to_string(static_cast<int>(kTimeLimit)) + " s (" + std::to_string(next_) + " of " +
                   std::to_string(order_.size()) + " pins pulled)";
        return state_;
    }
    if (next_ >= static_cast<int>(order_.size())) return state_;
    // A player looks at the level before the first tap.
    if (next_ == 0 && now - start_ < kLookSeconds) return state_;
    // Wait for the last pin to go and the world to come to rest.
    if (engine::GameObject* pin = pulling_.get()) {
        // The tap gets 0.3 s to put a PinPull on the pin; after that the pilot waits for the pin
        // object to go.
        if (!pin->GetComponent<PinPull>() && now - tappedAt_ > 0.3f) {
            state_ = State::Stuck;
            problem_ = "the tap on " + pin->name + " did not pull it";
        }
        return state_;
    }
    if (next_ > 0) {
        // A pin gone at 10.0 s allows no tap before 10.35. From then on eight still frames are
        // enough, and at 15.0 the tap goes even if things move. One moving frame sets the count
        // back to 0.
        if (waitSince_ < 0) waitSince_ = now;
        stillFrames_ = Settled(*m) ? stillFrames_ + 1 : 0;
        const float waited = now - waitSince_;
        if (waited < kMinWait || (stillFrames_ < kStillFramesNeeded && waited < kMaxWait)) return state_;
    }
    const std::string& id = order_[static_cast<std::size_t>(next_)];
    if (!HandleOnScreen(*m, id, at_)) {
        state_ = State::Stuck;
        problem_ = "pin '" + id + "' is not on the screen to be tapped";
        return state_;
    }
    engine::Input::SimulatePointer(true, at_.x, at_.y);
    fingerDown_ = true;
    pulling_ = engine::Ref<engine::GameObject>(FindPin(*m, id));
    // Moves on at the press, so tapsDone() counts this tap while the pin is still going.
    ++next_;
    tappedAt_ = now;
    waitSince_ = -1;
    stillFrames_ = 0;
    return state_;
}

}  // namespace Puzzle
