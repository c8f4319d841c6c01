/*
 * Runs a bot as a loop of going and waiting. Update moves it along the stage's movement vector
 * until a decision volume is entered; after a short random delay it stops there, and a coroutine
 * polls the point until the moment suits, or fails to suit when a mistake is planned. LeavePoint
 * then presses for a swing or trampoline and lets Update go on. _currentDecisionPoint and
 * _waitingObstacle carry this state, and a respawn or new level clears both. The rest chooses the
 * model and shirt, with one static list of shirts in use shared by the bots.
 */
#include "game/race/QORobortControl.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qo_D_Point.h"
#include "game/tools/ColliderListener.h"
#include "game/traversal/qo_Anim_M.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_Anim_Swing.h"
#include "game/traversal/qo_T_anim.h"

namespace AI {
namespace {
const bool kReset = engine::StaticResets::Register([] {
    QORobortControl::TexturesInUse.clear();
    QORobortControl::MinAiMistakeRate = 0.1f;
    QORobortControl::DefaultAiMistakeRate = 0.1f;
});
}  // namespace

void QORobortControl::Start() {
    TLX_ActorControllerBase::Start();
    // Room for a course's decision points up front, so passing one mid-race never grows it.
    _completedDecisionPoints.reserve(64);
    CalculateMistakeRates();
    // The see-through material starts with the opaque one's shirt, so a change of opacity does not
    // change the colour.
    if (transparentMaterial && defaultMaterial) transparentMaterial->SetMainTexture(defaultMaterial->mainTexture());
    if (auto* relay = ColliderListener.get())
        triggerToken_ = relay->onTriggerEnter.Add([this](engine::Collider& other) { OnDecisionTrigger(other); });
    stageToken_ = onStageCompleted.Add([this](qo_stage*) {
        // Also ends the halving that Fail applies: a fall makes the bot less prone to mistakes
        // only until this event next fires.
        CalculateMistakeRates();
        if (engine::Log::Filter() <= engine::LogLevel::Log)  // built only when someone reads it
            engine::Log::Log("Ai Mistake Rate = " + std::to_string(_aiMistakeRate) + ", Default Mistake Rate = " +
                         std::to_string(DefaultAiMistakeRate) + ", MinAiMistakeRate = " + std::to_string(MinAiMistakeRate));
    });
    if (GamePlayManager* race = GamePlayManager::Instance.get()) {
        engine::Ref<QORobortControl> self(this);
        levelToken_ = race->onLevelInitialized.Add([self](LevelRef) {
            QORobortControl* bot = self.get();
            if (!bot) return;
            bot->_completedDecisionPoints.clear();
            // A wait stopped here never reaches LeavePoint, so the flag and the point it held are
            // reset by hand; left set, they would keep the bot standing at the new start.
            bot->StopAllCoroutines();
            bot->IsLevelCompleted = false;
            bot->_waitingObstacle = false;
            bot->_currentDecisionPoint.reset();
        });
    }
}

void QORobortControl::OnDestroy() {
    TLX_ActorControllerBase::OnDestroy();
    if (auto* relay = ColliderListener.get()) relay->onTriggerEnter -= triggerToken_;
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onLevelInitialized -= levelToken_;
    if (_currentSkin) std::erase(TexturesInUse, _currentSkin);
}

void QORobortControl::CalculateMistakeRates() {
    const float P = static_cast<float>(GamePlayManager::AiPower());
    // The minimum is added on top, not used as a lower bound. With both rates at 0.1, power 100
    // gives 0.1, power 50 gives 0.05 + 0.1 = 0.15 and power 0 gives 0.2.
    _aiMistakeRate = (1.0f - P / 100.0f) * DefaultAiMistakeRate + MinAiMistakeRate;
    _formerAiMistakeRate = 1.0f - P / 100.0f;
}

MoveType QORobortControl::MoveTypeHere() const {
    const qo_stage* stage = CurrentStage();
    return stage ? stage->GetAnimationDataForDistance(CurrentDistanceInStage).moveType : MoveType::run;
}

namespace {
bool IsTraversal(MoveType m) { return m == MoveType::swing || m == MoveType::trampoline; }
}  // namespace

bool QORobortControl::TraversalReady(MoveType m) const {
    const qo_Anim_Manager* anim = animController();
    const qo_Anim_M* script = anim ? anim->FindAnim(m) : nullptr;
    // Ready, and at a moment a press means something: a point crossed in mid-air waits for
    // the catch before it times the jump off.
    return script && anim->currentAnim.get() == script && WaitsForPress();
}

bool QORobortControl::WaitsForPress() const {
    const qo_Anim_Manager* anim = animController();
    const qo_Anim_M* current = anim ? anim->currentAnim.get() : nullptr;
    if (!current || !current->isReady) return false;
    // The casts are made once per script, since this is asked frame after frame; the static_casts
    // below hold only because _pressScript and _pressKind change together.
    if (_pressScript.get() != current) {
        _pressScript = current;
        _pressKind = dynamic_cast<const Anims::qo_Anim_Swing*>(current) ? PressKind::swing
                     : dynamic_cast<const qo_T_anim*>(current)           ? PressKind::trampoline
                                                                         : PressKind::other;
    }
    if (_pressKind == PressKind::swing) {
        const auto* swing = static_cast<const Anims::qo_Anim_Swing*>(current);
        return swing->swingState == Anims::SwingState::Waiting || swing->swingState == Anims::SwingState::OnSwing;
    }
    if (_pressKind == PressKind::trampoline) return static_cast<const qo_T_anim*>(current)->playerState == PlayerState::waiting;
    return false;
}

void QORobortControl::Update() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race || !race->isGameStarted || IsLevelCompleted || !IsActive) {
        // Time spent inactive or outside the race must not count towards an unguided press.
        _unguidedWait = 0;
        return;
    }
    // A swing or trampoline stretch whose decision points are missing (or already passed)
    // must not leave the bot standing for ever: after a while it presses unguided.
    if (!_currentDecisionPoint && WaitsForPress()) {
        _unguidedWait += engine::Time::deltaTime();
        if (_unguidedWait >= kUnguidedPressSeconds) {
            _unguidedWait = 0;
            PressForMove(MoveTypeHere());
        }
    } else {
        _unguidedWait = 0;
    }
    if (_waitingObstacle) return;
    qo_stage* stage = CurrentStage();
    if (!stage) return;
    Move(stage->EvaluateMovementVector(this));
}

void QORobortControl::PressForMove(MoveType m) {
    if (m == MoveType::swing)
        JumpToSwing();
    else if (m == MoveType::trampoline)
        JumpTopTrampoline();
}

void QORobortControl::OnDecisionTrigger(engine::Collider& other) {
    // One point at a time: volumes crossed while another is pending are passed over.
    if (other.gameObject()->tag != "AiDecisionPoint" || _currentDecisionPoint) return;
    qo_D_Point* point = other.gameObject()->GetComponent<qo_D_Point>();
    if (!point) {
        engine::Log::Warning("QORobortControl: decision volume '" + other.gameObject()->name + "' has no qo_D_Point");
        return;
    }
    // A point already dealt with stays ignored until Respawn or a new level forgets it.
    if (std::find(_completedDecisionPoints.begin(), _completedDecisionPoints.end(), point) != _completedDecisionPoints.end()) return;
    _currentDecisionPoint = point;
    // Drawn once per point, so the whole wait starts from one plan; at a rate of 0.15 about 15
    // points in 100 get a planned mistake.
    _aiWillMakeMistake = engine::Random::value() < _aiMistakeRate;
    const qo_stage* stage = CurrentStage();
    const float v = stage ? stage->CalculateSpeedForActor(this) : 0.0f;
    // Spreads the stops along the volume: 3 units at speed 6 give a delay of 0 to 0.5 seconds. A
    // speed near zero cannot be divided by, so the delay is then zero.
    const float delay = engine::Mathf::Approximately(v, 0) ? 0.0f : engine::Random::Range(0.0f, point->Length / v);
    engine::Ref<QORobortControl> self(this);
    engine::Ref<qo_D_Point> ref(point);
    Later(delay, [self, ref] {
        if (QORobortControl* bot = self.get()) bot->ReachedStop(ref);
    });
}

void QORobortControl::ReachedStop(engine::Ref<qo_D_Point> point) {
    // The delay may outlive its point: a respawn or new level clears the current one, and a late
    // call must not stop the bot.
    if (!point || _currentDecisionPoint.get() != point.get()) return;
    _waitingObstacle = true;
    StopActor();
    if (!gameObject()->activeInHierarchy()) return;
    if (TLX_FirebaseController::UseFormerAiSystem)
        StartCoroutine(WaitFormer(point));
    else
        StartCoroutine(WaitCurrent(point));
}

void QORobortControl::LeavePoint(qo_D_Point* point) {
    // The move is read on leaving, so the press fits the stage the bot is in now. At a plain run
    // point nothing is pressed and the bot simply goes on.
    PressForMove(MoveTypeHere());
    _waitingObstacle = false;
    if (point) _completedDecisionPoints.emplace_back(point);
    _currentDecisionPoint.reset();
}

engine::Routine QORobortControl::WaitCurrent(engine::Ref<qo_D_Point> point) {
    const int r = engine::Random::Range(0, 100);
    const float P = static_cast<float>(GamePlayManager::AiPower());
    // A strong bot may pass without a wait: with a coefficient of 0.5 and power 80, draws of 0 to
    // 39 out of 0 to 99 qualify. The point must also allow a combo and find the time proper; then
    // no press is made and Update moves the bot on.
    if (TLX_FirebaseController::AiPowerCoefficient * P > static_cast<float>(r) && point && point->actorCanMakeComboHere &&
        point->IsCurrentTimeProper(GetAnimForward(), false, true)) {
        _waitingObstacle = false;
        _completedDecisionPoints.push_back(point);
        _currentDecisionPoint.reset();
        co_return;
    }
    // An inactive bot leaves without pressing or marking the point done; Respawn clears the state
    // it leaves behind.
    if (!IsActive) co_return;
    const MoveType m = MoveTypeHere();
    if (IsTraversal(m))
        while (IsActive && _currentDecisionPoint && !TraversalReady(m)) co_await engine::NextFrame{};
    if (!IsActive) co_return;
    // A planned mistake may never come (no moment of the cycle lies just outside a window, or
    // the strength gate keeps missing it): after two cycles the bot waits as if it had none.
    const float mistakeLimit = point ? point->MistakeWaitLimit() : 0.0f;
    float waited = 0;
    while (qo_D_Point* p = _currentDecisionPoint.get()) {
        if (_aiWillMakeMistake && waited >= mistakeLimit) _aiWillMakeMistake = false;
        if (p->IsCurrentTimeProper(GetAnimForward(), _aiWillMakeMistake, !p->actorCanWaitHere)) break;
        co_await engine::NextFrame{};
        waited += engine::Time::deltaTime();
    }
    if (!IsActive) co_return;
    LeavePoint(point.get());
}

engine::Routine QORobortControl::WaitFormer(engine::Ref<qo_D_Point> point) {
    // This wait has no planned mistake: after a pause where waiting is allowed, it hands the rate
    // itself to the point at each check.
    if (point && point->actorCanWaitHere) co_await engine::WaitSeconds(engine::Random::Range(0.25f, 0.5f));
    if (!IsActive) co_return;
    const MoveType m = MoveTypeHere();
    if (IsTraversal(m))
        while (IsActive && _currentDecisionPoint && !TraversalReady(m)) co_await engine::NextFrame{};
    if (!IsActive) co_return;
    while (qo_D_Point* p = _currentDecisionPoint.get()) {
        if (p->IsCurrentTimeProper(GetAnimForward(), !p->actorCanWaitHere, _formerAiMistakeRate)) break;
        co_await engine::NextFrame{};
    }
    if (!IsActive) co_return;
    LeavePoint(point.get());
}

void QORobortControl::Fail(const engine::Vector3& ragdollForce) {
    // Read first, because the base call may change it: a second hit on a bot already down must not
    // halve the rates again. Two separate falls within one stage take 0.15 to 0.075 and then
    // 0.0375.
    const bool wasActive = IsActive;
    TLX_ActorControllerBase::Fail(ragdollForce);
    if (!wasActive) return;
    _aiMistakeRate *= 0.5f;
    _formerAiMistakeRate *= 0.5f;
}

void QORobortControl::Respawn() {
    TLX_ActorControllerBase::Respawn();
    const qo_stage* stage = CurrentStage();
    // Points of the stage it restarts in must be judged again, so they are forgotten along with
    // points that no longer exist; those of other stages stay done.
    std::erase_if(_completedDecisionPoints, [stage](const engine::Ref<qo_D_Point>& p) { return !p || p->GetStage() == stage; });
    _currentDecisionPoint.reset();
    _waitingObstacle = false;
    SetOpacity(stage && stage->actorMustWalkInMiddle ? 0.5f : 1.0f);
}

std::vector<engine::MeshRenderer*> QORobortControl::ShirtRenderers() const {
    std::vector<engine::MeshRenderer*> out;
    const TLX_CharacterBase* model = SelectedCharacter.get();
    if (!model) return out;
    for (const auto& r : model->renderers) {
        engine::MeshRenderer* renderer = r.get();
        if (!renderer) continue;
        const auto& m = renderer->sharedMaterial();
        if (m && (m == defaultMaterial || m == transparentMaterial)) out.push_back(renderer);
    }
    return out;
}

void QORobortControl::SetOpacity(float value) {
    // The value only picks a material: 0.5 and 0.9 give the same look, and any transparency comes
    // from the material itself.
    const auto& use = value < 1 ? transparentMaterial : defaultMaterial;
    if (!use) return;
    // Straight over the model's renderers: a see-through change comes with every stage change.
    const TLX_CharacterBase* model = SelectedCharacter.get();
    if (!model) return;
    for (const auto& ref : model->renderers) {
        engine::MeshRenderer* r = ref.get();
        if (!r) continue;
        const auto& m = r->sharedMaterial();
        if (m && (m == defaultMaterial || m == transparentMaterial)) r->SetSharedMaterial(use);
    }
}

// A chance in 100 that grows with the season; the character and shirt draws both use it.
int QORobortControl::GetRandomize() {
    const int n = GamePlayManager::CurrentSeason();
    if (n < 3) return 0;
    if (n == 3) return 10;
    if (n == 4) return 15;
    if (n == 5) return 20;
    return 25;
}

bool QORobortControl::IsTextureAvailableToUse(const std::shared_ptr<engine::Texture>& texture) {
    if (!texture) return false;
    if (const PlayerController* player = PlayerController::Instance.get())
        if (player->playerData.skinTexture == texture) return false;
    return std::find(TexturesInUse.begin(), TexturesInUse.end(), texture) == TexturesInUse.end();
}

void QORobortControl::GenerateRandomCharType() {
    const int r = engine::Random::Range(0, 100);
    // In season 3 draws of 0 to 10 pick from the list and 11 to 99 keep type 0. An empty list
    // keeps type 0 as well.
    if (GetRandomize() < r || characters.empty()) {
        SetCharacterType(0);
        return;
    }
    const auto& pick = characters[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(characters.size())))];
    SetCharacterType(pick ? pick->characterId : 0);
}

void QORobortControl::GenerateRandomAnimation() { SetAnimation(engine::Random::Range(0, 10)); }

void QORobortControl::GenerateRandomSkin() {
    const int c = engine::Random::Range(0, 100);
    // Its own shirt goes back first, so it is among the free ones in the draw.
    if (_currentSkin) std::erase(TexturesInUse, _currentSkin);
    // Season 4 gives 15: draws 0 to 14 look in skins first, the others in colors.
    const bool special = c < GetRandomize();
    // One draw among the free shirts of the chosen list, then of the other, so it never loops.
    auto freeOf = [](const std::vector<std::shared_ptr<engine::Texture>>& list) {
        std::vector<std::shared_ptr<engine::Texture>> out;
        for (const auto& t : list)
            if (IsTextureAvailableToUse(t)) out.push_back(t);
        return out;
    };
    auto pool = freeOf(special ? skins : colors);
    if (pool.empty()) pool = freeOf(special ? colors : skins);
    std::shared_ptr<engine::Texture> chosen;
    if (!pool.empty()) {
        chosen = pool[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))];
    } else {
        // Everything is taken, so any shirt will do; colors come first and skins serve only when
        // that list is empty.
        const auto& any = !colors.empty() ? colors : skins;
        if (any.empty()) {
            engine::Log::Warning("GenerateRandomSkin on '" + name() + "': the bot has no shirts to choose from");
            return;
        }
        chosen = any[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(any.size())))];
        engine::Log::Warning("GenerateRandomSkin on '" + name() + "': no free shirt left; one is worn twice");
    }
    WearSkin(chosen);
}

void QORobortControl::WearSkin(std::shared_ptr<engine::Texture> texture) {
    if (_currentSkin) std::erase(TexturesInUse, _currentSkin);
    _currentSkin = texture;
    if (texture) TexturesInUse.push_back(texture);
    // Both looks of the racer's shirt carry it, whichever the model wears now.
    if (defaultMaterial) defaultMaterial->SetMainTexture(texture);
    if (transparentMaterial) transparentMaterial->SetMainTexture(texture);
    // Moved from last, as the lines above still need the pointer.
    SetCharacterTexture(std::move(texture));
}

}  // namespace AI
