// The swing and trampoline end to end: the player's presses against the obstacle's clock, the
// launched body's catches, landings and falls, the bots crossing, and stages missing a piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/course/LevelManager.h"
#include "game/course/TraversalComponents.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/QORobortControl.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_Anim_Swing.h"
#include "game/traversal/qo_T_Window.h"
#include "game/traversal/qo_T_anim.h"
#include "engine/input/Input.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using testing_support::GameHarness;

namespace {

using Anims::SwingState;

struct Traversal : ::testing::Test {
    // A course of start, the given stages and finish, raced by the player and `bots` bots.
    void Race(std::vector<int> stages, int bots = 0, GameHarness::Options options = {}) {
        game = std::make_unique<GameHarness>(options);
        game->BootToInitialized([bots] { GamePlayManager::OpponentCount = bots; });
        game->Seconds(0.5f);
        auto level = std::make_shared<Level>();
        level->levelId = 900;
        level->obstacleIds = std::move(stages);
        GamePlayManager::Instance->InitializeLevel(0, level);
        GamePlayManager::Instance->StartSearching(false);
        GamePlayManager::Instance->StartGame();
    }
    PlayerController& player() { return *PlayerController::Instance; }
    qo_stage& stage(int i = 1) { return *LevelManager::Instance->GetStage(i); }
    Anims::qo_Anim_Swing& swing() {
        return *dynamic_cast<Anims::qo_Anim_Swing*>(player().animController()->FindAnim(MoveType::swing));
    }
    qo_T_anim& trampoline() { return *dynamic_cast<qo_T_anim*>(player().animController()->FindAnim(MoveType::trampoline)); }
    float Height() { return player().transform().position().y; }
    // Hands whose body is in the physics world (an enabled body is there, collider or not), and
    // of those the ones that can catch (their collider on too).
    int HandsInWorld(bool catching = false) {
        int n = 0;
        for (const auto& h : swing().handColliders)
            if (engine::Rigidbody* b = h.get(); b && b->isActiveAndEnabled()) {
                const auto* c = b->GetComponent<engine::Collider>();
                if (!catching || (c && c->isActiveAndEnabled())) ++n;
            }
        return n;
    }

    // Holds to run until the move of the stretch ahead is the current script and ready.
    void RunToTheEdge(qo_Anim_M& script) {
        game->PressPointer();
        ASSERT_TRUE(game->RunUntil([&] { return player().animController()->currentAnim.get() == &script && script.isReady; }, 15));
        game->ReleasePointer();
        game->Frames(2);
    }
    // Runs on until the stage's obstacle clock passes t, then taps.
    void TapAt(float t) {
        float last = stage().GetCurrentAnimTime();
        ASSERT_TRUE(game->RunUntil(
            [&] {
                const float now = stage().GetCurrentAnimTime();
                const bool passed = last < t && t <= now;
                last = now;
                return passed;
            },
            6));
        game->PressPointer();
        game->Frames(1);
        game->ReleasePointer();
    }
    std::unique_ptr<GameHarness> game;
};

TEST_F(Traversal, APressBeforeTheSwingTakesInputDoesNothing) {
    Race({13});
    game->PressPointer();
    ASSERT_TRUE(game->RunUntil([&] { return player().animController()->currentAnim.get() == &swing(); }, 15));
    ASSERT_FALSE(swing().isReady);
    game->ReleasePointer();
    game->Frames(1);
    const float standing = Height();
    game->PressPointer();
    game->Frames(2);
    EXPECT_EQ(swing().swingState, SwingState::Waiting);
    EXPECT_FLOAT_EQ(Height(), standing);
    game->ReleasePointer();
    ASSERT_TRUE(game->RunUntil([&] { return swing().isReady; }, 2));
    // Ready now, but no press: the runner stands at the edge for as long as it takes.
    game->Seconds(4);
    EXPECT_EQ(swing().swingState, SwingState::Waiting);
    EXPECT_TRUE(player().IsActive);
}

TEST_F(Traversal, ThePressesAgainstTheSwingsClockDecideTheCrossing) {
    // Times are the swing's clock: -1..0 it swings back towards the edge, 0..1 out over the gap.
    struct Case {
        const char* what;
        float jump, jumpOff;  // jumpOff < -5: no second press
        bool catches, crosses;
    } cases[] = {
        {"jump as the bar comes back, off at its far end", -0.65f, 0.85f, true, true},
        {"jump while the bar is out over the gap", 0.5f, -9, false, false},
        {"off while the bar is back near the edge", -0.65f, -0.2f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Race({13});
        EXPECT_EQ(HandsInWorld(), 0);
        RunToTheEdge(swing());
        const float takeOff = Height();
        TapAt(c.jump);
        game->Frames(1);
        EXPECT_EQ(swing().swingState, SwingState::Jumping);
        EXPECT_EQ(HandsInWorld(true), 2);
        EXPECT_FLOAT_EQ(swing()._safePosition, takeOff);
        const bool caught = game->RunUntil([&] { return swing().swingState == SwingState::OnSwing || !player().IsActive; }, 3) &&
                            swing().swingState == SwingState::OnSwing;
        EXPECT_EQ(caught, c.catches);
        if (caught) {
            // Riding: the body hangs under the bar, at rest for the physics.
            ASSERT_NE(swing()._activeSwing.get(), nullptr);
            game->Frames(20);  // past the jump's blend, whose root motion still nudges the body
            EXPECT_NEAR(Height(), swing()._activeSwing->transform().position().y - swing().actorPositionOffset.y, 1e-3f);
            EXPECT_TRUE(player().GetComponent<engine::Rigidbody>()->isKinematic());
            EXPECT_EQ(HandsInWorld(), 0);  // holding the bar, they would only scrape it
            TapAt(c.jumpOff);
        }
        const bool landed = game->RunUntil([&] { return swing().swingState == SwingState::Grounded || !player().IsActive; }, 4) &&
                            player().IsActive;
        EXPECT_EQ(landed, c.crosses);
        if (landed) {
            // Back on the path beyond the gap, running again.
            const auto on = stage().GetSplineResultForDistance(player().CurrentDistanceInStage).position;
            EXPECT_NEAR((player().transform().position() - on).magnitude(), 0, 1e-3f);
            EXPECT_GT(player().CurrentDistanceInStage, 11.0f);
            ASSERT_TRUE(game->RunUntil([&] { return player().animController()->currentMoveType == MoveType::run; }, 2));
            game->PressPointer();
            EXPECT_TRUE(game->RunUntil([&] { return player().CurrentStageIndex == 2; }, 10));
        } else {
            // A fall: below the take-off height, down, and a second later back at the stage's start.
            EXPECT_LT(Height(), takeOff);
            EXPECT_FALSE(player().IsActive);
            ASSERT_TRUE(game->RunUntil([&] { return player().IsActive; }, 2));
            EXPECT_EQ(player().CurrentStageIndex, 1);
            EXPECT_FLOAT_EQ(player().CurrentDistanceInStage, 0);
            EXPECT_EQ(player().animController()->currentMoveType, MoveType::run);
        }
    }
}

TEST_F(Traversal, TheTrampolineThrowsTheRunnerOntoThePathOrLetsItFall) {
    struct Case {
        const char* what;
        float jump;
        bool lands;
    } cases[] = {
        {"jump as the trampoline comes close", -0.3f, true},
        {"jump while it is far out", 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Race({16});
        RunToTheEdge(trampoline());
        const float takeOff = Height();
        TapAt(c.jump);
        game->Frames(1);
        EXPECT_EQ(trampoline().playerState, PlayerState::jumping);
        // A second press in the air changes nothing.
        game->PressPointer();
        game->Frames(1);
        game->ReleasePointer();
        EXPECT_EQ(trampoline().playerState, PlayerState::jumping);
        float highest = takeOff;
        bool bounced = false;
        game->RunUntil(
            [&] {
                highest = std::max(highest, Height());
                bounced = bounced || trampoline().playerState == PlayerState::onTrampoline;
                return trampoline().playerState == PlayerState::finished || !player().IsActive;
            },
            4);
        EXPECT_EQ(bounced, c.lands);
        if (c.lands) {
            EXPECT_GT(highest, takeOff + 5);  // thrown high
            // After the landing's settling the runner is put on the path beyond the gap.
            game->Seconds(trampoline().endDuration + 0.05f);
            const auto on = stage().GetSplineResultForDistance(player().CurrentDistanceInStage).position;
            EXPECT_NEAR((player().transform().position() - on).magnitude(), 0, 1e-3f);
            EXPECT_GT(player().CurrentDistanceInStage, 12.0f);
            EXPECT_TRUE(player().IsActive);
            game->PressPointer();
            EXPECT_TRUE(game->RunUntil([&] { return player().animController()->currentMoveType == MoveType::run; }, 2));
            EXPECT_TRUE(game->RunUntil([&] { return player().CurrentStageIndex == 2; }, 10));
        } else {
            EXPECT_FALSE(player().IsActive);
            EXPECT_LT(Height(), takeOff);
            ASSERT_TRUE(game->RunUntil([&] { return player().IsActive; }, 2));
            EXPECT_FLOAT_EQ(player().CurrentDistanceInStage, 0);
        }
    }
}

TEST_F(Traversal, AJumpCutShortByAResetDoesNotFailTheRacerLater) {
    // A level reset while a racer is in the air: its old jump must not judge where it stands next.
    for (int stageId : {13, 16}) {
        SCOPED_TRACE(stageId);
        Race({stageId});
        qo_Anim_M& move = stageId == 13 ? static_cast<qo_Anim_M&>(swing()) : trampoline();
        RunToTheEdge(move);
        game->PressPointer();
        game->Frames(3);
        game->ReleasePointer();
        ASSERT_GT(Height(), 0.02f);  // in the air
        player().ResetActor();
        int fails = 0;
        player().onStageFailed += [&fails](qo_stage*) { ++fails; };
        game->Frames(1);
        player().transform().SetPosition(player().transform().position() + engine::Vector3(0, -3, 0));  // a lower course
        game->Seconds(1.5f);
        EXPECT_EQ(fails, 0);
        EXPECT_TRUE(player().IsActive);
    }
}

TEST_F(Traversal, ABotCrossesTheSwingsAndTheTrampoline) {
    Race({14, 16}, 1);
    GamePlayManager::SetAiPower(60);
    auto* bot = dynamic_cast<AI::QORobortControl*>(GamePlayManager::Instance->actors[1].get());
    ASSERT_NE(bot, nullptr);
    // The player never runs; the bot goes round alone, falling at times and trying again.
    EXPECT_TRUE(game->RunUntil([&] { return bot->CurrentStageIndex >= 3; }, 90)) << "stuck on stage "
                                                                                  << bot->CurrentStageIndex;
}

// A copy of the game's assets with one stage file changed.
struct BrokenAssets {
    testing_support::TempDir dir;
    explicit BrokenAssets(const std::function<void(nlohmann::json&)>& change) {
        namespace fs = std::filesystem;
        fs::copy(DD_ASSET_DIR, dir.path(), fs::copy_options::recursive);
        const std::string file = dir.path() + "/stages/13-swing-gap.json";
        std::ifstream in(file);
        nlohmann::json j = nlohmann::json::parse(in);
        in.close();
        change(j);
        std::ofstream(file) << j.dump();
    }
};

// Drops every child (at any depth) the predicate picks.
void Drop(nlohmann::json& object, const std::function<bool(const nlohmann::json&)>& pick) {
    if (!object.contains("children")) return;
    auto& kids = object["children"];
    for (auto it = kids.begin(); it != kids.end();)
        if (pick(*it))
            it = kids.erase(it);
        else
            Drop(*it++, pick);
}

TEST_F(Traversal, ASwingStageWithoutItsBarLoadsWithOneErrorAndRacersFallAndComeBack) {
    // No bar to catch, and no decision points either: the bot has to press on its own.
    BrokenAssets assets([](nlohmann::json& j) {
        Drop(j, [](const nlohmann::json& o) { return o.value("tag", "") == "Swing" || o.value("tag", "") == "AiDecisionPoint"; });
    });
    GameHarness::Options o;
    o.assetDir = assets.dir.path();
    Race({13}, 1, o);
    int errors = 0;
    for (const auto& l : game->logLines())
        if (l.level == engine::LogLevel::Error && l.text.find("13-swing-gap.json") != std::string::npos) {
            ++errors;
            EXPECT_NE(l.text.find("\"Swing gap\""), std::string::npos) << l.text;
            EXPECT_NE(l.text.find("no object tagged \"Swing\""), std::string::npos) << l.text;
            EXPECT_EQ(l.text.find("\"Ground\""), std::string::npos) << l.text;
        }
    EXPECT_EQ(errors, 1);
    auto* bot = GamePlayManager::Instance->actors[1].get();
    int botFalls = 0;
    bot->onStageFailed += [&](qo_stage*) { ++botFalls; };
    RunToTheEdge(swing());
    TapAt(-0.65f);
    ASSERT_TRUE(game->RunUntil([&] { return !player().IsActive; }, 3));
    ASSERT_TRUE(game->RunUntil([&] { return player().IsActive; }, 2));
    EXPECT_FLOAT_EQ(player().CurrentDistanceInStage, 0);
    // The bot, unguided, presses after standing ready a while, falls and comes back.
    EXPECT_TRUE(game->RunUntil([&] { return botFalls >= 2; }, 30));
}

TEST(TraversalPieces, EachMissingPieceIsNamedInOneErrorLine) {
    struct Case {
        const char* file;
        const char* dropTag;  // every object with this tag goes
        const char* named;
    } cases[] = {
        {"13-swing-gap.json", "Swing", "no object tagged \"Swing\""},
        {"13-swing-gap.json", "Ground", "no landing tagged \"Ground\""},
        {"16-trampoline-jump.json", "Trampoline", "no object tagged \"Trampoline\""},
        {"16-trampoline-jump.json", "Obstacle", ""},  // nothing it needs is gone: no error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " without " + c.dropTag);
        testing_support::TempDir dir;
        std::ifstream in(std::string(DD_ASSET_DIR) + "/stages/" + c.file);
        nlohmann::json j = nlohmann::json::parse(in);
        Drop(j, [&c](const nlohmann::json& o) { return o.value("tag", "") == c.dropTag; });
        const std::string file = dir.path() + "/" + c.file;
        std::ofstream(file) << j.dump();
        std::vector<std::string> errors;
        const int sink = engine::Log::AddSink([&errors](engine::LogLevel l, const std::string& text) {
            if (l == engine::LogLevel::Error) errors.push_back(text);
        });
        const bool complete = Course::CheckTraversalPieces(file);
        engine::Log::RemoveSink(sink);
        EXPECT_EQ(complete, *c.named == 0);
        ASSERT_EQ(errors.size(), *c.named ? 1u : 0u);
        if (*c.named) {
            EXPECT_NE(errors[0].find(c.file), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(c.named), std::string::npos) << errors[0];
        }
    }
}

TEST(TrampolineWindow, TiltsTowardsThePointerEasingIn) {
    GameHarness game;
    game.BootToInitialized();
    engine::GameObject* sign = game.scene().CreateGameObject("Sign");
    const engine::Quaternion start = engine::Quaternion::Euler(0, 30, 0);
    sign->transform().SetLocalRotation(start);
    auto* tilt = sign->AddComponent<qo_T_Window>();
    // Top right corner (positions count from the bottom left): the full range on both axes.
    engine::Input::SimulatePointerMove(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    game.Frames(2);
    EXPECT_GT(tilt->mRot.x, 0.0f);
    EXPECT_LT(tilt->mRot.x, 0.3f);  // eased, not at once
    game.Seconds(4);
    EXPECT_NEAR(tilt->mRot.x, 1, 1e-3f);
    EXPECT_NEAR(tilt->mRot.y, 1, 1e-3f);
    const engine::Quaternion want = start * engine::Quaternion::Euler(-3, 5, 0);
    EXPECT_NEAR(engine::Quaternion::Angle(sign->transform().localRotation(), want), 0, 0.05f);
}

}  // namespace
