// Obstacle contacts turning into a push and a fail, and the bots' see-through look.
#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/QORobortControl.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/tools/ColliderListener.h"
#include "integration/GameHarness.h"

using engine::Vector3;
using testing_support::GameHarness;

namespace {

// A racer that records the push it fails with.
struct RecordingRacer : TLX_ActorControllerBase {
    int fails = 0;
    Vector3 force{};
    // Only records the call and leaves the racer up, so the same racer can be hit again and again.
    void Fail(const Vector3& f) override {
        ++fails;
        force = f;
    }
};

// Feeds hand-made collisions to a recording racer, so the push can be checked without simulating
// an impact. The race is started in SetUp because contacts outside a running race are ignored.
struct RaceHits : ::testing::Test {
    void SetUp() override {
        game.BootToInitialized();
        racer = game.scene().CreateGameObject("Recorder")->AddComponent<RecordingRacer>();
        obstacle = game.scene().CreateGameObject("Hammer");
        obstacle->tag = "Obstacle";
        game.Frames(1);
        GamePlayManager::Instance->StartGame();
    }
    // Raises a collision with a single contact point on the racer's relay. With no other object
    // given, the tagged hammer is the one that hits.
    void Hit(Vector3 contact, Vector3 relativeVelocity, engine::GameObject* other = nullptr) {
        engine::Collision c;
        c.gameObject = other ? other : obstacle;
        c.contacts.push_back({});
        c.contacts.back().point = contact;
        c.relativeVelocity = relativeVelocity;
        racer->ColliderListener->onCollisionEnter.Raise(c);
    }
    GameHarness game;
    RecordingRacer* racer = nullptr;
    engine::GameObject* obstacle = nullptr;
};

TEST_F(RaceHits, AnObstacleContactPushesAlongTheOffsetCappedAtFifteen) {
    struct Case {
        Vector3 contact, velocity, force;
    };
    // The racer stands at the origin; the push follows the horizontal line from the contact.
    const Case cases[] = {
        {{0, 0.5f, -1}, {0, 0, 0.05f}, {0, 10, 5}},       // (v + up 0.1) x 100
        {{0, 0, -1}, {3, 1, 20}, {0, 0.075f, 14.9998f}},  // cut to length 15
        {{0, 1, 0}, {5, 5, 5}, {0, 0, 0}},                 // no horizontal offset: no push
        {{-1, 0, 0}, {0, 0, 9}, {0, 10, 0}},               // velocity across the offset is dropped
    };
    for (const Case& c : cases) {
        // Reset for each case, so the check for one fail is not met by an earlier hit.
        racer->fails = 0;
        Hit(c.contact, c.velocity);
        ASSERT_EQ(racer->fails, 1);
        EXPECT_NEAR(racer->force.x, c.force.x, 1e-3f);
        EXPECT_NEAR(racer->force.y, c.force.y, 1e-3f);
        EXPECT_NEAR(racer->force.z, c.force.z, 1e-3f);
        EXPECT_LE(racer->force.magnitude(), 15.0f + 1e-4f);
    }
}

// Each half changes one condition: first the tag, with the race running, then the race flag, with
// the real obstacle.
TEST_F(RaceHits, OnlyObstaclesDuringTheRaceFail) {
    engine::GameObject* ground = game.scene().CreateGameObject("Road");
    ground->tag = "Ground";
    Hit({0, 0, -1}, {0, 0, 1}, ground);
    EXPECT_EQ(racer->fails, 0);
    GamePlayManager::Instance->isGameStarted = false;
    Hit({0, 0, -1}, {0, 0, 1});
    EXPECT_EQ(racer->fails, 0);
}

TEST_F(RaceHits, ARealRacerIsFrozenPushedOnceAndDownUntilItsRespawn) {
    GamePlayManager::Instance->StartSearching(false);
    GamePlayManager::Instance->StartGame();
    game.Frames(12);
    PlayerController& player = *PlayerController::Instance;
    engine::Collision c;
    c.gameObject = obstacle;
    c.contacts.push_back({});
    // The contact lies in front of the player and the velocity points back at him, so the push has
    // a part along the offset.
    c.contacts.back().point = player.transform().position() + Vector3(0, 0.5f, 0.3f);
    c.relativeVelocity = {0, 0, -4};
    player.ColliderListener->onCollisionEnter.Raise(c);
    EXPECT_FALSE(player.IsActive);
    EXPECT_TRUE(player.SelectedCharacter->_rigidbody->isKinematic());
    EXPECT_EQ(player.cntyou, 1);
    player.ColliderListener->onCollisionEnter.Raise(c);  // during the fall: nothing more
    EXPECT_EQ(player.cntyou, 1);
}

// The look changes about 0.2 s after the bot enters the stage: still opaque at 0.15 s, see-through
// at 0.25 s.
TEST_F(RaceHits, ABotTurnsSeeThroughOnWalkInTheMiddleStagesAfterAFifthOfASecond) {
    GamePlayManager::OpponentCount = 1;
    GamePlayManager::Instance->StartSearching(false);
    GamePlayManager::Instance->StartGame();
    auto* bot = dynamic_cast<AI::QORobortControl*>(GamePlayManager::Instance->actors[1].get());
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(bot->transparentMaterial);
    // Set on the next stage before the bot gets there, since StageCompleted moves it on.
    LevelManager::Instance->GetStage(bot->CurrentStageIndex + 1)->actorMustWalkInMiddle = true;
    auto shirt = [&] { return bot->SelectedCharacter->meshRenderer->sharedMaterial(); };
    EXPECT_EQ(shirt(), bot->defaultMaterial);
    bot->StageCompleted();
    game.Seconds(0.15f);
    EXPECT_EQ(shirt(), bot->defaultMaterial);
    game.Seconds(0.1f);
    EXPECT_EQ(shirt(), bot->transparentMaterial);
    // The see-through material must carry the bot's own shirt, or the bot would change its look
    // with the switch.
    EXPECT_EQ(bot->transparentMaterial->mainTexture(), bot->playerData.skinTexture);
    // Back on an ordinary stage after a respawn: opaque again.
    bot->CurrentStage()->actorMustWalkInMiddle = false;
    // The flag is cleared first, so that the respawn finds an ordinary stage and puts the default
    // material back.
    bot->Fail({0, 0, 0});
    game.Seconds(1.1f);
    EXPECT_EQ(shirt(), bot->defaultMaterial);
}

}  // namespace
