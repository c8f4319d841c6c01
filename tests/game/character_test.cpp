/*
 * Drives character models through moves, dances, falls and respawns in a real Scene and checks the
 * racer, the qo_Anim_Manager and the Animator afterwards. Tests with a racer call Racer() first,
 * which fills the pointers the other helpers use, then send movement with MoveFrame or let time
 * pass with Frames. Time advances in steps of kDt, so durations are written as frame counts: 25
 * frames are half a second. Warnings and errors collect in problems, where a test can search or
 * count them. SlideRunTest adds road pieces to ride on, and the last test walks two models without
 * a racer into a crate.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/anim/Anim.h"
#include "engine/anim/Ragdoll.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/course/qo_road.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/scene/Characters.h"
#include "game/traversal/DanceAnim.h"
#include "game/traversal/RunAnim.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_skin_anim.h"

using namespace engine;

namespace {

// One physics step per frame, so fixed-step and frame times agree.
constexpr float kDt = 0.02f;

// A racer (kinematic body at its root) carrying one character model, on an open floor.
struct CharacterTest : ::testing::Test {
    // Static state and the clock outlive a single test, so both are put back before anything is
    // spawned.
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        Log::SetStderr(false);
        // The sink keeps the text of every message that is not plain LogLevel::Log. Some tests
        // provoke warnings on purpose, which is why stderr is switched off meanwhile.
        sink = Log::AddSink([this](LogLevel level, const std::string& m) {
            if (level != LogLevel::Log) problems.push_back(m);
        });
        Scene::SetCurrent(&scene);
    }
    void TearDown() override {
        // The current scene is a member of this fixture and the sink's lambda captures the fixture
        // itself. Both have to be withdrawn here, or they would dangle once the test object is
        // gone.
        Scene::SetCurrent(nullptr);
        Log::RemoveSink(sink);
        Log::SetStderr(true);
    }
    // Builds root, model and controller within one build bracket and then caches pointers into
    // them. The pointers are borrowed from the scene: they hold until the racer is destroyed, and
    // a second call redirects them to the new racer.
    void Racer(int characterId = 0) {
        scene.BeginBuild();
        GameObject* root = scene.CreateGameObject("Racer");
        root->AddComponent<Rigidbody>()->SetIsKinematic(true);
        GameObject* m = Characters::SpawnCharacter(scene, characterId, &root->transform());
        model = m->GetComponent<TLX_CharacterBase>();
        racer = root->AddComponent<TLX_ActorControllerBase>();
        racer->characters = {model};
        racer->IsActive = true;
        scene.EndBuild();
        anim = model->animController.get();
        animator = model->ModelStateMachine();
        Frames(10);  // the run is ready, the ragdoll primed
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    // One frame of movement along +Z in the given move type.
    void MoveFrame(MoveType type, float distance = 0.04f) {
        // The default distance of 0.04 per 0.02 s frame is a speed of 2 units a second.
        MovementData d;
        d.MoveDistance = {0, 0, distance};
        d.MoveDirection = {0, 0, 1};
        d.moveType = type;
        racer->Move(d);
        scene.Frame(kDt);
    }
    float Z() const { return racer->transform().position().z; }
    // Matches on a part of the message, so a test need not repeat its full wording.
    bool Logged(const std::string& part) const {
        for (const auto& p : problems)
            if (p.find(part) != std::string::npos) return true;
        return false;
    }

    Scene scene;
    // These four stay null until Racer() has run; tests that spawn bare models must not use them.
    TLX_ActorControllerBase* racer = nullptr;
    TLX_CharacterBase* model = nullptr;
    qo_Anim_Manager* anim = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> problems;
    int sink = 0;
};

// ---- models and shirts --------------------------------------------------------------------------

TEST_F(CharacterTest, EveryModelIsARacerBodyWithARigScriptsAndAShirt) {
    // Head heights in thousandths of a unit, cut to whole numbers. The set ends up with one entry
    // per model only if no two heads are equally high at that precision.
    std::set<int> heights;
    for (int id = 0; id < Characters::kCharacterCount; ++id) {
        SCOPED_TRACE(Characters::CharacterName(id));
        GameObject* m = Characters::SpawnCharacter(scene, id);
        auto* base = m->GetComponent<TLX_CharacterBase>();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->characterId, id);
        // The inner object: first child, dynamic body without gravity, frozen, with the capsule.
        ASSERT_EQ(base->InnerObject.get(), m->transform().GetChild(0)->gameObject());
        Rigidbody* body = base->_rigidbody.get();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic());
        EXPECT_FALSE(body->useGravity());
        EXPECT_EQ(body->constraints(), RigidbodyConstraints::FreezeAll);
        EXPECT_NE(base->InnerObject->GetComponent<CapsuleCollider>(), nullptr);
        EXPECT_EQ(base->InnerObject->layer(), Characters::kRacerLayer);
        // One script per move type it serves, the run first.
        const qo_Anim_Manager* mgr = base->animController.get();
        ASSERT_NE(mgr, nullptr);
        ASSERT_FALSE(mgr->anims.empty());
        EXPECT_EQ(mgr->anims.front()->moveType, MoveType::run);
        // A script's layer index has to equal its move type's enum value. Later tests rely on this
        // when they cast a MoveType to int to read its layer weight.
        for (MoveType t : {MoveType::run, MoveType::unbalancedRun, MoveType::dance, MoveType::slideRun}) {
            ASSERT_NE(mgr->FindAnim(t), nullptr);
            EXPECT_EQ(mgr->FindAnim(t)->layerIndex, static_cast<int>(t));
        }
        ASSERT_NE(mgr->pelvis.get(), nullptr);
        EXPECT_EQ(mgr->pelvis.get(), m->GetComponent<Ragdoll>()->pelvis());
        ASSERT_NE(base->meshRenderer.get(), nullptr);
        EXPECT_NE(base->meshRenderer->sharedMaterial()->mainTexture(), nullptr);
        EXPECT_GE(base->renderers.size(), 20u);
        heights.insert(static_cast<int>(base->ModelStateMachine()->rig().bone(HumanBone::Head)->position().y * 1000));
    }
    EXPECT_EQ(heights.size(), static_cast<std::size_t>(Characters::kCharacterCount));  // four silhouettes
    // The message is built only when the check fails, and then the list has an entry, so front()
    // is never called on an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(CharacterTest, EachInstanceOwnsItsShirtMaterialAndSharesTheRest) {
    auto* a = Characters::SpawnCharacter(scene, 1)->GetComponent<TLX_CharacterBase>();
    auto* b = Characters::SpawnCharacter(scene, 1)->GetComponent<TLX_CharacterBase>();
    EXPECT_NE(a->meshRenderer->sharedMaterial(), b->meshRenderer->sharedMaterial());
    // Every other material of the model is shared between instances.
    std::set<const Material*> shirtA;
    for (const auto& r : a->renderers)
        if (r->sharedMaterial() == a->meshRenderer->sharedMaterial()) shirtA.insert(r->sharedMaterial().get());
    // The set can hold the shirt material at most once, so a size of 1 means at least one listed
    // renderer wears it.
    EXPECT_EQ(shirtA.size(), 1u);
    for (std::size_t k = 0; k < a->renderers.size(); ++k) {
        const bool isShirt = a->renderers[k]->sharedMaterial() == a->meshRenderer->sharedMaterial();
        // Pairs renderers by index, which relies on both copies listing them in the same order.
        // The pointers must differ exactly where the renderer wears the shirt.
        EXPECT_EQ(a->renderers[k]->sharedMaterial() == b->renderers[k]->sharedMaterial(), !isShirt) << k;
    }
}

TEST_F(CharacterTest, ShirtListsHaveStableUniqueIdsAndDistinctTextures) {
    const auto& colors = Characters::ShirtColors();
    const auto& patterns = Characters::ShirtPatterns();
    EXPECT_GE(colors.size(), 10u);
    EXPECT_GE(patterns.size(), 10u);
    std::set<std::vector<std::uint8_t>> looks;
    // An id equals the position in its list, with colours counted from 0 and patterns from
    // kFirstPatternId, so inserting an entry in the middle would shift the ids behind it and
    // reordering fails here.
    for (std::size_t k = 0; k < colors.size(); ++k) EXPECT_EQ(colors[k].id, static_cast<int>(k));
    for (std::size_t k = 0; k < patterns.size(); ++k)
        EXPECT_EQ(patterns[k].id, Characters::kFirstPatternId + static_cast<int>(k));
    for (const auto* list : {&colors, &patterns})
        for (const auto& s : *list) {
            ASSERT_NE(s.texture, nullptr);
            EXPECT_EQ(s.texture->width(), Characters::kShirtTextureSize);
            EXPECT_EQ(Characters::ShirtTexture(s.id), s.texture);
            std::vector<std::uint8_t> bytes;
            for (const Color32& c : s.texture->pixels()) bytes.insert(bytes.end(), {c.r, c.g, c.b});
            // The whole pixel content is the key, so two identical shirts collapse into one entry
            // and the size check below fails. Alpha is left out: textures that differ only there
            // count as the same look.
            looks.insert(bytes);
        }
    EXPECT_EQ(looks.size(), colors.size() + patterns.size());
    // Has to stand before the lookup of id 99, which adds a warning to the same list.
    EXPECT_TRUE(problems.empty());
    // An unknown id falls back to the first colour with a warning.
    EXPECT_EQ(Characters::ShirtTexture(99), colors.front().texture);
    EXPECT_FALSE(Characters::HasShirt(99));
    EXPECT_TRUE(Logged("no shirt with id 99"));
}

TEST_F(CharacterTest, UnknownModelIdFallsBackToTheFirstModel) {
    EXPECT_EQ(Characters::CharacterPrefab(7), Characters::CharacterPrefab(0));
    EXPECT_TRUE(Logged("no character model with id 7"));
}

TEST_F(CharacterTest, RacerShowsTheChosenModelAndDressesItsShirt) {
    Racer(2);
    racer->SetCharacterTexture(Characters::ShirtTexture(104));
    EXPECT_EQ(model->meshRenderer->sharedMaterial()->mainTexture(), Characters::ShirtTexture(104));
    EXPECT_EQ(racer->playerData.skinTexture, Characters::ShirtTexture(104));
    // Hiding switches off the renderers, whereas choosing a missing type below deactivates the
    // model object itself.
    racer->SetVisible(false);
    for (const auto& r : model->renderers) EXPECT_FALSE(r->enabled());
    racer->SetCharacterType(5);  // no such model: all hidden, selection kept
    EXPECT_FALSE(model->gameObject()->activeSelf());
    EXPECT_EQ(racer->SelectedCharacter.get(), model);
    // The racer's list holds a single model, at index 0 but with id 2, so this finds it by its
    // characterId and not by its place in the list.
    racer->SetCharacterType(2);
    EXPECT_TRUE(model->gameObject()->activeSelf());
}

// ---- moving and switching ---------------------------------------------------------------------

TEST_F(CharacterTest, SmoothedRunAdvancesFromTheFirstStepAndIsFullAfterHalfASecond) {
    Racer();
    auto* run = static_cast<RunAnim*>(anim->FindAnim(MoveType::run));
    // A smoothness of 2 per second adds 2 * 0.02 = 0.04 to forward in each step: 24 steps reach
    // 0.96, still below 1, and the 25th completes it.
    ASSERT_FLOAT_EQ(run->runAnimSmoothness, 2.0f);
    ASSERT_FLOAT_EQ(run->forward, 0.0f);
    const float z0 = Z();
    MoveFrame(MoveType::run);
    EXPECT_GT(Z(), z0);
    EXPECT_NEAR(racer->GetAnimForward(), 0.04f, 1e-5f);
    for (int i = 1; i < 24; ++i) MoveFrame(MoveType::run);
    EXPECT_LT(anim->GetForward(), 1.0f);
    MoveFrame(MoveType::run);  // 25 steps of 0.02 s
    EXPECT_FLOAT_EQ(anim->GetForward(), 1.0f);
    EXPECT_FLOAT_EQ(racer->GetAnimForward(), 1.0f);
    // Stopping eases down the same way, one frame at a time.
    racer->StopActor();
    // Ten frames without input take away 10 * 0.04, which brings forward from 1 down to 0.6.
    Frames(10);
    EXPECT_NEAR(anim->GetForward(), 0.6f, 1e-4f);
}

TEST_F(CharacterTest, SwitchingMoveTypeStandsStillForTheEndAndStartDurations) {
    Racer();
    // Thirty steps are five more than the run needs to reach full forward, so the switch starts
    // from full pace.
    for (int i = 0; i < 30; ++i) MoveFrame(MoveType::run);
    const float endRun = anim->FindAnim(MoveType::run)->endDuration;
    const float startUnbalanced = anim->FindAnim(MoveType::unbalancedRun)->startDuration;
    int stillFrames = 0;
    float last = Z();
    for (int i = 0; i < 60; ++i) {
        MoveFrame(MoveType::unbalancedRun);
        // The exact comparison works because a racer in the middle of a switch is not moved at
        // all. The loop ends only when movement returns after some still frames, since the racer
        // may still move before the stand begins.
        if (Z() == last) ++stillFrames;
        else if (stillFrames > 0) break;  // moving again
        last = Z();
    }
    // Durations need not be whole multiples of the frame time, hence the slack of two frames.
    EXPECT_NEAR(stillFrames * kDt, endRun + startUnbalanced, 2 * kDt + 1e-4f);
    EXPECT_EQ(anim->currentMoveType, MoveType::unbalancedRun);
    EXPECT_FLOAT_EQ(racer->GetAnimForward(), 1.0f);  // this run starts at full pace
}

TEST_F(CharacterTest, AStretchWithoutAScriptIsRunInTheCurrentMoveWithOneError) {
    Racer();
    // A model put together without its climb-up and zipline scripts.
    std::erase_if(anim->anims, [](const engine::Ref<qo_Anim_M>& a) {
        return a->moveType == MoveType::climbUp || a->moveType == MoveType::zipline;
    });
    const float z0 = Z();
    for (int i = 0; i < 20; ++i) MoveFrame(MoveType::climbUp);
    EXPECT_GT(Z(), z0);
    EXPECT_EQ(anim->currentMoveType, MoveType::run);
    int errors = 0;
    for (const auto& p : problems) errors += p.find("no move script for move type climbUp") != std::string::npos;
    // Twenty frames asked for the missing move, yet it is reported once, so a long stretch does
    // not flood the log.
    EXPECT_EQ(errors, 1);
    // This request goes straight to the manager instead of through the racer, and must likewise
    // leave the run current and ready.
    anim->SetMoveType(MoveType::zipline, Vector3::forward());
    EXPECT_EQ(anim->currentAnim->moveType, MoveType::run);
    EXPECT_TRUE(anim->currentAnim->isReady);
}

TEST_F(CharacterTest, LayerCrossFadeTakesHalfASecondOrJumpsWhenNothingElseIsFull) {
    Racer();
    ASSERT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f);
    anim->StartDance(2);  // run ends (0.1 s), then the dance layer fades in over physics steps
    Frames(5);
    const int dance = static_cast<int>(MoveType::dance);
    // The fade may already have made a step by now, so the later check measures the gain from this
    // value instead of from 0.
    const float started = animator->GetLayerWeight(dance);
    EXPECT_LT(started, 0.1f);
    Frames(12);  // about a quarter second in
    // A half-second fade gains 2 per second, so 12 steps of 0.02 s add 0.48. The run layer loses
    // what the dance layer gains, which keeps their sum at 1.
    EXPECT_NEAR(animator->GetLayerWeight(dance), started + 0.48f, 0.05f);
    EXPECT_NEAR(animator->GetLayerWeight(0) + animator->GetLayerWeight(dance), 1.0f, 1e-4f);
    // Fifteen more steps would add another 0.6 and overshoot, so this also shows that the weights
    // stop at 1 and 0.
    Frames(15);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(dance), 1.0f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 0.0f);
    // Nothing at full weight: the next move's layer is simply set.
    for (int l = 0; l < animator->layerCount(); ++l) animator->SetLayerWeight(l, 0.5f);
    anim->FindAnim(MoveType::slideRun)->StartAnim();
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(static_cast<int>(MoveType::slideRun)), 1.0f);
}

TEST_F(CharacterTest, UpdateLayerLeavesOnlyTheGivenLayerAndTheSpareOne) {
    Racer();
    // Starting from 0.3 tells a layer that was left alone apart from one that was set to 0 or 1.
    for (int l = 0; l < animator->layerCount(); ++l) animator->SetLayerWeight(l, 0.3f);
    anim->UpdateLayer(4);
    for (int l = 0; l < 12; ++l) EXPECT_FLOAT_EQ(animator->GetLayerWeight(l), l == 4 ? 1.0f : 0.0f) << l;
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(12), 0.3f);
}

TEST_F(CharacterTest, ADanceStartedWhileDancingIsIgnoredAndTheRacerStaysPut) {
    Racer();
    // SetAnimation picks the dance and PlayFinishAnimation starts it. The 30 frames, 0.6 s, cover
    // the 0.1 s end of the run and the half-second fade, so dance 7 is requested while dance 3 is
    // under way.
    racer->SetAnimation(3);
    racer->PlayFinishAnimation();
    Frames(30);
    anim->StartDance(7);
    EXPECT_FLOAT_EQ(animator->GetFloat("DanceId"), 3.0f);
    EXPECT_EQ(anim->currentMoveType, MoveType::dance);
    const float z = Z();
    MoveFrame(MoveType::run);
    EXPECT_EQ(Z(), z);
    // Ending the dance clears the id and leaves forward as it was.
    auto* d = anim->FindAnim(MoveType::dance);
    // Any value other than 0 would do: it makes a reset of forward by EndAnim visible.
    d->forward = 0.7f;
    d->EndAnim(true);
    EXPECT_FLOAT_EQ(animator->GetFloat("DanceId"), -1.0f);
    EXPECT_FLOAT_EQ(d->forward, 0.7f);
}

TEST_F(CharacterTest, SmoothedTurnLeansTowardsALookPointOnTheRight) {
    Racer();
    anim->SetTurn(racer->transform().position() + Vector3(1, 0, 1));  // 45 degrees right
    // The cosine of 45 degrees is about 0.707, so the lean is 0.293 times the gain, capped at 1.
    // One smoothed step from 0 then covers 2 * 0.02, or 4%, of it.
    const float target = std::min(1.0f, (1 - std::cos(0.785398f)) * qo_Anim_Manager::kTurnGain);
    EXPECT_NEAR(animator->GetFloat("Turn"), target * 2 * kDt, 1e-4f);
    anim->SetTurn(racer->transform().position() + Vector3(-1, 0, 1));
    EXPECT_LT(animator->GetFloat("Turn"), target * 2 * kDt);
    // Height is dropped before the directions are compared. (0, 5, 0) has nothing left and gives
    // 0, while (2, 3, 0) and (1, -7, 0) both flatten onto the x axis and give 1 whatever their
    // length.
    EXPECT_FLOAT_EQ(qo_Anim_Manager::DotVertical({0, 5, 0}, {1, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(qo_Anim_Manager::DotVertical({2, 3, 0}, {1, -7, 0}), 1.0f);
}

// ---- falling and respawning -------------------------------------------------------------------

TEST_F(CharacterTest, AFailPushOfTenGivesThePelvisFiveAndAHalfAndIsNotRepeated) {
    Racer();
    racer->Fail({10, 0, 0});
    Rigidbody* pelvis = anim->pelvis.get();
    EXPECT_TRUE(anim->isRagdollActive);
    EXPECT_TRUE(pelvis->velocity() == Vector3(5.5f, 0, 0));
    EXPECT_FALSE(racer->IsActive);
    // While the racer is down the inner capsule is off and the inner body kinematic; a respawn has
    // to turn the capsule on again, as the next test checks.
    EXPECT_FALSE(anim->innerCapsule->enabled());
    EXPECT_TRUE(anim->innerRigid->isKinematic());
    anim->AddRagdollForce({10, 0, 0});  // a second push while down changes nothing
    EXPECT_TRUE(pelvis->velocity() == Vector3(5.5f, 0, 0));
}

TEST_F(CharacterTest, RespawnIntoRunTakesInputAtOnceWithForwardZero) {
    Racer();
    for (int i = 0; i < 30; ++i) MoveFrame(MoveType::run);
    // A single frame only requests the new move; its end and start durations have not passed when
    // the fall comes.
    MoveFrame(MoveType::unbalancedRun);  // falls in the middle of a switch
    racer->Fail({0, 0, 8});
    Frames(3);
    ASSERT_TRUE(anim->isRagdollActive);
    // Respawns by hand after three frames, well before the racer's own respawn about a second
    // after the fall.
    anim->ReSpawnPlayer(MoveType::run);
    EXPECT_EQ(anim->currentAnim->moveType, MoveType::run);
    EXPECT_FALSE(anim->isRagdollActive);
    EXPECT_FALSE(model->GetComponentInChildren<Ragdoll>()->isRagdoll());
    EXPECT_TRUE(anim->innerCapsule->enabled());
    EXPECT_FLOAT_EQ(anim->GetForward(), 0.0f);
    EXPECT_FLOAT_EQ(animator->GetFloat("DanceId"), -1.0f);
    // Ready at once, without the start duration an ordinary switch waits for, so the very next
    // move must change Z.
    EXPECT_TRUE(anim->currentAnim->isReady);
    const float z = Z();
    MoveFrame(MoveType::run);
    EXPECT_GT(Z(), z);
    Frames(30);  // the switch pending before the fall never lands
    EXPECT_EQ(anim->currentMoveType, MoveType::run);
}

TEST_F(CharacterTest, AFailedRacerRespawnsAfterTheRespawnTime) {
    Racer();
    racer->Fail({0, 0, 5});
    // 49 frames are 0.98 s and two more make 1.02 s, which brackets a respawn time of one second.
    Frames(49);
    EXPECT_FALSE(racer->IsActive);
    Frames(2);
    EXPECT_TRUE(racer->IsActive);
    EXPECT_FALSE(anim->isRagdollActive);
}

TEST_F(CharacterTest, OnABonusLevelTheFallenBodyIsHiddenFourSecondsLater) {
    for (bool bonus : {false, true}) {
        SCOPED_TRACE(bonus ? "bonus level" : "normal level");
        // SetUp runs once for both cases, so the static state is cleared again for each.
        StaticResets::RunAll();
        auto* race = scene.CreateGameObject("Race")->AddComponent<GamePlayManager>();
        race->IsBonusLevel = bonus;
        Racer();
        // Pushes through the manager and not through Fail, whose respawn after about a second
        // would fall inside the wait.
        anim->AddRagdollForce({0, 0, 3});
        // 195 frames are 3.9 s and ten more make 4.1 s, one check on each side of the four
        // seconds.
        Frames(195);
        EXPECT_TRUE(anim->pelvis->gameObject()->activeSelf());
        Frames(10);
        EXPECT_EQ(anim->pelvis->gameObject()->activeSelf(), !bonus);
        Destroy(race->gameObject());
        Destroy(racer->gameObject());
        // Lets the destruction take effect, so the second case runs with only its own race and
        // racer.
        Frames(1);
    }
}

TEST_F(CharacterTest, ResetAnimStandsTheModelUpInTheRun) {
    Racer();
    anim->StartDance(1);
    Frames(5);
    racer->Fail({0, 0, 5});
    anim->ResetAnim();
    EXPECT_FALSE(anim->isRagdollActive);
    // The run layer is at full weight straight after the call, without a fade, while the script
    // gets 20 more frames to become ready.
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f);
    Frames(20);
    EXPECT_EQ(anim->currentMoveType, MoveType::run);
    EXPECT_TRUE(anim->currentAnim->isReady);
    EXPECT_FLOAT_EQ(animator->GetFloat("DanceId"), -1.0f);
}

TEST_F(CharacterTest, PositionOffsetAndResetPlayerPutTheInnerObjectBack) {
    Racer();
    model->SetPositionOffset(0.3f);
    EXPECT_TRUE(model->InnerObject->transform().localPosition() == Vector3(0.3f, 0, 0));
    // Disturbs position, rotation and the kinematic flag together. ResetPlayer must return to the
    // 0.3 offset, not to zero, so the offset has to survive the reset.
    model->InnerObject->transform().SetLocalPosition({1, 2, 3});
    model->InnerObject->transform().SetLocalRotation(Quaternion::Euler(40, 0, 0));
    model->_rigidbody->SetIsKinematic(true);
    model->ResetPlayer();
    EXPECT_TRUE(model->InnerObject->transform().localPosition() == Vector3(0.3f, 0, 0));
    EXPECT_TRUE(model->InnerObject->transform().localRotation() == Quaternion::identity());
    EXPECT_FALSE(model->_rigidbody->isKinematic());
}

// ---- slide run ----------------------------------------------------------------------------------

struct SlideRunTest : CharacterTest {
    qo_road* Road(const std::string& n, float z) {
        GameObject* go = scene.CreateGameObject(n);
        // The centre lies half the box height below zero, which puts the top face at y = 0. With a
        // depth of 2, pieces at z = 0 and z = 2 meet at z = 1.
        go->transform().SetPosition({0, -0.25f, z});
        go->AddComponent<BoxCollider>()->SetSize({3, 0.5f, 2});
        return go->AddComponent<qo_road>();
    }
    qo_skin_anim* Slide() {
        // A respawn enters the slide run at once, skipping the switch times. The cast is unchecked
        // and relies on the slideRun script being a qo_skin_anim.
        anim->ReSpawnPlayer(MoveType::slideRun);
        return static_cast<qo_skin_anim*>(anim->FindAnim(MoveType::slideRun));
    }
};

TEST_F(SlideRunTest, NoRoadBelowFailsAtOnceWithTheForwardPush) {
    Racer();
    qo_skin_anim* slide = Slide();
    Frames(1);
    EXPECT_FALSE(racer->IsActive);
    EXPECT_FALSE(slide->isReady);
    EXPECT_TRUE(anim->isRagdollActive);
    EXPECT_NEAR(anim->pelvis->velocity().z, 5 * qo_Anim_Manager::kRagdollPushFactor, 1e-3f);
}

TEST_F(SlideRunTest, RidesOneRoadAtATimeAndSwitchesToTheNext) {
    qo_road* first = Road("First", 0);
    qo_road* second = Road("Second", 2);
    Racer();
    qo_skin_anim* slide = Slide();
    Frames(1);
    ASSERT_TRUE(racer->IsActive);
    EXPECT_EQ(slide->activeRoad.get(), first);
    // The subscriber counts show which road carries the racer: only the piece in use may have one.
    EXPECT_EQ(first->onDeltaChanged.Count(), 1u);
    EXPECT_EQ(second->onDeltaChanged.Count(), 0u);
    first->onDeltaChanged.Raise({0.1f, 0, 0});  // the piece moves: the racer rides along
    EXPECT_NEAR(racer->transform().position().x, 0.1f, 1e-5f);
    // Sixty steps of 0.05 allow 3 units, ample for the seam 1 unit ahead; the loop stops as soon
    // as the road changes.
    for (int i = 0; i < 60 && slide->activeRoad.get() != second; ++i) MoveFrame(MoveType::slideRun, 0.05f);
    EXPECT_EQ(slide->activeRoad.get(), second);
    // A subscription left on the old piece would let its movement keep dragging the racer.
    EXPECT_EQ(first->onDeltaChanged.Count(), 0u);
    EXPECT_EQ(second->onDeltaChanged.Count(), 1u);
    EXPECT_TRUE(racer->IsActive);
    // Leaving the slide run drops the ride.
    MoveFrame(MoveType::run);
    EXPECT_EQ(second->onDeltaChanged.Count(), 0u);
}

}  // namespace

namespace {
// The names of the objects a collider's object touches, in order.
struct Touches : Component {
    std::vector<std::string> names;
    void OnCollisionEnter(const Collision& c) override { names.push_back(c.gameObject ? c.gameObject->name : "?"); }
};
}  // namespace

TEST_F(CharacterTest, RacersPassThroughEachOtherAndStillTouchScenery) {
    GameObject* a = Characters::SpawnCharacter(scene, 0);
    GameObject* b = Characters::SpawnCharacter(scene, 1);
    a->name = "A";
    b->name = "B";
    // The recorder sits on the inner object because that is where the body and the capsule are.
    auto* touches = a->GetComponent<TLX_CharacterBase>()->InnerObject->AddComponent<Touches>();
    GameObject* crate = scene.CreateGameObject("Crate");
    // The crate reaches from z = 0.9 to 1.5 and the walk ends at 39 * 0.04 = 1.56, so the models
    // go all the way into it.
    crate->transform().SetPosition({0, 0.5f, 1.2f});
    crate->AddComponent<BoxCollider>()->SetSize({0.6f, 0.6f, 0.6f});
    // Both walked into the crate side by side, capsules overlapping all the way.
    for (int i = 0; i < 40; ++i) {
        a->transform().SetPosition({0, 0, 0.04f * static_cast<float>(i)});
        b->transform().SetPosition({0.1f, 0, 0.04f * static_cast<float>(i)});
        scene.Frame(kDt);
    }
    // Comparing the whole list rules out an entry for B and also a second one for the crate,
    // although the contact lasts many frames.
    EXPECT_EQ(touches->names, std::vector<std::string>{"Crate"});
}
