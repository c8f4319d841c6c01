// The ranking board of a lost race: rows, marks, colours, the strike-through and the height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/ui/LeaderboardPanel.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "integration/GameHarness.h"

using engine::PlayerPrefs;
using testing_support::GameHarness;

namespace {

struct Leaderboard : ::testing::Test {
    void SetUp() override {
        game.BootToInitialized();
        game.Seconds(0.5f);
    }
    // Looked up on each call, so it still finds the current board after a test shuts the game down
    // and boots it again.
    LeaderboardPanel& board() { return TLX_LevelCompletedUi::Instance->leaderboardPanel; }
    LeaderboardItem& row(std::size_t i) { return *board().leaderBoardItems.at(i); }
    // The lose view is up, as when a lost result is set up.
    void ShowBoard() {
        TLX_LevelCompletedUi::Instance->lose->SetActive(true);
        board().leaderBoard->gameObject()->SetActive(true);
    }
    // Reads the object's own flag, so hidden parents make no difference to the result.
    static bool Shown(const engine::Component* c) { return c->gameObject()->activeSelf(); }
    // Each row takes 116 and each gap between neighbouring rows 14, on top of the fixed part. Four
    // rows give 30 + 42 + 464 = 536 plus kExtraHeight; a single row has no gap and gives 146 plus
    // kExtraHeight.
    float Height(int rows) const {
        return 30 + LeaderboardPanel::kExtraHeight + 14.0f * static_cast<float>(rows - 1) + 116.0f * static_cast<float>(rows);
    }
    GameHarness game;
};

TEST_F(Leaderboard, FourRacersGetACrownTwoNumbersAndAStruckSkull) {
    ShowBoard();
    board().LevelFinished({{"Ace", false}, {"Me", true}, {"Cid", false}, {"Dot", false}}, 4);
    const char* names[] = {"Ace", "Me", "Cid", "Dot"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        LeaderboardItem& r = row(i);
        EXPECT_TRUE(r.gameObject()->activeSelf());
        EXPECT_EQ(r.playerNameText->text, names[i]);
        EXPECT_EQ(Shown(r.crownImage.get()), i == 0);
        EXPECT_EQ(Shown(r.skullImage.get()), i == 3);
        EXPECT_EQ(Shown(r.rankText.get()), i == 1 || i == 2);
        // The number is written into every row, including the first and last, where the crown or
        // skull is shown in its place.
        EXPECT_EQ(r.rankText->text, std::to_string(i + 1) + ".");
    }
    EXPECT_EQ(row(1)._bgImage->color, row(1).playerBgColor);
    EXPECT_EQ(row(1).playerNameText->color, row(1).playerNameColor);
    EXPECT_EQ(row(2)._bgImage->color, row(2).defaultBgColor);
    EXPECT_EQ(row(2).playerNameText->color, row(2).defaultNameColor);
    EXPECT_EQ(row(3)._bgImage->color, row(3).lastPlayerBgColor);
    EXPECT_EQ(row(3).playerNameText->color, row(3).lastPlayerNameColor);
    EXPECT_FLOAT_EQ(board().leaderBoard->sizeDelta.y, Height(4));

    // The line grows over half a second of real time, also with the game paused.
    engine::Time::SetTimeScale(0);
    EXPECT_FLOAT_EQ(row(3).strikeThrough->fillAmount, 0);
    // Fifteen frames at 60 a second are a quarter of a second, half of the growing time. One frame
    // adds about 0.033, so the tolerance allows for one frame of difference.
    game.Frames(15);
    EXPECT_NEAR(row(3).strikeThrough->fillAmount, 0.5f, 0.04f);
    // Now 35 frames in, past the 30 the line needs, so the fill must have stopped at exactly 1.
    game.Frames(20);
    EXPECT_FLOAT_EQ(row(3).strikeThrough->fillAmount, 1.0f);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(row(i).strikeThrough->fillAmount, 0);
    // The time scale is set through a static call and not through the fixture, so it is put back
    // before the test ends.
    engine::Time::SetTimeScale(1);
}

TEST_F(Leaderboard, TheLastRankWinsOverThePlayersColoursAndMissingRacersShowAQuestionMark) {
    ShowBoard();
    // The player is third of three here, so both the player's colours and the last rank's colours
    // could apply to row 2.
    board().LevelFinished({{"Ace", false}, {"Bo", false}, {"Me", true}}, 3);
    EXPECT_EQ(row(2)._bgImage->color, row(2).lastPlayerBgColor);
    EXPECT_EQ(row(2).playerNameText->color, row(2).lastPlayerNameColor);
    EXPECT_FALSE(row(3).gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(board().leaderBoard->sizeDelta.y, Height(3));

    // The same board is filled again with two names for a count of three. The count decides which
    // rank is last, so the player in second place gets the player's colours, and the row that held
    // "Me" must now show the placeholder.
    board().LevelFinished({{"Ace", false}, {"Me", true}}, 3);
    EXPECT_EQ(row(1)._bgImage->color, row(1).playerBgColor);
    EXPECT_EQ(row(2).playerNameText->text, "?");
    EXPECT_TRUE(Shown(row(2).skullImage.get()));
    EXPECT_FALSE(Shown(row(2).rankText.get()));
}

TEST_F(Leaderboard, ALoneRacerIsCrownedAndStruckOut) {
    // SetUp has already booted a game with the usual opponents, so it is shut down and booted
    // again with the count set in the boot hook.
    game.Shutdown();
    game.BootToInitialized([] { GamePlayManager::OpponentCount = 0; });
    game.Seconds(0.5f);
    GamePlayManager& race = *GamePlayManager::Instance;
    race.StartSearching(false);
    race.StartGame();
    game.Frames(3);
    ASSERT_EQ(race.GetActivePlayerCount(), 1);
    PlayerController& player = *PlayerController::Instance;
    // Jumping to the last stage makes the next StageCompleted finish the course without running
    // it: with five stages the index becomes 4.
    player.CurrentStageIndex = static_cast<int>(LevelManager::Instance->_stages.size()) - 1;
    player.StageCompleted();
    // First of one is also last: the level is lost.
    ASSERT_TRUE(game.RunUntil([] { return TLX_LevelCompletedUi::Instance->lose->activeInHierarchy(); }, 6));
    // Longer than the half second the strike-through takes, so its fill can be compared with
    // exactly 1 below.
    game.Seconds(0.6f);
    LeaderboardItem& only = row(0);
    EXPECT_EQ(only.playerNameText->text, player.playerData.name);
    EXPECT_TRUE(Shown(only.crownImage.get()));
    EXPECT_TRUE(Shown(only.skullImage.get()));
    EXPECT_FALSE(Shown(only.rankText.get()));
    EXPECT_FLOAT_EQ(only.strikeThrough->fillAmount, 1.0f);
    for (std::size_t i = 1; i < board().leaderBoardItems.size(); ++i) EXPECT_FALSE(row(i).gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(board().leaderBoard->sizeDelta.y, Height(1));
}

}  // namespace
