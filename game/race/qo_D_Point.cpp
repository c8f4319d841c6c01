/*
 * Decides whether a bot at this point may go on, by comparing the obstacle's current animation
 * time with a list of time windows. CurrentObstacleTime supplies the time, Window takes the
 * nearest window and shifts it for the bot's speed, and the two IsCurrentTimeProper overloads turn
 * the distance from its middle into a yes or no. IsMistakeMoment applies the mistake band to a
 * time given by the caller, without the random gate. With no usable window both overloads answer
 * yes.
 */
#include "game/race/qo_D_Point.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "game/course/qo_stage.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/CircularSaw.h"

namespace AI {

void qo_D_Point::Awake() {
    _stage = gameObject()->GetComponentInParent<qo_stage>();
    if (auto* box = GetComponent<engine::BoxCollider>()) Length = box->size().z;
}

float qo_D_Point::CurrentObstacleTime() const {
    if (const engine::GameObject* o = timedObstacle.get()) {
        if (const auto* script = o->GetComponent<ToolScripts::AnimationScript>()) return script->GetCurrentAnimTime(0);
        if (const auto* saw = o->GetComponent<CircularSaw>()) return saw->GetPatrolTime();
    }
    const qo_stage* stage = _stage.get();
    return stage ? stage->GetCurrentAnimTime() : -2.0f;
}

float qo_D_Point::MistakeWaitLimit() const {
    const qo_stage* stage = _stage.get();
    // A 4 s cycle gives a wait of 8 s; a missing stage or a cycle of 0 gives 2 * 1.5 = 3 s.
    const float cycle = stage ? stage->GetAnimCycleSeconds() : 0.0f;
    // A run that plays once has no cycle to wait for.
    return 2.0f * (std::isfinite(cycle) ? std::max(cycle, kShortestCycleSeconds) : kShortestCycleSeconds);
}

int qo_D_Point::GetClosestTimeIntervalIndex(float t) const {
    for (std::size_t i = 0; i < properTimeIntervalToMove.size(); ++i) {
        const auto& w = properTimeIntervalToMove[i];
        if (w.x <= t && t <= w.y) return static_cast<int>(i);
    }
    // Outside the windows the nearer edge counts, and on a tie the earlier window stays because
    // the test is strict.
    int best = -1;
    float bestDistance = 10000.0f;
    for (std::size_t i = 0; i < properTimeIntervalToMove.size(); ++i) {
        const auto& w = properTimeIntervalToMove[i];
        const float d = std::min(std::fabs(t - w.x), std::fabs(t - w.y));
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool qo_D_Point::Window(float t, float s, float& half, float& off) const {
    const int index = GetClosestTimeIntervalIndex(t);
    if (index < 0) {
        if (!warnedNoWindow_) engine::Log::Warning("qo_D_Point " + gameObject()->name + ": no window to go in; going on");
        warnedNoWindow_ = true;
        half = 1;
        off = 0;
        return false;
    }
    const auto& w = properTimeIntervalToMove[static_cast<std::size_t>(index)];
    // At speed 2 the window (1, 2) becomes (1.08, 2.08): half is 0.5 and, for t = 1.5, off is
    // 0.08.
    const float a = w.x + 0.04f * s;
    const float b = w.y + 0.04f * s;
    half = (b - a) / 2.0f;
    off = std::fabs(t - (a + b) / 2.0f);
    return true;
}

bool qo_D_Point::IsCurrentTimeProper(float s, bool makeMistake, bool instantly) const {
    float half = 0, off = 0;
    if (!Window(CurrentObstacleTime(), s, half, off)) return true;
    if (instantly) return off < half;
    const float P = static_cast<float>(GamePlayManager::AiPower());
    const float Q = TLX_FirebaseController::MathpowerOfAiPower;
    const float top = std::pow(100.0f, Q);
    const float r = engine::Random::Range(0.0f, top);
    // With Q = 1 and P = 50 the limit is 2 + 50 out of 100, so about 52 % of calls get past; the
    // 1/50 share leaves weak bots a chance.
    if (!(r < top / 50.0f + std::pow(P, Q))) return false;
    if (!makeMistake) return off < half * (0.9f + 0.1f * P / 100.0f);
    return InMistakeBand(half, off, P);
}

bool qo_D_Point::InMistakeBand(float half, float off, float P) {
    // Power 0 gives e = 0.45, a miss of 0.135 to 0.45 past the edge; power 100 gives e = 0.1, a
    // miss of 0.03 to 0.1.
    const float e = (1.0f - P / 100.0f) * 0.35f + 0.1f;
    return half + 0.3f * e < off && off < half + e;
}

bool qo_D_Point::IsMistakeMoment(float t, float s, int aiPower) const {
    const int index = GetClosestTimeIntervalIndex(t);
    if (index < 0) return false;
    const auto& w = properTimeIntervalToMove[static_cast<std::size_t>(index)];
    const float a = w.x + 0.04f * s, b = w.y + 0.04f * s;
    return InMistakeBand((b - a) / 2.0f, std::fabs(t - (a + b) / 2.0f), static_cast<float>(aiPower));
}

bool qo_D_Point::IsCurrentTimeProper(float s, bool instantly, float mistakeRate) const {
    float half = 0, off = 0;
    if (!Window(CurrentObstacleTime(), s, half, off)) return true;
    if (instantly) return off < half;
    const float m = (mistakeRate + 1.0f) * half;
    if (m <= 0) return false;
    // Scaled by frame time: with m = 0.5 and a 0.02 s frame the chance is 0.04 in the middle and
    // 0.02 at off = 0.25; from off = m on it is zero or less.
    return engine::Random::value() < (1.0f - off / m) * engine::Time::deltaTime() / m;
}

}  // namespace AI
