/*
 * Tests level generation from stage templates, and the catalogue file that keeps the generated
 * lists. The generator tests pass small template lists and a seeded random source to
 * GenerateLevelData, then check sizes and turn order with DirOf, ExpectNoTwoSameTurns and All. The
 * catalogue tests write good or damaged JSON into a temporary directory, load it, and check the
 * records that survive and the lines logged. QuietLog collects those lines, so it must exist
 * before the call whose messages are checked. The last test boots the game over a copied asset
 * tree instead of calling LevelData directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/progression/GameManager.h"
#include "game/progression/LevelData.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/tools/DataFile.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using DataScripts::LevelData;
using DataScripts::StageTemplateInfo;
using D = StageDirection;

namespace {

// Turns stderr output off for the length of a test and keeps the text of whatever is logged above
// plain Log level, so a test can demand silence or look for a given complaint.
struct QuietLog {
    QuietLog() {
        engine::Log::SetStderr(false);
        // The sink holds this object's address, so the object must stay where it was built until
        // the destructor removes the sink.
        token = engine::Log::AddSink([this](engine::LogLevel l, const std::string& m) {
            if (l != engine::LogLevel::Log) lines.push_back(m);
        });
    }
    ~QuietLog() {
        engine::Log::RemoveSink(token);
        engine::Log::SetStderr(true);
    }
    int token;
    std::vector<std::string> lines;
};

// Linear search by stageId. An unknown id fails the test without stopping it, and the Straight
// returned then is skipped by ExpectNoTwoSameTurns, so one bad id causes one failure and not a
// chain of them.
D DirOf(int id, const std::vector<StageTemplateInfo>& stages) {
    for (const auto& s : stages)
        if (s.stageId == id) return s.stageDirection;
    ADD_FAILURE() << "unknown id " << id;
    return D::Straight;
}

// Compares each turn with the previous turn, not with the previous stage. Straights are skipped
// without resetting last, so Right, Straight, Right fails just as Right, Right does, while Right,
// Straight, Left passes.
void ExpectNoTwoSameTurns(const std::vector<LevelRef>& levels, const std::vector<StageTemplateInfo>& stages) {
    for (const auto& level : levels) {
        // Straight serves as "no turn yet": d is never Straight at the comparison, so the first
        // turn of a level cannot clash.
        D last = D::Straight;
        for (int id : level->obstacleIds) {
            const D d = DirOf(id, stages);
            if (d == D::Straight) continue;
            EXPECT_NE(d, last) << "level " << level->levelId;
            last = d;
        }
    }
}

// Joins the three lists into a new one. The elements are references to the level records, so the
// records themselves are not duplicated.
std::vector<LevelRef> All(const LevelData& data) {
    std::vector<LevelRef> all = data.generatedLevelsWith2Stages;
    all.insert(all.end(), data.generatedLevelsWith3Stages.begin(), data.generatedLevelsWith3Stages.end());
    all.insert(all.end(), data.generatedLevelsWith2and3Stages.begin(), data.generatedLevelsWith2and3Stages.end());
    return all;
}

TEST(LevelGenerator, FillsThreeListsOfHundredWithTheRightSizes) {
    QuietLog quiet;
    const std::vector<StageTemplateInfo> stages = {{1, D::Straight}, {2, D::Right}, {3, D::Left}, {4, D::Right}};
    engine::RandomGenerator rng(7);
    LevelData data;
    ASSERT_TRUE(data.GenerateLevelData(stages, rng));
    ASSERT_EQ(data.generatedLevelsWith2Stages.size(), 100u);
    ASSERT_EQ(data.generatedLevelsWith3Stages.size(), 100u);
    ASSERT_EQ(data.generatedLevelsWith2and3Stages.size(), 100u);
    int twos = 0, threes = 0;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(data.generatedLevelsWith2Stages[i]->levelId, i);
        EXPECT_EQ(data.generatedLevelsWith2Stages[i]->obstacleIds.size(), 2u);
        EXPECT_EQ(data.generatedLevelsWith3Stages[i]->obstacleIds.size(), 3u);
        // The mixed list may hold either size. Counting both and requiring a sum of 100 rules out
        // any other length.
        const auto n = data.generatedLevelsWith2and3Stages[i]->obstacleIds.size();
        twos += n == 2;
        threes += n == 3;
        EXPECT_EQ(data.generatedLevelsWith2and3Stages[i]->levelType, LevelType::NormalLevel);
    }
    EXPECT_EQ(twos + threes, 100);
    // Loose bounds on the mix: both sizes must turn up more than 20 times in 100 levels. The fixed
    // seed makes the outcome the same on each run.
    EXPECT_GT(twos, 20);
    EXPECT_GT(threes, 20);
    ExpectNoTwoSameTurns(All(data), stages);
    EXPECT_TRUE(quiet.lines.empty());

    // Same seed, same catalogue.
    engine::RandomGenerator again(7);
    // A second generator started from the same seed must draw the same ids, level by level. It has
    // to be a fresh one, since rng has already advanced.
    LevelData copy;
    copy.GenerateLevelData(stages, again);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(copy.generatedLevelsWith3Stages[i]->obstacleIds, data.generatedLevelsWith3Stages[i]->obstacleIds);
}

TEST(LevelGenerator, TemplateListsWithFewDirections) {
    QuietLog quiet;
    engine::RandomGenerator rng(3);
    {
        const std::vector<StageTemplateInfo> straight = {{5, D::Straight}, {6, D::Straight}};
        LevelData data;
        ASSERT_TRUE(data.GenerateLevelData(straight, rng));
        // With no turns in the list there is nothing for the turn rule to refuse, so the only
        // demand is that ids come from the templates given.
        for (const auto& l : All(data))
            for (int id : l->obstacleIds) EXPECT_TRUE(id == 5 || id == 6);
    }
    {
        // Turns of one way only, with straights: at most one turning stage per level.
        const std::vector<StageTemplateInfo> oneWay = {{1, D::Straight}, {2, D::Left}, {3, D::Left}};
        LevelData data;
        ASSERT_TRUE(data.GenerateLevelData(oneWay, rng));
        for (const auto& l : All(data)) {
            int turns = 0;
            // Id 1 is the only straight, so any other id counts as a left turn. A level such as 2,
            // 1, 3 would be left, straight, left, which has no right between the turns and must
            // not appear.
            for (int id : l->obstacleIds) turns += id != 1;
            EXPECT_LE(turns, 1);
        }
    }
    // Also makes sure the log is still empty before the next block, which counts on exactly one
    // line.
    EXPECT_TRUE(quiet.lines.empty());
    {
        // Nothing can follow the first turn: the draw gives up with a warning instead of hanging.
        const std::vector<StageTemplateInfo> stuck = {{2, D::Right}};
        LevelData data;
        ASSERT_TRUE(data.GenerateLevelData(stuck, rng));
        // The list still reaches its full 100 entries, and GenerateLevelData still returns true,
        // although the only template is a turn that may not follow itself.
        EXPECT_EQ(data.generatedLevelsWith2Stages.size(), 100u);
        ASSERT_EQ(quiet.lines.size(), 1u);  // said once, not on every draw
        EXPECT_NE(quiet.lines.front().find("no stage template can follow"), std::string::npos);
    }
    LevelData empty;
    // An empty template list is the one input here that makes generation report failure.
    EXPECT_FALSE(empty.GenerateLevelData({}, rng));
}

// Positions in the first half of the list look for the first later stage of the same direction and
// swap with it. In 2, 3, 4 the half is 3/2 = 1, so only position 0 is handled: id 2 is Right, the
// next Right is id 4 at position 2, and the result is 4, 3, 2.
TEST(LevelGenerator, ReorderSwapsTheFirstSameDirectionStageForward) {
    const std::vector<StageTemplateInfo> stages = {{1, D::Straight}, {2, D::Right}, {3, D::Left}, {4, D::Right}};
    struct Case {
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {{2, 3, 4}, {4, 3, 2}},        // position 0 swaps with the first later Right
        {{1, 2, 1}, {1, 2, 1}},        // swapping equal directions: first later straight
        {{2, 3}, {2, 3}},              // no later same direction
        {{3}, {3}},                    // fewer than two: untouched
        {{2, 3, 1, 3, 4}, {4, 3, 1, 3, 2}},  // five ids: position 1 handled too (1 < 5/2)
    };
    for (const auto& c : cases) {
        std::vector<int> ids = c.in;
        LevelData::ReorderStages(ids, stages);
        EXPECT_EQ(ids, c.out);
    }
}

TEST(LevelCatalogue, SavesLoadsAndPicksByStageCount) {
    QuietLog quiet;
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/catalogue.json";
    engine::RandomGenerator rng(11);
    LevelData data;
    data.GenerateLevelData({{1, D::Straight}, {2, D::Right}, {3, D::Left}}, rng);
    ASSERT_TRUE(data.Save(path));
    auto loaded = LevelData::Load(path);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->generatedLevelsWith2and3Stages.size(), 100u);
    EXPECT_EQ(loaded->generatedLevelsWith2and3Stages[42]->obstacleIds, data.generatedLevelsWith2and3Stages[42]->obstacleIds);

    // Only the first element spells out std::pair; that fixes the element type, and the braced
    // ones convert to it. Counts 2 and 3 have lists of their own, while 4 and 0 stand for other
    // values and get the mixed list.
    for (auto [count, list] : {std::pair{2, &loaded->generatedLevelsWith2Stages},
                               {3, &loaded->generatedLevelsWith3Stages},
                               {4, &loaded->generatedLevelsWith2and3Stages},
                               {0, &loaded->generatedLevelsWith2and3Stages}}) {
        TLX_FirebaseController::StageCountInLevel = count;
        const auto picked = loaded->GeneratedLevels();
        ASSERT_EQ(picked.size(), list->size());
        EXPECT_EQ(picked[0].get(), (*list)[0].get());  // a new list sharing the records
    }
    // StageCountInLevel is static and outlives the test, so it is put back for the tests that run
    // after this one.
    TLX_FirebaseController::ResetToDefaults();
}

TEST(LevelCatalogue, BrokenFilesAreReportedAndSkipped) {
    QuietLog quiet;
    testing_support::TempDir dir;
    // Rewrites the same file each time and returns its path. The stream is a temporary that closes
    // at the end of its statement, so the text is on disk before Load opens it.
    auto write = [&](const std::string& text) {
        std::ofstream(dir.path() + "/c.json") << text;
        return dir.path() + "/c.json";
    };
    EXPECT_FALSE(LevelData::Load(dir.path() + "/missing.json"));
    EXPECT_FALSE(LevelData::Load(write("{ not json")));
    // Valid JSON, but the top level is an array and not an object.
    EXPECT_FALSE(LevelData::Load(write("[1,2]")));
    // Drops the complaints of the three failed loads so that the count below covers the partial
    // file alone.
    quiet.lines.clear();
    // Bad entries are the text levelId, the "y" among the obstacle ids and the bare 7. Bad lists
    // are generatedLevelsWith3Stages, which is an object, and generatedLevelsWith2and3Stages,
    // which is absent.
    auto partial = LevelData::Load(write(
        R"({"generatedLevelsWith2Stages":[{"levelId":0,"obstacleIds":[1,2]},{"levelId":"x","obstacleIds":[]},)"
        R"({"levelId":2,"obstacleIds":[1,"y"]},7],"generatedLevelsWith3Stages":{}})"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->generatedLevelsWith2Stages.size(), 1u);
    EXPECT_TRUE(partial->generatedLevelsWith3Stages.empty());
    EXPECT_EQ(quiet.lines.size(), 5u);  // three bad entries, two bad lists
}

// Values of the wrong kind in any field, and a directory or oversized file in the catalogue's
// place: each is one line naming the file and the field, and never takes the game down.
TEST(LevelCatalogue, ForeignValuesAndFileKindsNeverThrow) {
    QuietLog quiet;
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/c.json";
    std::ofstream(path) << R"({"generatedLevelsWith2Stages":[)"
                           R"({"levelId":0,"obstacleIds":[1,2],"levelType":null},)"
                           R"({"levelId":1,"obstacleIds":[1,2],"levelType":"bonus"},)"
                           R"({"levelId":2,"obstacleIds":[1,2],"levelType":7},)"
                           R"({"levelId":3,"obstacleIds":[1,2],"levelType":1},)"
                           R"({"levelId":4294967296,"obstacleIds":[1,2]},)"
                           R"({"levelId":5,"obstacleIds":[1,99999999999]}]})";
    std::optional<LevelData> loaded;
    ASSERT_NO_THROW(loaded = LevelData::Load(path));
    ASSERT_TRUE(loaded);
    const auto& list = loaded->generatedLevelsWith2Stages;
    // A bad levelType costs only that field, and the level stays as a normal one. A bad id costs
    // the whole record: 4294967296 is 2^32 and 99999999999 is larger still, so neither fits a
    // 32-bit int, and entries 4 and 5 are dropped.
    ASSERT_EQ(list.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)]->levelType, LevelType::NormalLevel);
    EXPECT_EQ(list[3]->levelType, LevelType::BonusLevel);
    // Looks for a piece of text in any collected line. Counting lines would not do here, because
    // the two absent lists are reported as well.
    auto said = [&](const std::string& part) {
        return std::any_of(quiet.lines.begin(), quiet.lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(said(path + ": generatedLevelsWith2Stages[0].levelType is null"));
    EXPECT_TRUE(said("generatedLevelsWith2Stages[1].levelType is \"bonus\""));
    EXPECT_TRUE(said("generatedLevelsWith2Stages[4] needs an integer levelId"));
    EXPECT_TRUE(said("generatedLevelsWith2Stages[5].obstacleIds holds a value that is not an integer"));

    std::filesystem::create_directory(dir.path() + "/as-dir.json");
    quiet.lines.clear();
    ASSERT_NO_THROW(loaded = LevelData::Load(dir.path() + "/as-dir.json"));
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(said("as-dir.json: not a regular file"));
    // One byte over the limit. Blanks alone are not valid JSON either, so the message checked
    // below shows that the size was the reason for refusal.
    std::ofstream(dir.path() + "/huge.json") << std::string(ToolScripts::kMaxDataFileBytes + 1, ' ');
    EXPECT_FALSE(LevelData::Load(dir.path() + "/huge.json"));
    EXPECT_TRUE(said("huge.json: larger than the limit"));
}

// A directory in the catalogue's place: the game boots on the built-in levels.
TEST(LevelCatalogue, GameBootsOverACatalogueThatIsADirectory) {
    testing_support::TempDir assets;
    // Works on a copy because the catalogue is about to be replaced. The file must be removed
    // first, as a directory cannot be created under a name already taken by a file.
    std::filesystem::copy(DD_ASSET_DIR, assets.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(assets.path() + "/levels/catalogue.json");
    std::filesystem::create_directory(assets.path() + "/levels/catalogue.json");
    testing_support::GameHarness::Options options;
    options.assetDir = assets.path();
    testing_support::GameHarness game(options);
    game.BootToInitialized();
    ASSERT_TRUE(GameManager::Instance && GameManager::Instance->gameInitialized());
    // With no catalogue to read, the level list must be the 32 built-in ones.
    EXPECT_EQ(GameManager::Instance->allLevels.size(), 32u);
    EXPECT_TRUE(std::any_of(game.logLines().begin(), game.logLines().end(), [](const testing_support::LogLine& l) {
        return l.level == engine::LogLevel::Error && l.text.find("catalogue.json: not a regular file") != std::string::npos;
    }));
}

}  // namespace
