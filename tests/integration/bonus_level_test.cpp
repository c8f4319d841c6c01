// The bonus level end to end: the cadence and the menu title, the course, the crowd on its
// formation, the hold, the triggers, the walk to a slot, the end of the round and its screens,
// and the bad content that makes a due bonus level give way to a normal one.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "game/services/AdManager.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/PositionFinder.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_BonusLevelCharactersController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qocolliManager.h"
#include "game/scene/BonusCrowd.h"
#include "game/scene/Characters.h"
#include "game/traversal/qo_Anim_M.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/ui/TLX_BonusFinishUi.h"
#include "game/ui/TLX_BonusLoadingUi.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_ProgressBarScript.h"
#include "game/ui/TLX_UiManager.h"
#include "game/traversal/AnimationScript.h"
#include "engine/anim/Animator.h"
#include "support/Command.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using engine::LogLevel;
using engine::PlayerPrefs;
using engine::Vector3;
using testing_support::GameHarness;
using testing_support::TempDir;

namespace {

struct BonusLevel : ::testing::Test {
    // Season 3 at stage 0: with the default schedule ("2,-1") a bonus level is due.
    void Boot(const std::function<void()>& before = {}) {
        game.BootToInitialized([&] {
            PlayerPrefs::SetInt("CurrentSeason", 3);
            PlayerPrefs::SetInt("CurrentStage", 0);
            if (before) before();
        });
        game.Seconds(0.6f);  // past the loading screen's fade
    }
    // The menu's tap, the intermission and the countdown, as a player meets them.
    void StartByTap() {
        game.Tap(Rect("TapToStart"));
        ASSERT_TRUE(game.RunUntil([&] { return race().isGameStarted; }, 5.0f));
    }
    const engine::RectTransform& Rect(const char* name) {
        engine::GameObject* go = game.scene().Find(name);
        if (!go) throw std::runtime_error(std::string("no object ") + name);
        return *go->GetComponent<engine::RectTransform>();
    }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    PositionFinder& finder() { return *PositionFinder::instance; }
    TLX_UiManager& screens() { return *TLX_UiManager::Instance; }
    std::vector<int> CourseIds() {
        std::vector<int> ids;
        for (const auto& s : LevelManager::Instance->_stages) ids.push_back(s ? s->stageId : -1);
        return ids;
    }
    TLX_BonucActor& Member(std::size_t i) { return finder().players.at(i); }
    Vector3 At(std::size_t i) { return Member(i).player->transform().position(); }
    // Runs frames until no member is walking to a slot.
    bool Settle(float seconds = 8.0f) {
        return game.RunUntil([&] { return finder().CountIn(ActorState::success) == 0; }, seconds);
    }
    GameHarness game;
};

TEST_F(BonusLevel, DueBonusLevelIsBuiltWithTheCrowdInThePlayersShirtOnItsOwnSlots) {
    Boot();
    ASSERT_TRUE(race().IsBonusLevel);
    const LevelRef level = LevelManager::Instance->CurrentLevel;
    EXPECT_EQ(level->levelType, LevelType::BonusLevel);
    EXPECT_GE(level->levelId, 1000);
    EXPECT_LT(level->levelId, 1500);
    const std::vector<int> ids = CourseIds();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 98);
    for (int i : {1, 2}) {
        EXPECT_GE(ids[static_cast<std::size_t>(i)], 50);
        EXPECT_LE(ids[static_cast<std::size_t>(i)], 53);
    }
    EXPECT_EQ(LevelManager::Instance->_stages[3]->name(), "Final Stage");
    // The menu says so, in place of the season bar; the normal racers are off.
    TLX_MainMenuUi& menu = *screens().mainMenuUi;
    EXPECT_TRUE(menu.bonusLevelTitle->activeSelf());
    EXPECT_FALSE(menu.progressBarScript->gameObject()->activeSelf());
    for (const auto& r : race().actors) EXPECT_FALSE(r->gameObject()->activeSelf());

    TLX_BonusLevelCharactersController& crowd = *TLX_BonusLevelCharactersController::Instance;
    ASSERT_EQ(static_cast<int>(crowd.allActors.size()), GameScene::kCrowdSize);
    EXPECT_TRUE(crowd.gameObject()->activeInHierarchy());
    const auto shirt = race().Player()->playerData.skinTexture;
    for (const auto& a : crowd.allActors) {
        TLX_CharacterBase* model = a->SelectedCharacter.get();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->characterId, 0);
        EXPECT_EQ(model->meshRenderer->sharedMaterial(), crowd.bonusActorMaterial);
        EXPECT_TRUE(model->meshRenderer->enabled());
        EXPECT_NE(model->animController->ragdollUtility.get(), nullptr);
    }
    EXPECT_EQ(crowd.bonusActorMaterial->GetTexture("_MainTex"), shirt);
    // Putting another shirt on changes the whole crowd at once.
    const auto other = Characters::ShirtColors().back().texture;
    crowd.SetCharacterTexture(other);
    EXPECT_EQ(crowd.allActors.back()->SelectedCharacter->meshRenderer->sharedMaterial()->GetTexture("_MainTex"), other);

    // Each member on its own slot around the first gathering point; the finder already at the next.
    ASSERT_GE(finder().spawnPoints.size(), 4u);
    EXPECT_EQ(finder().currentSpawnIndex, 1);
    EXPECT_EQ(finder().cameraIndex, 1);
    EXPECT_EQ(crowd.CurrentStage(), LevelManager::Instance->_stages[1].get());
    EXPECT_LT(Vector3::Distance(finder().transform().position(), finder().spawnPoints[1]), 1e-4f);
    for (std::size_t i = 0; i < finder().players.size(); ++i) {
        EXPECT_EQ(Member(i).playerState, ActorState::waiting);
        const Vector3 slot = finder().spawnPoints[0] + finder().points[i].position;
        EXPECT_LT(Vector3::Distance(At(i), slot), 1e-4f) << "member " << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_GT(Vector3::Distance(At(i), At(j)), 0.5f);
    }
    for (const auto& slot : finder().points) EXPECT_EQ(slot.state, qopoint::PointState::empty);
}

TEST_F(BonusLevel, TenMembersOnTenSlotsEachStartOnTheirOwnSlot) {
    // A scene with a crowd of ten: the two last members leave the container.
    Boot([] {
        PositionFinder& f = *PositionFinder::instance;
        for (std::size_t i = 10; i < f.players.size(); ++i) f.players[i].player->SetActive(false);
        f.players.resize(10);
        f.points.resize(10);
    });
    ASSERT_TRUE(race().IsBonusLevel);
    ASSERT_EQ(finder().players.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_LT(Vector3::Distance(At(i), finder().spawnPoints[0] + finder().points[i].position), 1e-4f);
    EXPECT_EQ(finder().cameraIndex, 1);
    EXPECT_EQ(finder().currentSpawnIndex, 1);
}

TEST_F(BonusLevel, TheTapOpensTheIntermissionWhoseBarAndLettersKeepTheirTimes) {
    Boot();
    int loaded = 0;
    screens().bonusLoadingUi->onBonusLevelLoaded += [&] { ++loaded; };
    game.Tap(Rect("TapToStart"));
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::BonusLoading);
    EXPECT_EQ(SeasonManager::LastPlayedBonusLevelSeason(), 3);
    EXPECT_EQ(race().GetActivePlayerCount(), 0);  // no opponents are searched
    TLX_BonusLoadingUi& loading = *screens().bonusLoadingUi;
    ASSERT_GT(loading._fullWidth, 0);
    ASSERT_EQ(loading.bonusLetters.size(), 5u);
    auto* letters = loading.GetComponent<ToolScripts::AnimationScript>();
    const std::vector<float> delays{0.2f, 0.7f, 1.2f, 1.7f, 2.2f};
    ASSERT_EQ(letters->animations.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(letters->animations[i].delayOnStart, delays[i]);
    game.Seconds(0.5f);
    EXPECT_LT(loading.loadingBar->sizeDelta.x, loading._fullWidth * 0.6f);
    game.Seconds(0.55f);
    EXPECT_FLOAT_EQ(loading.loadingBar->sizeDelta.x, loading._fullWidth);
    EXPECT_EQ(loaded, 0);
    game.Seconds(0.9f);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::BonusLoading);
    game.Seconds(0.1f);
    EXPECT_EQ(loaded, 1);
    // The title has flown in from under the screen to its place.
    EXPECT_NEAR(loading.levelText->anchoredPosition.y, 90.0f, 0.5f);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::GamePlay);
    // The short countdown of a bonus level: four pictures 0.4 s apart.
    ASSERT_TRUE(game.RunUntil([&] { return race().isGameStarted; }, 2.0f));
    game.Seconds(3.0f);
    EXPECT_EQ(loaded, 1);
}

TEST_F(BonusLevel, TheHoldPushesTheWaitingCrowdAndLiftingStopsItAtOnce) {
    Boot();
    StartByTap();
    game.ReleasePointer();
    game.Frames(30);
    const float z0 = At(0).z;
    // Touch-down frame, then one held frame raises the push by 0.04 each.
    game.PressPointer();
    game.Frames(11);
    EXPECT_NEAR(finder().forward, 0.40f, 1e-4f);
    EXPECT_GT(At(0).z, z0);
    const float rear = At(finder().players.size() - 1).z;
    game.ReleasePointer();
    game.Frames(1);
    const float stopped = At(0).z;
    game.Frames(5);
    EXPECT_FLOAT_EQ(At(0).z, stopped);
    EXPECT_GT(At(finder().players.size() - 1).z, rear - 1e-6f);
    EXPECT_NEAR(finder().forward, 0.40f - 6 * 0.04f, 1e-4f);
    // Before the race starts, a hold moves nobody.
    for (const auto& p : finder().players) EXPECT_EQ(p.playerState, ActorState::waiting);
}

TEST_F(BonusLevel, MembersPastTheMovePointRunOnByThemselvesAndAFallenOneStaysDown) {
    Boot();
    StartByTap();
    // Hold until the front row is through the move point, then lift.
    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([&] { return finder().CountIn(ActorState::moving) > 0; }, 5.0f));
    game.ReleasePointer();
    game.Frames(2);
    std::size_t runner = 0, waiter = 0;
    for (std::size_t i = 0; i < finder().players.size(); ++i) {
        if (Member(i).playerState == ActorState::moving) runner = i;
        if (Member(i).playerState == ActorState::waiting) waiter = i;
    }
    ASSERT_EQ(Member(waiter).playerState, ActorState::waiting);
    const float runnerZ = At(runner).z, waiterZ = At(waiter).z;
    const float forward = Member(runner).actor->animController()->GetForward();
    game.Frames(20);
    EXPECT_GT(At(runner).z, runnerZ + 0.2f);
    EXPECT_FLOAT_EQ(At(waiter).z, waiterZ);
    EXPECT_GT(Member(runner).actor->animController()->GetForward(), forward);

    // A fall (through the racer, as a hazard's hit) is final: later triggers do not raise it.
    Member(waiter).actor->Fail({0, 1, 3});
    EXPECT_EQ(Member(waiter).playerState, ActorState::died);
    EXPECT_TRUE(Member(waiter).actor->animController()->isRagdollActive);
    finder().SetMovingPlayer(Member(waiter).player.get());
    finder().SetSuccesPlayer(Member(waiter).player.get());
    EXPECT_EQ(Member(waiter).playerState, ActorState::died);
    game.Frames(30);
    EXPECT_FALSE(Member(waiter).actor->IsActive);
    // A fall of a racer that is not in the crowd is only reported.
    finder().SetDiePlayer(race().Player()->animController());
    EXPECT_TRUE(game.Logged(LogLevel::Warning, "Set Die Player is Null!!!"));
}

TEST_F(BonusLevel, AMemberAtTheSuccessLineTakesTheFirstFreeSlotAndTheFinderHopsOnOnceAllAreIn) {
    Boot();
    StartByTap();
    game.ReleasePointer();
    // Every member but two falls; one runs through the success line at full pace, one waits.
    const std::size_t last = 5, other = 9;
    for (std::size_t i = 0; i < finder().players.size(); ++i)
        if (i != last && i != other) Member(i).actor->Fail({0, 1, 0});
    ASSERT_EQ(finder().CountIn(ActorState::died), static_cast<int>(finder().players.size()) - 2);
    qo_Anim_Manager* anim = Member(last).actor->animController();
    anim->UpdateForward(1.0f);
    engine::GameObject* success = nullptr;
    for (engine::Collider* c : LevelManager::Instance->_stages[1]->gameObject()->GetComponentsInChildren<engine::Collider>())
        if (c->gameObject()->tag == "BonusSuccess") success = c->gameObject();
    ASSERT_NE(success, nullptr);
    // Sent on just before the line, past the hazards.
    Member(last).player->transform().SetPosition(success->transform().position() + Vector3(0.4f, 0, -1.2f));
    finder().SetMovingPlayer(Member(last).player.get());
    const Vector3 before = finder().transform().position();
    ASSERT_TRUE(game.RunUntil([&] { return Member(last).playerState == ActorState::success; }, 3.0f));
    // It walks to slot 0 around the finder and keeps its pace on the way.
    EXPECT_EQ(finder().points[0].state, qopoint::PointState::full);
    EXPECT_LT(Vector3::Distance(Member(last).targetPosition, before + finder().points[0].position), 1e-4f);
    EXPECT_GT(Member(last).actorCollision->forward, 0.95f);
    game.Frames(1);
    EXPECT_GT(anim->GetForward(), 0.95f);
    EXPECT_EQ(finder().currentSpawnIndex, 1);  // one still waits behind
    // The other falls: everyone in play is in, so the finder hops on at once, the camera with it.
    Member(other).actor->Fail({0, 1, 0});
    game.Frames(1);
    EXPECT_EQ(finder().currentSpawnIndex, 2);
    EXPECT_EQ(finder().cameraIndex, 2);
    ASSERT_TRUE(Settle());
    EXPECT_LT(Vector3::Distance(At(last), Member(last).targetPosition), PositionFinder::kArriveDistance);
    game.Frames(2);
    EXPECT_EQ(Member(last).playerState, ActorState::waiting);  // settled, ready for the next push
    EXPECT_FALSE(finder().roundReported());
}

TEST_F(BonusLevel, TheWalkToASlotReachesItWhereverItLies) {
    Boot();
    StartByTap();
    game.ReleasePointer();
    // Behind (it circles back), beside within its turning circle, and far ahead to the side.
    const std::vector<Vector3> offsets{{0, 0, -1.5f}, {0.45f, 0, 0.2f}, {-1.2f, 0, 0.05f}, {1.0f, 0, 1.5f}};
    const std::size_t back = finder().players.size() - offsets.size();  // the back row: the move point is far
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        TLX_BonucActor& m = Member(back + k);
        m.player->transform().SetRotation(engine::Quaternion::identity());
        finder().SetSuccesPlayer(m.player.get());
        m.targetPosition = At(back + k) + offsets[k];
        m.actorCollision->forward = 1.0f;
    }
    ASSERT_TRUE(Settle(10.0f));
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        EXPECT_EQ(Member(back + k).playerState, ActorState::finished) << k;
        EXPECT_LT(Vector3::Distance(At(back + k), Member(back + k).targetPosition), PositionFinder::kArriveDistance) << k;
        // Upright all the way.
        EXPECT_NEAR(Member(back + k).player->transform().up().y, 1.0f, 1e-4f);
    }
}

TEST_F(BonusLevel, CompletionCountsDancingAndSuccessfulMembersAndThePayComesOneAndAHalfSecondsLater) {
    Boot();
    StartByTap();
    game.ReleasePointer();
    GameManager& gm = *GameManager::Instance;
    int reported = -1;
    race().onBonusLevelCompleted += [&](int n) { reported = n; };
    // The finale: the finder at its last point, the crowd settled; three fell, four dance.
    finder().levelComplated = true;
    const std::size_t n = finder().players.size();
    for (std::size_t i = 0; i < n; ++i) {
        TLX_BonucActor& m = Member(i);
        m.playerState = i < 3 ? ActorState::died : i < 7 ? ActorState::dancing : ActorState::moving;
    }
    for (std::size_t i = 7; i + 1 < n; ++i) finder().SetSuccesPlayer(Member(i).player.get());
    auto nearSlot = [&](std::size_t i) {  // a short walk, clear of the course's hazards
        Member(i).player->transform().SetPosition(Member(i).targetPosition + Vector3(0, 0, -0.6f));
        Member(i).player->transform().SetRotation(engine::Quaternion::identity());
    };
    for (std::size_t i = 7; i + 1 < n; ++i) nearSlot(i);
    EXPECT_FALSE(finder().roundReported());  // one still running
    const int coins = gm.GoldCount();
    finder().SetSuccesPlayer(Member(n - 1).player.get());
    nearSlot(n - 1);
    ASSERT_TRUE(finder().roundReported());
    const int survivors = static_cast<int>(n) - 3;
    game.Seconds(1.4f);
    EXPECT_EQ(reported, -1);
    EXPECT_EQ(gm.GoldCount(), coins);
    game.Seconds(0.15f);
    EXPECT_EQ(reported, survivors);
    EXPECT_EQ(gm.GoldCount(), coins + survivors * TLX_FirebaseController::BonusLevelGoldPerActor);
    // The finish screen closes the round; a second report is not paid again.
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::BonusCompleted);
    EXPECT_EQ(screens().bonusCompletedUi->actorCountText->text, std::to_string(survivors) + " RUNNERS MADE IT");
    EXPECT_EQ(screens().bonusCompletedUi->goldText->text, std::to_string(gm.GoldCount()));
    race().BonusLevelCompleted(5);
    game.Seconds(2.0f);
    EXPECT_EQ(gm.GoldCount(), coins + survivors * TLX_FirebaseController::BonusLevelGoldPerActor);
    // Members that reach a slot after the last point dance (ids 0..13).
    ASSERT_TRUE(Settle(15.0f));
    for (std::size_t i = 7; i < n; ++i) {
        EXPECT_EQ(Member(i).playerState, ActorState::dancing) << i;
        const float id = Member(i).actor->SelectedCharacter->ModelStateMachine()->GetFloat(AnimParams::DanceId);
        EXPECT_GE(id, 0.0f);
        EXPECT_LE(id, 13.0f);
    }
}

TEST_F(BonusLevel, AMemberOnTheDanceFloorDancesEvenBeforeTheLastWalkerIsIn) {
    Boot();
    StartByTap();
    game.ReleasePointer();
    const std::size_t walker = 0, early = 1;
    for (std::size_t i = 2; i < finder().players.size(); ++i) Member(i).actor->Fail({0, 1, 0});
    // One member still walks to a slot far away: the finder hops on to its last point meanwhile.
    finder().SetSuccesPlayer(Member(walker).player.get());
    Member(walker).targetPosition = At(walker) + Vector3(0, 0, -30);
    finder().GoNextSpawnPosition();
    finder().GoNextSpawnPosition();
    ASSERT_EQ(finder().currentSpawnIndex + 1, static_cast<int>(finder().spawnPoints.size()));
    // The other reaches a slot of the last point before it: no trigger lies beyond, so it dances.
    finder().SetSuccesPlayer(Member(early).player.get());
    Member(early).player->transform().SetPosition(Member(early).targetPosition + Vector3(0, 0, -0.5f));
    Member(early).player->transform().SetRotation(engine::Quaternion::identity());
    ASSERT_TRUE(game.RunUntil([&] { return Member(early).playerState != ActorState::success; }, 2.0f));
    EXPECT_EQ(Member(early).playerState, ActorState::dancing);
    EXPECT_FALSE(finder().levelComplated);
    EXPECT_FALSE(finder().roundReported());
    // The walker falls: everyone left dances, and that ends the round.
    Member(walker).actor->Fail({0, 1, 0});
    game.Frames(2);
    EXPECT_TRUE(finder().roundReported());
    int reported = -1;
    race().onBonusLevelCompleted += [&](int n) { reported = n; };
    game.Seconds(1.6f);
    EXPECT_EQ(reported, 1);
}

TEST_F(BonusLevel, ACrowdThatAllFallsEndsTheRoundAndTheNextLevelIsANormalOne) {
    Boot();
    StartByTap();
    int reported = -1;
    race().onBonusLevelCompleted += [&](int n) { reported = n; };
    for (auto& m : finder().players) m.actor->Fail({1, 0.5f, 0});
    EXPECT_TRUE(finder().roundReported());
    ASSERT_TRUE(game.RunUntil([&] { return reported >= 0; }, 2.0f));
    EXPECT_EQ(reported, 0);
    ASSERT_EQ(screens()._currentPanelType, UiPanelType::BonusCompleted);
    EXPECT_EQ(screens().bonusCompletedUi->actorCountText->text, "NOBODY MADE IT");
    // The exit asks for a video; none fills here, so the screen stays.
    game.Seconds(0.5f);
    game.Tap(Rect("BonusExitButton"));
    EXPECT_EQ(AdManager::instance->RewardType, "BonusExitButton_AD");
    game.Seconds(1.2f);  // the "ad coming" overlay passes
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::BonusCompleted);
    game.Tap(Rect("BonusContinueButton"));
    game.Frames(3);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::MainPanel);
    EXPECT_FALSE(race().IsBonusLevel);
    EXPECT_EQ(LevelManager::Instance->CurrentLevel->levelType, LevelType::NormalLevel);
    EXPECT_FALSE(screens().mainMenuUi->bonusLevelTitle->activeSelf());
    EXPECT_TRUE(screens().mainMenuUi->progressBarScript->gameObject()->activeSelf());
    EXPECT_FALSE(TLX_BonusLevelCharactersController::Instance->gameObject()->activeSelf());
    EXPECT_EQ(GameManager::Instance->UserActionOnFinish, qo_U_Action::Nothing);
    // The season goes on where it was, and the menu's tap searches opponents again.
    EXPECT_EQ(SeasonManager::CurrentSeason(), 3);
    game.Tap(Rect("TapToStart"));
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::SearchPanel);
}

TEST_F(BonusLevel, PlayTheBonusAgainLoadsItOnceMore) {
    Boot();
    StartByTap();
    for (auto& m : finder().players) m.actor->Fail({1, 0.5f, 0});
    ASSERT_TRUE(game.RunUntil([&] { return screens()._currentPanelType == UiPanelType::BonusCompleted; }, 3.0f));
    GameManager::Instance->SetUserActionOnFinish(qo_U_Action::PlayBonusAgain);
    EXPECT_TRUE(race().IsBonusLevel);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::BonusLoading);
    ASSERT_TRUE(game.RunUntil([&] { return race().isGameStarted; }, 4.0f));
    // Everyone stands again, on the first gathering point.
    for (std::size_t i = 0; i < finder().players.size(); ++i) {
        EXPECT_EQ(Member(i).playerState, ActorState::waiting);
        EXPECT_FALSE(Member(i).actor->animController()->isRagdollActive);
        EXPECT_TRUE(Member(i).actor->IsActive);
    }
}

// Bad crowd content: one error naming it, a normal level instead, the season bar on the menu.
struct BrokenCrowd {
    const char* name;
    std::function<void(PositionFinder&)> breakIt;
    const char* error;
};

TEST_F(BonusLevel, ABrokenCrowdSkipsTheBonusLevelWithOneError) {
    const std::vector<BrokenCrowd> cases{
        {"no members", [](PositionFinder& f) { f.players.clear(); }, "the crowd container has no members"},
        {"fewer slots", [](PositionFinder& f) { f.points.resize(f.players.size() - 3); }, "the formation has 9 slots for 12 members"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness g;
        g.BootToInitialized([&] {
            PlayerPrefs::SetInt("CurrentSeason", 3);
            PlayerPrefs::SetInt("CurrentStage", 0);
            c.breakIt(*PositionFinder::instance);
        });
        g.Frames(2);
        const std::string line = std::string("InitializeLevel: the bonus level is skipped: ") + c.error + "; the season goes on";
        EXPECT_EQ(g.CountLogged(LogLevel::Error, line), 1);
        EXPECT_FALSE(GamePlayManager::Instance->IsBonusLevel);
        EXPECT_EQ(LevelManager::Instance->CurrentLevel->levelType, LevelType::NormalLevel);
        TLX_MainMenuUi& menu = *TLX_UiManager::Instance->mainMenuUi;
        EXPECT_FALSE(menu.bonusLevelTitle->activeSelf());
        EXPECT_TRUE(menu.progressBarScript->gameObject()->activeSelf());
        // A normal race can be played; the menu again does not promise a bonus level.
        GameManager::Instance->SetUserActionOnFinish(qo_U_Action::Exit);
        g.Frames(2);
        EXPECT_EQ(g.CountLogged(LogLevel::Error, line), 1);
        EXPECT_FALSE(menu.bonusLevelTitle->activeSelf());
        GamePlayManager::Instance->StartSearching(false);
        EXPECT_EQ(GamePlayManager::Instance->GetActivePlayerCount(), 3);
    }
}

// The game's own assets with every bonus template stripped of one piece.
void CopyAssetsWithout(const std::string& to, const std::string& tag) {
    namespace fs = std::filesystem;
    fs::copy(DD_ASSET_DIR, to, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(fs::path(to) / "stages")) {
        const std::string file = e.path().filename().string();
        if (!(file.rfind("5", 0) == 0 || file.rfind("98", 0) == 0)) continue;
        std::ifstream in(e.path());
        nlohmann::json j = nlohmann::json::parse(in);
        in.close();
        if (tag == "positionFinders") {
            j["components"][0].erase("positionFinders");
        } else {
            auto& kids = j["children"];
            for (auto it = kids.begin(); it != kids.end();) it = (*it).value("tag", "") == tag ? kids.erase(it) : it + 1;
        }
        std::ofstream(e.path()) << j.dump();
    }
}

TEST(BonusTemplates, ATemplateWithoutGatheringPointsOrTriggersIsLeftOutAndTheBonusLevelSkipped) {
    for (const std::string tag : {"positionFinders", "BonusSuccess", "MovePoint"}) {
        SCOPED_TRACE(tag);
        TempDir assets;
        CopyAssetsWithout(assets.path() + "/assets", tag);
        GameHarness::Options o;
        o.assetDir = assets.path() + "/assets";
        GameHarness g(o);
        g.BootToInitialized([] {
            PlayerPrefs::SetInt("CurrentSeason", 3);
            PlayerPrefs::SetInt("CurrentStage", 0);
        });
        g.Frames(2);
        const std::string what = tag == "positionFinders" ? "gathering points" : "a trigger tagged \"" + tag + "\"";
        bool named = false;
        for (const auto& l : g.logLines())
            named = named || (l.level == LogLevel::Error && l.text.find("50-bonus-saw-run.json left out: a bonus stage needs") != std::string::npos &&
                              l.text.find(what) != std::string::npos);
        EXPECT_TRUE(named);
        EXPECT_EQ(g.CountLogged(LogLevel::Error, "InitializeLevel: the bonus level is skipped: no usable bonus stage templates (ids 50-59); the season goes on"), 1);
        EXPECT_FALSE(GamePlayManager::Instance->IsBonusLevel);
        EXPECT_FALSE(TLX_UiManager::Instance->mainMenuUi->bonusLevelTitle->activeSelf());
        EXPECT_EQ(LevelManager::Instance->CurrentLevel->levelType, LevelType::NormalLevel);
    }
}

TEST(BonusAutopilot, FortyRacesWithSeedTwoPlayABonusLevelAndFinishEveryRace) {
    TempDir data;
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby --headless --autoplay --races 40 --seed 2 --data-dir " + data.path() + " 2>/dev/null";
    const testing_support::CommandRun run = testing_support::RunCommand(cmd);
    EXPECT_EQ(run.exitCode, 0);
    std::istringstream in(run.out);
    const std::regex bonus(R"re(.*"racers":(\d+),.*"coins_before":(\d+),"coins_after":(\d+),"coins_spent":(\d+),"items_owned":\d+,"choice":"BonusContinueButton","bonus":true,"members":(\d+),"survivors":(\d+),"coins_paid":(\d+)(,"ads_shown":.*)?\})re");
    int lines = 0, bonusLevels = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
        EXPECT_EQ(line.find("abandoned"), std::string::npos) << line;
        std::smatch m;
        if (!std::regex_match(line, m, bonus)) continue;
        ++bonusLevels;
        const int members = std::stoi(m[5]), survivors = std::stoi(m[6]), paid = std::stoi(m[7]);
        EXPECT_EQ(std::stoi(m[1]), members);
        EXPECT_EQ(members, GameScene::kCrowdSize);
        EXPECT_LE(survivors, members);
        EXPECT_EQ(paid, survivors * 10);
        EXPECT_EQ(std::stoi(m[3]) - std::stoi(m[2]), paid - std::stoi(m[4])) << line;  // the store may spend after
    }
    EXPECT_EQ(lines, 41);
    EXPECT_GE(bonusLevels, 1);
}

}  // namespace
