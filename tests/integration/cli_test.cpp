// The real binary, run the way a user or CI would.
#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/progression/LevelData.h"
#include "game/scene/GameFlags.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

namespace {

// Passes the arguments to the shell as they stand, so a path among them must hold no spaces. Both
// output streams are thrown away, which leaves the exit code as all a test can judge. The result
// is -1 when the command did not exit normally, a value that none of the expected codes 0, 1 and 2
// can match.
int RunGame(const std::string& args) {
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby " + args + " 2>/dev/null >/dev/null";
    // std::system returns a wait status, not an exit code: on Linux an exit with 2 comes back as
    // 512, so it has to be decoded before it is compared.
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives -1 for a file that will not open, a missing table and a missing key alike, so a caller
// should only expect values other than -1.
int ReadInt(const std::string& db, const std::string& key) {
    sqlite3* handle = nullptr;
    int value = -1;
    // Read-only opening fails on a missing file instead of creating an empty one, so the check
    // cannot leave a database behind in the data directory.
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT value FROM prefs WHERE name = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
        }
        // The statement goes before the connection, because sqlite3_close refuses to close while
        // one is outstanding. After a failed prepare stmt is still null, which finalize accepts.
        sqlite3_finalize(stmt);
    }
    // Runs after a failed open too, since SQLite usually hands back a handle even then.
    sqlite3_close(handle);
    return value;
}

// The two runs are separate processes that share only the data directory, so whatever the second
// one knows must have come from the file.
TEST(Cli, HeadlessRunInitialisesAndSavesThenReadsBack) {
    testing_support::TempDir dir;
    const std::string data = "--data-dir " + dir.path();
    ASSERT_EQ(RunGame("--headless --seconds 5 " + data), 0);
    EXPECT_EQ(ReadInt(dir.path() + "/playerprefs.db", "GoldCount"), 50);

    // A second run starts from what the first saved.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() + "/playerprefs.db").c_str(), &handle), SQLITE_OK);
    // 77 differs from the 50 of a first run, so a second run that started afresh and saved again
    // would show up as 50.
    sqlite3_exec(handle, "UPDATE prefs SET value = 77 WHERE name = 'GoldCount'", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    ASSERT_EQ(RunGame("--headless --frames 400 --seed 9 " + data), 0);
    EXPECT_EQ(ReadInt(dir.path() + "/playerprefs.db", "GoldCount"), 77);
}

// A refused command line exits with 2, while asking for help is a success and exits with 0.
TEST(Cli, BadCommandLinesAreRefusedWithUsage) {
    EXPECT_EQ(RunGame("--help"), 0);
    // Each entry is a whole argument tail: "--frames" alone lacks its value, "--frames -3" has one
    // out of range.
    for (const char* bad : {"--frames", "--frames -3", "--seconds abc", "--seed -1", "--bogus", "--data-dir",
                            "--races 3", "--autoplay-idle", "--autoplay-shots shots"})
        EXPECT_EQ(RunGame(std::string("--headless ") + bad), 2) << bad;
}

// Every option of the help text stands apart from its description.
TEST(Cli, HelpKeepsEachOptionApartFromItsText) {
    const std::string help = engine::UsageText(GameScene::GameFlags());
    for (const auto& flag : GameScene::GameFlags()) {
        // Rebuilds the left column as the help prints it: two spaces, the name, then the value
        // name if the flag takes one.
        const std::string left = "  " + flag.name + (flag.valueName.empty() ? "" : " " + flag.valueName);
        // The trailing space is the point of the search: text that ran straight on from the option
        // would not match.
        const std::size_t at = help.find(left + " ");
        // The other accepted layout puts the description on the next line, indented by 22 spaces.
        const std::size_t wrapped = help.find(left + "\n" + std::string(22, ' ') + flag.help);
        EXPECT_TRUE(at != std::string::npos || wrapped != std::string::npos) << left << "\n" << help;
    }
    EXPECT_EQ(help.find("DIRwith"), std::string::npos) << help;
}

// Separates two kinds of bad id: 77 is a proper number with no stage behind it and exits with 1,
// while "twelve" is not a number and exits with 2 like other bad command lines.
TEST(Cli, StageViewBuildsOneStageAndRefusesUnknownIds) {
    testing_support::TempDir dir;
    const std::string data = " --data-dir " + dir.path();
    const std::string png = dir.path() + "/stage.png";
    ASSERT_EQ(RunGame("--offscreen --stage 22 --frames 3 --screenshot " + png + data), 0);
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 10000u);  // a picture, not a cleared screen
    EXPECT_EQ(RunGame("--headless --stage 77" + data), 1);
    EXPECT_EQ(RunGame("--headless --stage twelve" + data), 2);
}

}  // namespace

namespace {

TEST(Cli, CatalogueToolWritesALoadableCatalogue) {
    testing_support::TempDir dir;
    const std::string out = dir.path() + "/catalogue.json";
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dd_catalogue --templates " + DD_TEST_FIXTURES +
                            "/templates.json --seed 5 --out " + out + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Logging is silenced only around the load and restored before the assertion, because a
    // failing ASSERT leaves the test at once and would keep it muted for later tests.
    engine::Log::SetStderr(false);
    auto data = DataScripts::LevelData::Load(out);
    engine::Log::SetStderr(true);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->generatedLevelsWith2Stages.size(), 100u);
    EXPECT_EQ(data->generatedLevelsWith3Stages.size(), 100u);
    EXPECT_EQ(data->generatedLevelsWith2and3Stages.size(), 100u);
    for (const auto& level : data->generatedLevelsWith3Stages)
        for (int id : level->obstacleIds) EXPECT_TRUE(id >= 1 && id <= 4) << id;
    // A fixed seed gives the same file.
    const std::string again = dir.path() + "/again.json";
    // Only the output path differs from the first command, so the path must not find its way into
    // the file either.
    const std::string cmd2 = std::string(DD_BINARY_DIR) + "/dd_catalogue --templates " + DD_TEST_FIXTURES +
                             "/templates.json --seed 5 --out " + again + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd2.c_str()), 0);
    std::ifstream a(out), b(again);
    const std::string sa((std::istreambuf_iterator<char>(a)), {}), sb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(sa, sb);
}

}  // namespace

namespace {

TEST(Cli, RampRecorderWritesTheFlightIntoTheStageFile) {
    testing_support::TempDir dir;
    const std::string out = dir.path() + "/ramp.json";
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dd_ramp_recorder --stage " + DD_TEST_FIXTURES +
                            "/ramp/ramp.json --out " + out + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    // With exceptions switched off, malformed text yields a discarded value, which the next line
    // checks.
    auto root = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(root.is_discarded());
    const nlohmann::json* points = nullptr;
    // Only direct children of the root are searched. A missing "children" reads as null and loops
    // zero times, leaving points null; a missing "movePoints" gives a null of size 0, which fails
    // the count below.
    for (const auto& child : root["children"]) {
        if (!child.contains("components")) continue;
        for (const auto& c : child["components"])
            if (c.value("type", "") == "PhysicsSimulation") points = &c["movePoints"];
    }
    ASSERT_NE(points, nullptr);
    ASSERT_GT(points->size(), 10u);
    EXPECT_EQ(points->back()[3].get<int>(), 3);  // landed
    // The written file loads as a template whose simulation holds the samples.
    engine::Log::SetStderr(false);
    // Registration comes before the load so that the component types named in the file are known
    // to the loader.
    Course::RegisterStageComponents();
    EXPECT_TRUE(Course::TemplateLoader::LoadFile(out));
    engine::Log::SetStderr(true);
    // A ramp that never lands is recorded but reported.
    const std::string cmd2 = std::string(DD_BINARY_DIR) + "/dd_ramp_recorder --stage " + DD_TEST_FIXTURES +
                             "/ramp/no-landing.json --out " + dir.path() + "/x.json 2>/dev/null";
    // The expected code is not zero here, so the raw status must be decoded rather than compared
    // directly as above.
    const int status = std::system(cmd2.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
