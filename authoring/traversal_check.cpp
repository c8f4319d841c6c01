// The swing and trampoline stages of the window checker. Their windows are proved with the
// game's own racer: a racer body with each character model stands at the take-off point and
// its swing or trampoline script is pressed at every moment of the obstacle's cycle. A press
// inside a window must reach the swing (or trampoline) and then the landing with every model;
// a press far from every window must not get any model across.
#include "authoring/traversal_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/spline/SplineComputer.h"
#include "game/course/qo_stage.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qo_D_Point.h"
#include "game/scene/Characters.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_Anim_Swing.h"
#include "game/traversal/qo_T_anim.h"

namespace TraversalCheck {
namespace {

using engine::Vector3;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kPhases = 48;            // press moments per obstacle cycle
constexpr float kMargin = 0.05f;       // suggested windows stay this far inside the safe runs
// How far beyond a window a strong bot's planned mistake reaches (AI power 90): suggested
// windows are inset by up to this much more, so the mistake is a near miss where the run allows.
constexpr int kStrongPower = 90;
constexpr float kStrongMistakeReach = (1.0f - kStrongPower / 100.0f) * 0.35f + 0.1f;
// Time units from every window: such a press must fall. Beyond the widest inset a window can
// have, unless it lies in a landing run too narrow to hold a window at all.
constexpr float kFarOutside = 0.15f + kStrongMistakeReach;
constexpr int kEdgeSteps = 2;  // halvings of the press spacing at each edge of a landing run
constexpr float kTrialSeconds = 3.0f;  // from the press to a catch, a landing or a fall
// A racer at full pace reads a window this much later (the decision point's own shift).
constexpr float kPaceShift = 0.04f;

struct Racer {
    engine::GameObject* root = nullptr;
    TLX_ActorControllerBase* actor = nullptr;
    qo_Anim_Manager* manager = nullptr;
    Anims::qo_Anim_Swing* swing = nullptr;
    qo_T_anim* trampoline = nullptr;
};

// The racer as the scene builds it: a light body kinematic between launches, one model.
Racer MakeRacer(engine::Scene& scene, int model) {
    Racer r;
    scene.BeginBuild();
    r.root = scene.CreateGameObject("Racer " + std::to_string(model));
    r.root->SetLayer(Characters::kLaunchLayer);
    auto* body = r.root->AddComponent<engine::Rigidbody>();
    body->SetMass(Characters::kRacerBodyMass);
    body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    body->SetIsKinematic(true);
    engine::GameObject* m = Characters::SpawnCharacter(scene, model, &r.root->transform());
    r.actor = r.root->AddComponent<TLX_ActorControllerBase>();
    if (auto* base = m ? m->GetComponent<TLX_CharacterBase>() : nullptr) r.actor->characters = {base};
    scene.EndBuild();
    r.manager = r.actor->animController();
    if (r.manager) {
        r.swing = dynamic_cast<Anims::qo_Anim_Swing*>(r.manager->FindAnim(MoveType::swing));
        r.trampoline = dynamic_cast<qo_T_anim*>(r.manager->FindAnim(MoveType::trampoline));
    }
    return r;
}

// Back on its feet at the take-off point, the move started and taking input.
void Stand(Racer& r, MoveType type, const engine::SplineSample& at) {
    r.actor->StopAllCoroutines();  // a respawn still pending from the last fall
    r.manager->ReSpawnPlayer(type);
    r.manager->ResetBoolVariables();
    r.actor->IsActive = true;
    r.root->transform().SetPosition(at.position);
    r.root->transform().SetRotation(engine::Quaternion::LookRotation(at.forward));
    qo_Anim_M* script = r.manager->FindAnim(type);
    if (engine::Animator* a = r.manager->anim.get()) a->Play("Neutral", script->layerIndex);
    script->StartAnim();
    script->isReady = true;
}

struct Clock {
    engine::Scene& scene;
    std::vector<ToolScripts::AnimationScript*> scripts;
    qo_stage& stage;
    long frame = 0;
    // The obstacles only: the racer stands kinematic meanwhile.
    void Tick() {
        for (auto* s : scripts) s->Tick(kStep);
        ++frame;
    }
    void Frame() {
        for (auto* s : scripts) s->Tick(kStep);
        scene.Frame(kStep);
        ++frame;
    }
    // Ticks on until the obstacle time passes `target` (it rises through a run and wraps).
    void AdvanceTo(float target, long maxFrames) {
        float last = Time();
        for (long i = 0; i < maxFrames; ++i) {
            Tick();
            const float now = Time();
            if (last < target && target <= now) return;
            last = now;
        }
    }
    float Time() const { return stage.GetCurrentAnimTime(); }
};

enum class Outcome { Success, Fall, Timeout };
const char* Name(Outcome o) { return o == Outcome::Success ? "across" : o == Outcome::Fall ? "fell" : "timed out"; }

// Runs frames until `done` says success or the racer fails.
template <class Done>
Outcome Await(Clock& clock, Racer& r, Done done) {
    for (int f = 0; f < static_cast<int>(kTrialSeconds / kStep); ++f) {
        clock.Frame();
        if (done()) return Outcome::Success;
        if (!r.actor->IsActive) return Outcome::Fall;
    }
    return Outcome::Timeout;
}

struct Trial {
    float time = 0;      // obstacle time at the press
    bool allLand = true;  // every model made it
    bool noneLand = true;  // no model made it
};

struct Segment {
    MoveType type = MoveType::run;
    float start = 0, end = 0;  // distances along the path
    AI::qo_D_Point* takeOff = nullptr;
    AI::qo_D_Point* release = nullptr;
};

// Obstacle time runs round: -1 and 1 (a swing's turning point) are one moment, as are 0 and 1
// of a looping obstacle.
float Period(float lo) { return lo < -0.5f ? 2.0f : 1.0f; }

float WindowDistance(const AI::qo_D_Point& p, float t, float period) {
    float best = 1e9f;
    auto round = [period](float d) { return std::min(d, period - d); };
    for (const auto& w : p.properTimeIntervalToMove) {
        if (w.x <= t && t <= w.y) return 0;
        best = std::min({best, round(std::fabs(t - w.x)), round(std::fabs(t - w.y))});
    }
    return best;
}

// A run of presses that land with every model, and the window it suggests (none when too
// narrow for a bot to find after the margins).
struct Run {
    float a = 0, b = 0;    // first and last landing press
    float ea = 0, eb = 0;  // the same with the presses beside it that get some models across
    bool hasWindow = false;
    float wa = 0, wb = 0;
};

// Landing runs of presses sorted by time. A run that goes on past either end of the span
// continues round the cycle (a swing's turning point, a loop's restart): that end needs no margin.
std::vector<Run> Runs(const std::vector<Trial>& trials, float lo, float hi) {
    std::vector<Run> out;
    for (std::size_t i = 0; i < trials.size();) {
        if (!trials[i].allLand) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < trials.size() && trials[j + 1].allLand) ++j;
        Run r;
        r.a = trials[i].time;
        r.b = trials[j].time;
        std::size_t ei = i, ej = j;
        while (ei > 0 && !trials[ei - 1].noneLand) --ei;
        while (ej + 1 < trials.size() && !trials[ej + 1].noneLand) ++ej;
        r.ea = trials[ei].time;
        r.eb = trials[ej].time;
        // Round the cycle the press before the first is the last one, and the other way round.
        const bool openBelow = i > 0 || !trials.back().allLand, openAbove = j + 1 < trials.size() || !trials.front().allLand;
        const int edges = (openBelow ? 1 : 0) + (openAbove ? 1 : 0);
        float a = openBelow ? r.a : lo, b = openAbove ? r.b : hi;
        // As the run checks of the other stages: the margin, then as much of the mistake reach
        // as leaves half the run (at least twice the margin) for weak bots, which go only near
        // a window's middle.
        const float keep = std::max(2 * kMargin, 0.5f * (b - a));
        const float room = (b - a) - static_cast<float>(edges) * kMargin - keep;
        const float extra = edges ? std::clamp(room / static_cast<float>(edges), 0.0f, kStrongMistakeReach) : 0.0f;
        if (openBelow) a += kMargin + extra;
        if (openAbove) b -= kMargin + extra;
        if (b - a >= 2 * kMargin) {
            r.hasWindow = true;
            r.wa = std::round(a * 1000.0f) / 1000.0f;
            r.wb = std::floor(b * 1000.0f) / 1000.0f;
        }
        out.push_back(r);
        i = j + 1;
    }
    return out;
}

nlohmann::json Suggest(const std::vector<Run>& runs) {
    nlohmann::json out = nlohmann::json::array();
    for (const Run& r : runs)
        if (r.hasWindow) out.push_back({r.wa, r.wb});
    return out;
}

void PrintRuns(const std::vector<Run>& runs) {
    std::printf("    landing runs:");
    if (runs.empty()) std::printf(" none");
    for (const Run& r : runs) {
        std::printf(" [%.3f, %.3f]", r.a, r.b);
        if (r.hasWindow)
            std::printf(" (suggests [%.3f, %.3f])", r.wa, r.wb);
        else
            std::printf(" (too narrow for a window)");
    }
    std::printf("\n");
}

// Prints one point's result; true when it fails.
bool Judge(const std::string& what, const AI::qo_D_Point& p, const std::vector<Trial>& trials, const std::vector<Run>& runs,
           float period) {
    std::printf("  %s %s:\n", p.gameObject()->name.c_str(), what.c_str());
    PrintRuns(runs);
    // A landing press in (or at the edge of) a run too narrow for any window is no fault of the
    // windows.
    auto inNarrowRun = [&runs](float t) {
        return std::any_of(runs.begin(), runs.end(), [t](const Run& r) { return !r.hasWindow && r.ea <= t && t <= r.eb; });
    };
    bool failed = false;
    for (const auto& w : p.properTimeIntervalToMove) {
        int in = 0, ok = 0;
        for (const Trial& t : trials)
            if (w.x <= t.time && t.time <= w.y + kPaceShift) {
                ++in;
                if (t.allLand) ++ok;
            }
        const bool good = in > 0 && ok == in;
        std::printf("    window [%.3f, %.3f] (to %.3f at full pace): %d of %d presses land with every model%s\n", w.x, w.y,
                    w.y + kPaceShift, ok, in,
                    in == 0 ? "  FAIL: never reached" : good ? "" : "  FAIL");
        failed = failed || !good;
    }
    int far = 0, farFall = 0;
    for (const Trial& t : trials)
        if (WindowDistance(p, t.time, period) > kFarOutside && !inNarrowRun(t.time)) {
            ++far;
            if (t.noneLand) ++farFall;
        }
    const bool good = far > 0 && farFall == far;
    std::printf("    far outside the windows (%.3f): %d of %d presses get no model across%s\n", kFarOutside, farFall, far,
                far == 0 ? "  FAIL: no press far outside" : good ? "" : "  FAIL");
    // Where a strong bot's planned mistake goes (just outside a window): a near miss there is
    // what the inset windows are for. Reported, not judged.
    int mistakes = 0, nearMisses = 0;
    for (const Trial& t : trials)
        if (p.IsMistakeMoment(t.time, 0.0f, kStrongPower)) {
            ++mistakes;
            if (t.allLand) ++nearMisses;
        }
    std::printf("    a strong bot's planned mistake (AI power %d): %d of %d presses there land with every model\n", kStrongPower,
                nearMisses, mistakes);
    return failed || !good;
}

std::vector<Segment> Segments(qo_stage& stage, engine::GameObject& root) {
    std::vector<Segment> out;
    const auto& points = stage._splinePointsDistance;
    for (const auto& e : stage.animationTypeData) {
        if (e.moveType != MoveType::swing && e.moveType != MoveType::trampoline) continue;
        if (e.animationRange.x < 0 || static_cast<std::size_t>(e.animationRange.x) >= points.size()) continue;
        Segment s;
        s.type = e.moveType;
        s.start = points[static_cast<std::size_t>(e.animationRange.x)];
        s.end = static_cast<std::size_t>(e.animationRange.y) < points.size() ? points[static_cast<std::size_t>(e.animationRange.y)]
                                                                             : stage.StageLength();
        out.push_back(s);
    }
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
    // Points by distance: the one at a take-off, then (swing) the next one before the next take-off.
    std::vector<std::pair<float, AI::qo_D_Point*>> dps;
    for (auto* p : root.GetComponentsInChildren<AI::qo_D_Point>(true)) {
        const engine::SplineSample sample = stage.splineComputer->Project(p->transform().position());
        dps.emplace_back(static_cast<float>(stage.splineComputer->CalculateLength(0, sample.percent)), p);
    }
    std::sort(dps.begin(), dps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < out.size(); ++i) {
        Segment& s = out[i];
        const float next = i + 1 < out.size() ? out[i + 1].start : 1e9f;
        for (const auto& [d, p] : dps) {
            if (!s.takeOff && std::fabs(d - s.start) <= p->Length * 0.5f + 0.5f) {
                s.takeOff = p;
            } else if (s.takeOff && s.type == MoveType::swing && !s.release && d > s.start && d < next && p != s.takeOff) {
                s.release = p;
            }
        }
    }
    return out;
}

}  // namespace

bool IsTraversalStage(const qo_stage& stage) {
    for (const auto& e : stage.animationTypeData)
        if (e.moveType == MoveType::swing || e.moveType == MoveType::trampoline) return true;
    return false;
}

bool Check(const std::string& stem, engine::Scene& scene, engine::GameObject& root, qo_stage& stage,
           nlohmann::json& suggestions) {
    auto scripts = root.GetComponentsInChildren<ToolScripts::AnimationScript>(true);
    float cycle = 0;  // the swing or trampoline repeats; a script that plays once times nothing
    for (const auto* s : scripts)
        if (const float c = s->CycleSeconds(); std::isfinite(c)) cycle = std::max(cycle, c);
    std::printf("%s: traversal presses, obstacle cycle %.2f s, %d presses per point and model\n", stem.c_str(), cycle,
                kPhases);
    if (cycle <= 0) {
        std::printf("  FAIL: a traversal stage needs a moving obstacle to time its presses against\n");
        return true;
    }
    const long cycleFrames = static_cast<long>(std::ceil(cycle / kStep)) + 4;
    Clock clock{scene, scripts, stage};
    // The span of the obstacle time: press moments are spread evenly over it.
    float lo = clock.Time(), hi = lo;
    for (long i = 0; i < cycleFrames; ++i) {
        clock.Tick();
        lo = std::min(lo, clock.Time());
        hi = std::max(hi, clock.Time());
    }
    auto moment = [lo, hi](int k) { return lo + (hi - lo) * (static_cast<float>(k) + 0.5f) / kPhases; };
    std::vector<Racer> racers;
    for (int m = 0; m < Characters::kCharacterCount; ++m) {
        racers.push_back(MakeRacer(scene, m));
        racers.back().root->SetActive(false);
    }
    // DD_TRAVERSAL_VERBOSE=1 lists every press with each model's outcome.
    const bool verbose = std::getenv("DD_TRAVERSAL_VERBOSE") != nullptr;
    bool failed = false;
    for (const Segment& seg : Segments(stage, root)) {
        const engine::SplineSample at = stage.GetSplineResultForDistance(seg.start + 0.03f);
        if (!seg.takeOff) {
            std::printf("  FAIL: no decision point at the take-off at %.2f\n", seg.start);
            failed = true;
            continue;
        }
        // One press of the take-off at obstacle moment `m` with every model.
        auto pressJump = [&](float m) {
            Trial t;
            for (Racer& r : racers) {
                r.root->SetActive(true);
                clock.AdvanceTo(m, 2 * cycleFrames);
                Stand(r, seg.type, at);
                t.time = clock.Time();
                Outcome o;
                if (seg.type == MoveType::swing) {
                    r.swing->Jump();
                    o = Await(clock, r, [&r] { return r.swing->swingState == Anims::SwingState::OnSwing; });
                } else {
                    r.trampoline->Jump();
                    o = Await(clock, r, [&r, &stage, &seg] {
                        if (r.trampoline->playerState != PlayerState::finished) return false;
                        const engine::SplineSample s = stage.splineComputer->Project(r.root->transform().position());
                        return stage.splineComputer->CalculateLength(0, s.percent) > seg.end;
                    });
                }
                if (verbose) std::printf("    jump t=%.3f model %d: %s\n", t.time, static_cast<int>(&r - &racers[0]), Name(o));
                t.allLand = t.allLand && o == Outcome::Success;
                t.noneLand = t.noneLand && o != Outcome::Success;
                r.root->SetActive(false);
            }
            return t;
        };
        float bestCatch = -1;  // moment of a press every model turns into a catch
        // Catch at `bestCatch`, ride to moment `m`, jump off.
        auto pressRelease = [&](float m) {
            Trial t;
            for (Racer& r : racers) {
                r.root->SetActive(true);
                clock.AdvanceTo(bestCatch, 2 * cycleFrames);
                Stand(r, seg.type, at);
                r.swing->Jump();
                Outcome o = Await(clock, r, [&r] { return r.swing->swingState == Anims::SwingState::OnSwing; });
                if (o == Outcome::Success) {
                    float last = clock.Time();
                    for (long i = 0; i < 2 * cycleFrames && r.swing->swingState == Anims::SwingState::OnSwing; ++i) {
                        clock.Frame();
                        if (last < m && m <= clock.Time()) break;
                        last = clock.Time();
                    }
                    t.time = clock.Time();
                    r.swing->Jump();
                    o = Await(clock, r, [&r, &stage, &seg] {
                        if (r.swing->swingState != Anims::SwingState::Grounded) return false;
                        const engine::SplineSample s = stage.splineComputer->Project(r.root->transform().position());
                        return stage.splineComputer->CalculateLength(0, s.percent) > seg.end;
                    });
                }
                if (verbose) std::printf("    jump off t=%.3f model %d: %s\n", t.time, static_cast<int>(&r - &racers[0]), Name(o));
                t.allLand = t.allLand && o == Outcome::Success;
                t.noneLand = t.noneLand && o != Outcome::Success;
                r.root->SetActive(false);
            }
            return t;
        };
        // Presses spread over the cycle, then each edge of a landing run found closer by halving
        // the gap between a landing press and a failing one.
        auto sweep = [&](auto press) {
            std::vector<std::pair<float, Trial>> plain;  // by press moment
            for (int k = 0; k < kPhases; ++k) plain.emplace_back(moment(k), press(moment(k)));
            std::vector<std::pair<float, Trial>> extra;
            for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
                if (plain[i].second.allLand == plain[i + 1].second.allLand) continue;
                float land = plain[i].second.allLand ? plain[i].first : plain[i + 1].first;
                float fall = plain[i].second.allLand ? plain[i + 1].first : plain[i].first;
                for (int step = 0; step < kEdgeSteps; ++step) {
                    const float mid = 0.5f * (land + fall);
                    const Trial t = press(mid);
                    extra.emplace_back(mid, t);
                    (t.allLand ? land : fall) = mid;
                }
            }
            std::vector<Trial> out;
            for (const auto& [m, t] : plain) out.push_back(t);
            for (const auto& [m, t] : extra) out.push_back(t);
            std::sort(out.begin(), out.end(), [](const Trial& a, const Trial& b) { return a.time < b.time; });
            return out;
        };
        const std::vector<Trial> jumps = sweep(pressJump);
        for (const Trial& t : jumps)
            if (t.allLand && (bestCatch < 0 || WindowDistance(*seg.takeOff, t.time, Period(lo)) == 0)) bestCatch = t.time;
        // The ends of the obstacle time's span, where a run continues round the cycle.
        const float spanLo = Period(lo) > 1.5f ? -1.0f : 0.0f, spanHi = 1.0f;
        const std::vector<Run> jumpRuns = Runs(jumps, spanLo, spanHi);
        failed = Judge(seg.type == MoveType::swing ? "(jump onto the swing)" : "(jump onto the trampoline)", *seg.takeOff,
                       jumps, jumpRuns, Period(lo)) ||
                 failed;
        suggestions[stem + "/" + seg.takeOff->gameObject()->name] = Suggest(jumpRuns);
        if (seg.type != MoveType::swing) continue;
        if (!seg.release) {
            std::printf("  FAIL: no decision point for the jump off the swing at %.2f\n", seg.start);
            failed = true;
            continue;
        }
        if (bestCatch < 0) {
            std::printf("  FAIL: no press catches the swing with every model\n");
            failed = true;
            continue;
        }
        const std::vector<Trial> releases = sweep(pressRelease);
        const std::vector<Run> releaseRuns = Runs(releases, spanLo, spanHi);
        failed = Judge("(jump off the swing)", *seg.release, releases, releaseRuns, Period(lo)) || failed;
        suggestions[stem + "/" + seg.release->gameObject()->name] = Suggest(releaseRuns);
    }
    for (Racer& r : racers) scene.Destroy(r.root);
    return failed;
}

}  // namespace TraversalCheck
