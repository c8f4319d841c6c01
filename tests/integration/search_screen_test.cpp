// The opponent search screen end to end: the title's dots, the growing bar, the slots and
// their mannequins, the tip, and the hand-over to the race HUD.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/QORobortControl.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/scene/Characters.h"
#include "game/ui/TLX_SearchingPlayer.h"
#include "game/ui/TLX_SearchingUi.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;

namespace {

// A bot like the scene's own, for races with more racers than the scene carries.
void AddBot(engine::Scene& scene, GamePlayManager& race, int number) {
    // The bot's models, colours and skins are all assigned before EndBuild closes the build, so it
    // is complete by then.
    scene.BeginBuild();
    engine::GameObject* root = scene.CreateGameObject("ExtraBot" + std::to_string(number));
    root->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    std::vector<engine::Ref<TLX_CharacterBase>> models;
    // One model for each character id, in id order, so a position in the list is also the id. Only
    // the model with id 0 starts active.
    for (int id = 0; id < Characters::kCharacterCount; ++id) {
        engine::GameObject* m = Characters::SpawnCharacter(scene, id, &root->transform());
        m->SetActive(id == 0);
        models.emplace_back(m->GetComponent<TLX_CharacterBase>());
    }
    auto* bot = root->AddComponent<AI::QORobortControl>();
    bot->characters = models;
    for (const auto& s : Characters::ShirtColors()) bot->colors.push_back(s.texture);
    for (const auto& s : Characters::ShirtPatterns()) bot->skins.push_back(s.texture);
    // Appending keeps the existing racers' positions and grows the list by one, which the loop in
    // Start relies on.
    race.actors.emplace_back(bot);
    scene.EndBuild();
}

struct SearchScreen : ::testing::Test {
    // Loaded with `racers` taking part in the next search (the player and racers - 1 bots).
    void Start(int racers) {
        game.BootToInitialized([&] {
            GamePlayManager& race = *GamePlayManager::Instance;
            // Adds only the bots that are lacking: with three actors in the scene and five racers
            // wanted, it adds numbers 3 and 4. A scene that already has enough gets none.
            for (int i = static_cast<int>(race.actors.size()); i < racers; ++i)
                AddBot(game.scene(), race, i);
            // The player is not an opponent, so five racers mean a count of 4.
            GamePlayManager::OpponentCount = racers - 1;
        });
        game.Seconds(0.5f);
    }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    TLX_UiManager& screens() { return *TLX_UiManager::Instance; }
    TLX_SearchingUi& search() { return *screens().searchingUi; }
    float FullWidth() { return search()._loadingBarSizeDelta.x; }
    // Counts what follows the fixed title, so "Searching for Other Players.." gives 2. The title
    // must stand at the very start of the text.
    int Dots() {
        const std::string& t = search().searchingText->text;
        EXPECT_EQ(t.rfind(TLX_SearchingUi::kSearchingTitle, 0), 0u) << t;
        return static_cast<int>(t.size() - TLX_SearchingUi::kSearchingTitle.size());
    }
    bool SlotShown(std::size_t i) { return search().players[i]->gameObject()->activeSelf(); }
    // The search counts as over when the race HUD's panel takes the screen, not when some time has
    // passed.
    bool Completed() { return screens()._currentPanelType == UiPanelType::GamePlay; }
    // Actor, model object and mesh renderer must all be on for the mannequin to be seen. The model
    // is tested for null before it is used, since a slot may have no character chosen yet.
    static bool MannequinShown(const TLX_SearchingPlayer& slot) {
        const TLX_ActorControllerBase& a = *slot.actor;
        const TLX_CharacterBase* model = a.SelectedCharacter.get();
        return a._visible && model && model->gameObject()->activeSelf() &&
               model->meshRenderer->enabled();
    }

    // Runs the search the race controller starts, frame by frame, noting each reveal.
    struct Reveal {
        float at;     // seconds after the start of the search
        float width;  // the bar then
    };
    struct Run {
        std::vector<Reveal> reveals;
        // Stays -1 if the search never hands over, so a caller can tell a timeout from a real
        // time.
        float completedAt = -1;
        float widthAtCompletion = -1;
    };
    // Steps one fixed frame at a time and adds up game time itself, so the times are exact to
    // about a frame. A change in the number of dots marks a reveal.
    Run Search() {
        Run run;
        race().StartSearching(false);
        EXPECT_EQ(screens()._currentPanelType, UiPanelType::SearchPanel);
        const float frame = game.app().options().fixedFrameTime;
        float t = 0;
        int dots = Dots();
        EXPECT_EQ(dots, 0);
        float lastWidth = search().LoadingBarWidth();
        // The limit of ten seconds of game time keeps a stuck search from looping forever. Five
        // racers need at most 4 * 0.8 + 0.8 = 4 s.
        while (!Completed() && t < 10) {
            game.Frames(1);
            t += frame;
            // Leaves before the checks below, which are meant for frames where the search screen
            // is still up.
            if (Completed()) break;
            const float width = search().LoadingBarWidth();
            EXPECT_GE(width, lastWidth - 1e-3f) << "the bar never shrinks";
            lastWidth = width;
            // Two dots added in one frame would be noted as a single reveal, so the number of
            // reveals also proves that they came one by one.
            if (Dots() != dots) {
                dots = Dots();
                run.reveals.push_back({t, width});
            }
        }
        run.completedAt = Completed() ? t : -1;
        // Read after the switch to the HUD, so hiding the search screen must leave the bar's width
        // as it was.
        run.widthAtCompletion = search().LoadingBarWidth();
        return run;
    }
    GameHarness game;
};

TEST_F(SearchScreen, ThePlayerAloneSeesNoRevealAndTheRaceHudAfterEightTenths) {
    Start(1);
    ASSERT_EQ(race().GetActivePlayerCount(), 1);
    const Run run = Search();
    EXPECT_TRUE(run.reveals.empty());
    EXPECT_EQ(search().searchingText->text, "Searching for Other Players");
    // 0.8 s is 48 frames. The tolerance of one and a half frames allows for time being counted in
    // whole frames.
    EXPECT_NEAR(run.completedAt, 0.8f, 1.5f / 60);
    EXPECT_TRUE(SlotShown(0));
    for (std::size_t i = 1; i < search().players.size(); ++i) EXPECT_FALSE(SlotShown(i));
}

TEST_F(SearchScreen, FiveRacersAreRevealedOneByOneAsTheBarFills) {
    Start(5);
    ASSERT_EQ(race().GetActivePlayerCount(), 5);
    const Run run = Search();
    ASSERT_EQ(run.reveals.size(), 4u);
    EXPECT_EQ(search().searchingText->text, "Searching for Other Players....");
    const float frame = 1.0f / 60;
    float previous = 0;
    for (std::size_t k = 0; k < run.reveals.size(); ++k) {
        SCOPED_TRACE(k);
        // Each reveal waits its own 0.5 to 0.8 s; the bar is never past the step it moves to.
        EXPECT_GE(run.reveals[k].at - previous, 0.5f - frame);
        // A reveal is noted at the end of the frame it happens in, hence the allowance above the
        // longest wait of 0.8 s.
        EXPECT_LE(run.reveals[k].at - previous, 0.8f + 1.5f * frame);
        // The first reveal (k = 0) may find the bar at up to 2/5 of its width, the last (k = 3) at
        // up to 5/5.
        EXPECT_LE(run.reveals[k].width, FullWidth() * static_cast<float>(k + 2) / 5 + 1e-3f);
        // The bar must also have passed the step before: above 0 at the first reveal and above 3/5
        // at the last.
        EXPECT_GT(run.reveals[k].width, FullWidth() * static_cast<float>(k) / 5);
        previous = run.reveals[k].at;
    }
    // A closing wait follows the last reveal, the same 0.8 s that a player alone sees.
    EXPECT_NEAR(run.completedAt - previous, 0.8f, 1.5f * frame);
    EXPECT_FLOAT_EQ(run.widthAtCompletion, FullWidth());
    EXPECT_GT(FullWidth(), 500);

    // Every slot shows its racer: the player's nickname first, then the opponents' names and
    // characters; the racers stand visible on the course as well.
    const auto racers = race().GetActiveActors();
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TLX_SearchingPlayer& slot = *search().players[i];
        EXPECT_TRUE(SlotShown(i));
        EXPECT_EQ(slot.playerName->text,
                  i == 0 ? GameManager::Instance->Nickname() : racers[i]->playerData.name);
        // The slot shows a mannequin and not the racer itself, so the character ids are compared
        // rather than the objects.
        EXPECT_EQ(slot.actor->SelectedCharacter->characterId,
                  racers[i]->SelectedCharacter->characterId);
        EXPECT_TRUE(MannequinShown(slot));
        EXPECT_TRUE(racers[i]->_visible);
        EXPECT_TRUE(search().playerPlatforms[i]->activeSelf());
    }
}

TEST_F(SearchScreen, SlotsAreCentredWithThePadsUnderThem) {
    for (int n : {1, 3, 5}) {
        SCOPED_TRACE(n);
        // Each count gets a game of its own, shut down at the end of the pass, so no slot
        // positions carry over.
        Start(n);
        race().StartSearching(false);
        TLX_SearchingUi& ui = search();
        ASSERT_GE(ui.players.size(), 5u);
        ASSERT_LE(ui.playerPlatforms.size(), ui.players.size());
        // Slots stand 0.8 apart around zero: one racer at 0, three at -0.8, 0 and 0.8, five from
        // -1.6 to 1.6.
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(ui.players[static_cast<std::size_t>(i)]->transform().localPosition().x,
                        0.8f * (i - (n - 1) / 2.0f), 1e-4f);
        // There may be fewer pads than slots, so the loop runs over the pads. Pad i belongs to
        // slot i, and both lists must keep that order.
        for (std::size_t i = 0; i < ui.playerPlatforms.size(); ++i) {
            const engine::Vector3 d = ui.playerPlatforms[i]->transform().position() -
                                      ui.players[i]->transform().position();
            EXPECT_LT(d.magnitude(), 1e-4f) << i;
            // Pads for racers who take part are on from the start, before their slots are
            // revealed; the rest are off.
            EXPECT_EQ(ui.playerPlatforms[i]->activeSelf(), static_cast<int>(i) < n) << i;
        }
        game.Shutdown();
    }
}

TEST_F(SearchScreen, ASecondShowingStartsAgainFromAnEmptyBar) {
    Start(3);
    const Run first = Search();
    ASSERT_EQ(first.reveals.size(), 2u);
    ASSERT_TRUE(SlotShown(2));
    race().StartSearching(false);  // try again: new opponents
    // Checked before a frame passes: the reset happens within the call itself, so the old result
    // is never shown again.
    EXPECT_FLOAT_EQ(search().LoadingBarWidth(), 0);
    EXPECT_EQ(search().searchingText->text, "Searching for Other Players");
    EXPECT_TRUE(SlotShown(0));
    EXPECT_FALSE(SlotShown(1));
    EXPECT_FALSE(SlotShown(2));
    EXPECT_TRUE(search().playerPlatforms[2]->activeSelf());  // the pads wait for them
    // Two reveals and the closing wait take at most 3 * 0.8 = 2.4 s, so the second search has
    // ended by now.
    game.Seconds(2.5f);
    EXPECT_EQ(Dots(), 2);
    EXPECT_TRUE(SlotShown(1));
    EXPECT_TRUE(SlotShown(2));
}

TEST_F(SearchScreen, ASearchStartedDuringAnotherReplacesItAndHandsOverOnce) {
    Start(3);
    int handovers = 0;
    race().StartSearching(false);
    // Between the shortest and longest wait for a reveal, so the first search is interrupted
    // before it can finish.
    game.Seconds(0.6f);
    race().StartSearching(false);
    // Takes the place of the action set by the race controller, so the hand-over is only counted
    // here.
    search()._searchCompletedAction = [&] { ++handovers; };
    game.Seconds(3.5f);
    EXPECT_EQ(handovers, 1);
    // Dots added by a search still running in the background would push this above two.
    EXPECT_EQ(Dots(), 2);
}

TEST_F(SearchScreen, TheTipIsOneOfTwoAndBothTurnUp) {
    Start(1);
    std::set<std::string> tips;
    // If both tips are equally likely, sixteen draws miss one of them about once in 32,768 runs.
    for (int i = 0; i < 16; ++i) {
        race().StartSearching(false);
        tips.insert(search().tipText->text);
        // Outlasts the 0.8 s search of a player alone, so each round starts after the one before
        // has ended.
        game.Seconds(0.9f);
    }
    // Comparing whole sets also rejects a third text.
    EXPECT_EQ(tips, (std::set<std::string>{"Hold to move", "The last one is eliminated"}));
}

TEST_F(SearchScreen, TheMannequinsStayOutOfTheRace) {
    Start(3);
    const Run run = Search();
    // Rules out a timeout, which would leave -1 here and the race not started.
    ASSERT_GT(run.completedAt, 0);
    TLX_SearchingUi& ui = search();
    // Covers the slots that no racer used as well: their mannequins must stay out of the actor
    // list and have their colliders off, or they could touch the racers.
    for (const auto& slot : ui.players) {
        TLX_ActorControllerBase* mannequin = slot->actor.get();
        EXPECT_EQ(std::find(race().actors.begin(), race().actors.end(), mannequin),
                  race().actors.end());
        for (auto* c : mannequin->gameObject()->GetComponentsInChildren<engine::Collider>(true))
            EXPECT_FALSE(c->enabled());
    }
    // The race is on: the stage is put away and only the racers remain.
    EXPECT_FALSE(ui.searchPlatform->activeInHierarchy());
    EXPECT_FALSE(ui.searchView->gameObject()->activeInHierarchy());
    // The mannequins must not be counted as players, so the three who searched are still three.
    EXPECT_EQ(race().GetActivePlayerCount(), 3);
}

}  // namespace
