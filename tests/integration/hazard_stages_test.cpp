// The crumbling road, the pop-up walls, the saws and the slider gaps in real races: who a road
// remembers, who falls with it, its re-arming, and bots getting through the timed stages.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/physics/Collider.h"
#include "game/course/LevelManager.h"
#include "game/course/qo_road.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/tools/ColliderListener.h"
#include "game/traversal/Shake.h"
#include "game/traversal/TLX_FallingRoadScript.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;

namespace {

// Plays whole races over courses built from chosen obstacle stages and judges them by stage
// progress, recorded falls and the height of road parts. Race boots the game, installs the level,
// searches, waits for the start and then hooks the failure event of the racers on the field, so
// later assertions can read falls. The start takes stage index 0, so the first obstacle id is at
// index 1 and the finish follows the last one. Tests move the player by holding or releasing the
// pointer, or skip movement by raising trigger events and calling StartFalling themselves.
struct HazardStages : ::testing::Test {
    // A course of these obstacle stages between the start and the finish, searched and started.
    void Race(std::vector<int> ids, int opponents, bool hold = true) {
        game.BootToInitialized([opponents] { GamePlayManager::OpponentCount = opponents; });
        game.Seconds(0.5f);
        // Kept in the fixture so that a test can hand the same Level to InitializeLevel a second
        // time.
        level = std::make_shared<Level>();
        level->levelId = 950;
        // The list was taken by value, so moving it leaves the caller's own list whole; the
        // timed-hazard test still reads c.ids afterwards.
        level->obstacleIds = std::move(ids);
        race().InitializeLevel(0, level);
        race().StartSearching(false);
        // Pressed before the wait, so the player runs from the first moment of the race. With hold
        // false it stays at the start.
        if (hold) game.PressPointer();
        // A fatal assertion only leaves this helper: after a timeout the calling test goes on,
        // with no fall handlers attached.
        ASSERT_TRUE(game.RunUntil([this] { return race().isGameStarted; }, 10));
        for (const auto& r : race()._activeActors)
            r->onStageFailed.Add([this, racer = r.get()](qo_stage* s) { falls[racer].push_back(s ? s->stageId : -1); });
    }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    TLX_ActorControllerBase& player() { return *race().Player(); }
    qo_stage* Stage(int index) { return LevelManager::Instance->_stages.at(static_cast<std::size_t>(index)).get(); }
    // The crumbling stage's lane roads, left to right.
    std::vector<TLX_FallingRoadScript*> Roads(int index) {
        // Index 1 is the middle of the three lanes; tests count on this order when they check the
        // neighbours at 0 and 2.
        return Stage(index)->gameObject()->GetComponentsInChildren<TLX_FallingRoadScript>();
    }
    static engine::Collider& TriggerOf(TLX_FallingRoadScript& road) {
        return *road.transform().GetChild(0)->gameObject()->GetComponent<engine::Collider>();
    }
    // Local height, so the stage's place in the course does not matter. A whole road reads about
    // -0.2 and a dropped part about -5.2.
    static float PartY(TLX_FallingRoadScript& road, int part) {
        return road.transform().GetChild(TLX_FallingRoadScript::kFirstPart + part)->localPosition().y;
    }
    // A racer merely looked up with falls[racer] gets an empty list, which adds nothing here.
    int FallCount() const {
        int n = 0;
        for (const auto& [racer, stages] : falls) n += static_cast<int>(stages.size());
        return n;
    }
    GameHarness game;
    LevelRef level;
    // Keyed by racer, with one stage id per failure in the order they happened; -1 stands for a
    // failure without a stage.
    std::map<TLX_ActorControllerBase*, std::vector<int>> falls;
};

TEST_F(HazardStages, EveryRacerCrossesTheCrumblingRoadOnItsOwnLane) {
    Race({7}, 2);
    ASSERT_EQ(race().GetActivePlayerCount(), 3);
    const bool through = game.RunUntil(
        [this] {
            for (const auto& r : race()._activeActors)
                if (r->CurrentStageIndex < 2) return false;
            return true;
        },
        20);
    EXPECT_TRUE(through);
    EXPECT_EQ(FallCount(), 0);
    // Each lane fell under the racer running it, so none ran over a road another set off.
    std::set<TLX_ActorControllerBase*> setOff;
    // Three distinct entries from three roads mean no racer set off two. A null would also count
    // as distinct, so two racers and a null would give 3; the separate null check rules that out.
    for (TLX_FallingRoadScript* road : Roads(1)) {
        EXPECT_TRUE(road->_startedToFall);
        setOff.insert(road->_triggeredActor.get());
    }
    EXPECT_EQ(setOff.size(), 3u);
    EXPECT_EQ(setOff.count(nullptr), 0u);
}

TEST_F(HazardStages, TheFirstRacerStaysTheOneTheRoadRemembers) {
    Race({7}, 1, false);
    TLX_FallingRoadScript* road = Roads(1)[1];
    auto bots = race().GetActiveActors();
    // The order of the active racers is not assumed: whichever of the two is not the player is the
    // bot.
    TLX_ActorControllerBase* bot = bots[0].get() == &player() ? bots[1].get() : bots[0].get();
    std::vector<TLX_ActorControllerBase*> raised;
    road->onStageFallen.Add([&](engine::GameObject*, TLX_ActorControllerBase* r) { raised.push_back(r); });
    // A racer that is down sets nothing off; then the player's feet enter, then the bot's.
    bot->IsActive = false;
    // Raising the listener's event by hand stands in for feet entering the trigger, so the order
    // of entry is exact.
    bot->ColliderListener->onTriggerEnter.Raise(TriggerOf(*road));
    EXPECT_FALSE(road->_startedToFall);
    bot->IsActive = true;
    player().ColliderListener->onTriggerEnter.Raise(TriggerOf(*road));
    // The bot's entry has to come while the road is already falling, or it would not test who is
    // remembered.
    game.Seconds(0.3f);
    bot->ColliderListener->onTriggerEnter.Raise(TriggerOf(*road));
    game.Seconds(4.5f);
    EXPECT_EQ(road->_triggeredActor.get(), &player());
    // One event for each part: the bot's later entry must not start a second round of drops.
    EXPECT_EQ(raised.size(), static_cast<std::size_t>(road->PartCount()));
    for (auto* r : raised) EXPECT_EQ(r, &player());
    // Neither lane of its own was touched.
    EXPECT_FALSE(Roads(1)[0]->_startedToFall);
    EXPECT_FALSE(Roads(1)[2]->_startedToFall);
}

TEST_F(HazardStages, ARacerStandingOnTheCrumblingRoadFallsRespawnsAndCrossesTheRebuiltRoad) {
    Race({7}, 0);
    // More than 4.2 into the stage puts the player on the slats, where stopping is fatal.
    ASSERT_TRUE(game.RunUntil([this] { return player().CurrentStageIndex == 1 && player().CurrentDistanceInStage > 4.2f; }, 10));
    game.ReleasePointer();  // stops on the slats; the drop catches up
    ASSERT_TRUE(game.RunUntil([this] { return !player().IsActive; }, 4));
    // The list holds stage ids, so it reads 7 although the stage's index in the course is 1.
    EXPECT_EQ(falls[&player()], (std::vector<int>{7}));
    TLX_FallingRoadScript* road = Roads(1)[1];
    EXPECT_EQ(road->_triggeredActor.get(), &player());
    ASSERT_TRUE(game.RunUntil([this] { return player().IsActive; }, 2));
    EXPECT_EQ(player().CurrentStageIndex, 1);
    EXPECT_FLOAT_EQ(player().CurrentDistanceInStage, 0);
    game.Frames(2);
    // One reset: the road is whole and trembling again, and stays so until the racer returns.
    EXPECT_FALSE(road->_startedToFall);
    for (int part = 0; part < road->PartCount(); ++part) EXPECT_NEAR(PartY(*road, part), -0.2f, 0.01f) << part;
    // The pointer is still up, so nobody touches the road. A drop left over from the first fall
    // would show in this time.
    game.Seconds(3);
    EXPECT_FALSE(road->_startedToFall);
    EXPECT_NEAR(PartY(*road, road->PartCount() - 1), -0.2f, 0.01f);
    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([this] { return player().CurrentStageIndex == 2; }, 12));
    // Still the one fall from before: the second crossing added none.
    EXPECT_EQ(falls[&player()].size(), 1u);
    EXPECT_TRUE(road->_startedToFall);
}

TEST_F(HazardStages, TheReviveOfferTakesOneFallAndTheRoadComesBackUnderThePlayer) {
    Race({7}, 0);
    auto& runner = static_cast<PlayerController&>(player());
    // One short of the limit, so the very next fall brings up the offer instead of an ordinary
    // respawn.
    runner.cntyou = PlayerController::kReviveFail - 1;
    ASSERT_TRUE(game.RunUntil([this] { return player().CurrentStageIndex == 1 && player().CurrentDistanceInStage > 4.2f; }, 10));
    game.ReleasePointer();
    ASSERT_TRUE(game.RunUntil([&] { return runner.IsRevivePanelTrue; }, 4));
    TLX_FallingRoadScript* road = Roads(1)[1];
    game.Seconds(0.9f);  // more parts drop ahead of the standing player during the offer
    EXPECT_TRUE(player().IsActive);
    EXPECT_EQ(runner.cntyou, PlayerController::kReviveFail);
    // The fall that opens the offer is not reported as a stage failure, and the player stays
    // active through it.
    EXPECT_TRUE(falls[&player()].empty());
    game.Seconds(0.3f);  // a respawn time after the fall: the road is whole again
    EXPECT_FALSE(road->_startedToFall);
    for (int part = 0; part < road->PartCount(); ++part) EXPECT_NEAR(PartY(*road, part), -0.2f, 0.01f) << part;
}

TEST_F(HazardStages, LevelInitialisationReArmsAFallenRoad) {
    Race({7}, 0, false);
    TLX_FallingRoadScript* road = Roads(1)[0];
    road->StartFalling(&player());
    game.Seconds(5);
    // A drop of 5 from the resting height: -0.2 - 5 = -5.2.
    ASSERT_NEAR(PartY(*road, 0), -5.2f, 0.01f);
    race().InitializeLevel(0, level);  // the same course, kept
    game.Frames(1);
    // The same object must survive the second initialisation. A newly built road would be whole
    // anyway and prove nothing, and the old pointer could not be read.
    ASSERT_EQ(Roads(1)[0], road);
    EXPECT_FALSE(road->_startedToFall);
    for (int part = 0; part < road->PartCount(); ++part) {
        engine::GameObject* p = road->transform().GetChild(TLX_FallingRoadScript::kFirstPart + part)->gameObject();
        EXPECT_NEAR(PartY(*road, part), -0.2f, 0.01f);
        EXPECT_TRUE(p->GetComponent<ToolScripts::Shake>()->IsActive());
    }
    road->StartFalling(&player());  // armed: it falls again
    game.Seconds(1);
    EXPECT_LT(PartY(*road, 0), -0.5f);
}

TEST_F(HazardStages, SliderPanelsReportEveryStepOfTheirTravelToTheirRiders) {
    Race({11}, 0, false);
    auto pieces = Stage(1)->gameObject()->GetComponentsInChildren<qo_road>();
    ASSERT_EQ(pieces.size(), 2u);
    // Start positions are taken together with the subscriptions below, so the summed steps and the
    // measured travel cover the same stretch of time.
    std::vector<engine::Vector3> summed(pieces.size()), start(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_GE(pieces[i]->index, 0);
        EXPECT_NE(pieces[i]->animationScript.get(), nullptr);
        start[i] = pieces[i]->transform().localPosition();
        // The index is captured by value because the handler outlives this loop; the sums are
        // shared by reference.
        pieces[i]->onDeltaChanged.Add([&summed, i](const engine::Vector3& d) { summed[i] += d; });
    }
    game.Seconds(2.2f);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const engine::Vector3 moved = pieces[i]->transform().localPosition() - start[i];
        EXPECT_GT(moved.magnitude(), 0.5f) << i;  // they slide across the road
        // A step left out or reported twice would leave a gap between the sum and the real travel,
        // and a rider moved by these steps would drift off the panel.
        EXPECT_NEAR((summed[i] - moved).magnitude(), 0, 1e-3f) << i;
    }
}

TEST_F(HazardStages, BotsGetThroughTheTimedHazardStages) {
    struct Case {
        std::vector<int> ids;
    };
    for (const Case& c : {Case{{8, 9}}, Case{{11, 32}}}) {
        SCOPED_TRACE(::testing::PrintToString(c.ids));
        // The keys point at racers of the game that the previous case shut down.
        falls.clear();
        Race(c.ids, 2, false);  // the player stays at the start; the bots race
        // With two obstacle stages this is 3: start 0, obstacles 1 and 2, finish 3.
        const int finish = static_cast<int>(c.ids.size()) + 1;
        // Only arrival counts. A bot may fall, respawn and still pass, so the falls are not
        // checked.
        const bool through = game.RunUntil(
            [&] {
                for (const auto& r : race()._activeActors)
                    if (r.get() != &player() && r->CurrentStageIndex < finish) return false;
                return true;
            },
            90);
        EXPECT_TRUE(through);
        // The fixture's one harness is booted again by the next case's Race.
        game.Shutdown();
    }
}

}  // namespace
