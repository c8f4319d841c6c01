// Replays: a recorded race plays again to the same result; a bad replay is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Replay.h"
#include "engine/ui/RectTransform.h"
#include "game/lab/ContentVersion.h"
#include "game/lab/ReplaySaveButton.h"
#include "game/race/Autopilot.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/scene/MainScene.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;

// Races are recorded and played again in two ways: by running the built game as a child process,
// judged by its exit code and output, and by running an Application inside the test. In both, the
// replay prints a line for the race saying whether it matched the recording. The RecordedRace
// tests share one recording and write changed copies beside it, leaving the original as it was.
// Exit code 0 stands for a matching replay, 1 for one that diverged and 2 for one that was
// refused. The last test skips the race and feeds damaged numbers straight to the parser.
struct GameRun {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The output goes through files in dir that the next run overwrites, so both are read into the
// result at once. The shell splits the command line, so the paths must hold no spaces.
GameRun RunGame(const std::string& args, const std::string& dir) {
    const std::string out = dir + "/stdout", err = dir + "/stderr";
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby " + args + " >" + out + " 2>" + err;
    const int status = std::system(cmd.c_str());
    // A game ended by a signal has no exit code and gives -1, which matches none of the codes the
    // tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One autopilot race, recorded headless through the real binary.
class RecordedRace : public ::testing::Test {
protected:
    // Runs once for the whole suite. The outcome is only stored here; each test first asserts that
    // the recording succeeded.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testing_support::TempDir>();
        replay_ = dir_->path() + "/race.ddreplay";
        record_ = RunGame("--headless --autoplay --races 1 --seed 11 --data-dir " + dir_->path() + "/data --record " + replay_, dir_->path());
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static inline std::unique_ptr<testing_support::TempDir> dir_;
    static inline std::string replay_;
    static inline GameRun record_;
};

TEST_F(RecordedRace, ReplaysHeadlessToTheSameResultAndAnEditedOneDoesNot) {
    ASSERT_EQ(record_.code, 0) << record_.err;
    ASSERT_TRUE(fs::exists(replay_));
    EXPECT_LT(fs::file_size(replay_), 8000u);  // a race is a few kilobytes
    const std::string before = Slurp(dir_->path() + "/data/playerprefs.db");

    const GameRun again = RunGame("--headless --replay " + replay_, dir_->path());
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(Count(again.out, "\"replay_race\":1,"), 1) << again.out;
    EXPECT_EQ(Count(again.out, "\"match\":true"), 1) << again.out;
    // The replay plays from its own copy of the saved data.
    EXPECT_EQ(Slurp(dir_->path() + "/data/playerprefs.db"), before);

    // The same file without the finger's lifts and presses from mid-race on (it stays down) is
    // still a replay, but of another race: the check must notice.
    std::string error;
    auto replay = engine::LoadReplay(replay_, &error);
    ASSERT_TRUE(replay) << error;
    // With 3000 frames this drops the events of frames 701 to 2399 and keeps the start and the
    // last 600 frames. A recording of 1300 frames or fewer would lose nothing, which the next
    // assertion catches.
    const auto removed = std::erase_if(replay->events, [&](const auto& e) { return e.first > 700 && e.first < replay->frames - 600; });
    ASSERT_GT(removed, 0u);
    const std::string late = dir_->path() + "/late.ddreplay";
    // SaveReplay returns an empty string on success. Saving through it gives the edited events a
    // fitting checksum, so the file is played and found to diverge instead of being refused.
    ASSERT_EQ(engine::SaveReplay(*replay, late), "");
    const GameRun diverged = RunGame("--headless --replay " + late, dir_->path());
    EXPECT_EQ(diverged.code, 1) << diverged.out;
    EXPECT_NE(diverged.err.find("replay diverged"), std::string::npos) << diverged.err;
}

TEST_F(RecordedRace, BadReplaysAreRefusedWithOneErrorAndExitCode2) {
    ASSERT_EQ(record_.code, 0) << record_.err;
    const std::string text = Slurp(replay_);
    std::string error;
    auto other = engine::LoadReplay(replay_, &error);
    ASSERT_TRUE(other) << error;
    // Saved again with a fitting checksum, so the version is the only thing left to refuse.
    other->contentVersion = "0-0000000000000000";
    const std::string otherVersion = dir_->path() + "/other.ddreplay";
    ASSERT_EQ(engine::SaveReplay(*other, otherVersion), "");

    std::string tampered = text;
    const std::size_t seed = tampered.find("\"seed\":\"");
    ASSERT_NE(seed, std::string::npos);
    // The searched text is 8 characters long, so seed + 8 is the seed's first digit. Seed 11
    // becomes 91; a leading 9 would become 8, so the digit changes in either case.
    tampered[seed + 8] = tampered[seed + 8] == '9' ? '8' : '9';  // another seed, checksum kept

    struct Case {
        const char* name;
        std::string content;  // empty: the file written above
        std::string says;
    } cases[] = {
        {"tampered", tampered, "checksum"},
        {"truncated", text.substr(0, text.size() / 2), "truncated"},
        {"not a replay", "GIF89a this is a picture\n", "is not a replay"},
        {"empty", "\n", "is not a replay"},
        {"other content version", "", "content version"},
    };
    for (const Case& c : cases) {
        std::string file = otherVersion;
        // Empty content selects the other-version file, which is why the "empty" case holds a lone
        // newline.
        if (!c.content.empty()) {
            file = dir_->path() + "/bad.ddreplay";
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the game reads it.
            std::ofstream(file, std::ios::binary) << c.content;
        }
        const GameRun run = RunGame("--headless --replay " + file + " --data-dir " + dir_->path() + "/untouched", dir_->path());
        EXPECT_EQ(run.code, 2) << c.name;
        // One newline means one line of error. The checks below add that a refusal comes before
        // any output and before the data directory is created.
        EXPECT_EQ(Count(run.err, "\n"), 1) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.name;
        EXPECT_FALSE(fs::exists(dir_->path() + "/untouched")) << c.name;
    }
}

// The offscreen (real GL) playback of a race recorded headless: the same ranks, times and falls.
// The software renderer is slow, so the race is short (a level of the warm-up stage alone, at
// 20 frames a second, in a small window) and the recording ends with the race's result.
void ShortRace() {
    // Called after the boot in both the recording and the replay, since the two must race the same
    // level.
    TLX_FirebaseController::LevelInfo = "101.1";
    TLX_FirebaseController::LevelList = "101";
}

TEST(Replay, ARaceRecordedHeadlessReplaysOffscreen) {
    testing_support::TempDir dir;
    constexpr int kWidth = 72, kHeight = 128;
    engine::AppOptions o;
    o.headless = true;
    o.seed = 23;
    o.dataDir = dir.path() + "/data";
    o.quietStderr = true;
    o.fixedFrameTime = 1.0f / 20.0f;
    o.windowWidth = kWidth;
    o.windowHeight = kHeight;
    o.contentVersion = GameLab::ContentVersion(GameScene::DefaultAssetRoot());
    o.recordFile = dir.path() + "/unused.ddreplay";  // records from the boot on
    o.game["--autoplay"] = "";
    engine::ReplayData recorded;
    {
        engine::Application app(o);
        ASSERT_TRUE(app.Boot([&o](engine::Scene& scene) { GameScene::BuildMainScene(scene, &o); }));
        ShortRace();
        engine::Screen::SetSize(kWidth, kHeight);  // what the offscreen window will report
        // Stops as soon as the first race's result is in the recording, or after 3000 frames,
        // which is 150 seconds at 20 frames a second.
        for (int f = 0; f < 3000 && !engine::Replay::data().info.count("race.1"); ++f) app.Step();
        // Copied out while the application still lives; it is gone at the end of this block,
        // before the second one is made.
        recorded = engine::Replay::data();
    }
    // Tells a finished race from a loop that ran out of frames.
    ASSERT_EQ(recorded.info.count("race.1"), 1u);
    EXPECT_NE(recorded.info["race.1"].find("\"level\":101"), std::string::npos) << recorded.info["race.1"];

    engine::AppOptions p;
    p.offscreen = true;
    p.quietStderr = true;
    p.windowWidth = kWidth;
    p.windowHeight = kHeight;
    p.replay = std::make_shared<const engine::ReplayData>(recorded);
    p.contentVersion = o.contentVersion;
    engine::Application app(p);
    // A failed offscreen boot is taken to mean there is no GL here, and the rest is skipped; the
    // checks on the recording have already run by then.
    if (!app.Boot([&p](engine::Scene& scene) { GameScene::BuildMainScene(scene, &p); })) GTEST_SKIP() << "no offscreen GL here";
    ShortRace();
    testing::internal::CaptureStdout();
    const int code = app.Run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("\"replay_race\":1,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"match\":true"), std::string::npos) << out;
}

// A run that keeps its replay (as a window does) saves it from the finish screen's button; the
// saved file plays that race again.
TEST(Replay, TheFinishScreenSavesTheReplayOfTheRaceJustRun) {
    testing_support::TempDir dir;
    engine::AppOptions o;
    o.headless = true;
    o.seed = 31;
    o.dataDir = dir.path() + "/data";
    o.quietStderr = true;
    o.recordFile = dir.path() + "/unused.ddreplay";
    o.contentVersion = GameLab::ContentVersion(GameScene::DefaultAssetRoot());
    o.game["--autoplay"] = "";
    std::string saved;
    {
        engine::Application app(o);
        ASSERT_TRUE(app.Boot([&o](engine::Scene& scene) { GameScene::BuildMainScene(scene, &o); }));
        engine::RectTransform* button = nullptr;
        for (int f = 0; f < 6000 && !button; ++f) {
            app.Step();
            // The button is looked for only once the result is recorded, and the search goes on
            // each frame until the autopilot's own lookup finds it tappable.
            if (engine::Replay::data().info.count("race.1")) button = Autopilot::Tappable(app.scene(), "SaveReplayButton");
        }
        ASSERT_NE(button, nullptr) << "no save button on the finish screen";
        const engine::Rect r = button->screenRect();
        // Press and release fall in separate frames at the button's centre, so the interface sees
        // a whole tap.
        engine::Input::SimulatePointer(true, r.x + r.width / 2, r.y + r.height / 2);
        app.Step();
        engine::Input::SimulatePointer(false, r.x + r.width / 2, r.y + r.height / 2);
        app.Step();
        app.Step();
        auto* saver = button->gameObject()->GetComponent<GameLab::ReplaySaveButton>();
        ASSERT_NE(saver, nullptr);
        // Copied because the button and its component go away with the application at the end of
        // this block.
        saved = saver->lastSaved;
    }
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(fs::path(saved).parent_path(), fs::path(o.dataDir) / "replays");
    std::string error;
    auto replay = engine::LoadReplay(saved, &error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->info.count("race.1"), 1u);

    engine::AppOptions p;
    p.headless = true;
    p.quietStderr = true;
    p.replay = std::make_shared<const engine::ReplayData>(*replay);
    engine::Application app(p);
    ASSERT_TRUE(app.Boot([&p](engine::Scene& scene) { GameScene::BuildMainScene(scene, &p); }));
    testing::internal::CaptureStdout();
    const int code = app.Run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("{\"replay_race\":1,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"match\":true"), std::string::npos) << out;
}

}  // namespace

namespace {

// The replay file's own checksum, so a test can write a file that passes it.
std::string Stamped(nlohmann::json body) {
    // The sum covers the body without its own checksum field, so an old one is removed before
    // hashing.
    body.erase("checksum");
    std::uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in by XOR and a multiplication that wraps at 64 bits. The unsigned char
    // keeps bytes above 127 from being sign-extended. This must stay the same as the reader's own
    // sum.
    for (unsigned char c : body.dump()) h = (h ^ c) * 1099511628211ull;
    char sum[17];
    // Sixteen hex digits padded with zeros, 255 giving 00000000000000ff; the seventeenth char
    // holds the terminator.
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
    body["checksum"] = sum;
    return "dashderby-replay 1\n" + body.dump() + "\n";
}

}  // namespace

// Numbers in a file that passes its checksum can still be nonsense; each is refused with a
// reason, never converted blindly (a float past a long's range is undefined to convert) and
// never left for the start-up to throw on.
TEST(Replay, NumbersThatDoNotFitAreRefusedWhenTheFileIsRead) {
    // A small valid replay with one of each thing the cases damage: a whole and a fractional saved
    // number, a frame length and an event.
    engine::ReplayData good;
    good.contentVersion = "1-0";
    good.seed = 7;
    good.frames = 10;
    good.prefs = {{'i', "GoldCount", "50"}, {'f', "Speed", "1.5"}, {'s', "Name", "x"}};
    good.frameTimes = {{0, 1.0f / 60}};
    engine::PlatformEvent press;
    press.type = engine::PlatformEventType::MouseButtonDown;
    press.button = 1;
    good.events = {{3, press}};
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/good.ddreplay";
    ASSERT_EQ(engine::SaveReplay(good, path), "");
    const std::string text = Slurp(path);
    // The first line is the format's header and not JSON, so parsing starts after it.
    const nlohmann::json body = nlohmann::json::parse(text.substr(text.find('\n') + 1));
    std::string error;
    // The undamaged body must pass first. This shows that Stamped agrees with the reader, so the
    // refusals below are due to the numbers and not the checksum.
    ASSERT_TRUE(engine::ParseReplay(Stamped(body), "good", &error)) << error;

    using Edit = void (*)(nlohmann::json&);
    // Each edit breaks a single value. 1e10 is past an int's 2147483647, and 1e99 is past a
    // float's largest value of about 3.4e38.
    const std::pair<const char*, Edit> cases[] = {
        {"frames past a long", [](nlohmann::json& b) { b["frames"] = 5.5e58; }},
        {"a fraction of a frame", [](nlohmann::json& b) { b["play_from"] = 2.5; }},
        {"an event frame past a long", [](nlohmann::json& b) { b["events"][0][0] = 1e30; }},
        {"a coordinate past an int", [](nlohmann::json& b) { b["events"][0][2] = 1e10; }},
        {"an unsigned coordinate past an int", [](nlohmann::json& b) { b["events"][0][3] = 18446744073709551615ull; }},
        {"a frame length past a float", [](nlohmann::json& b) { b["frame_times"][0][1] = 1e300; }},
        {"a saved whole number past an int", [](nlohmann::json& b) { b["prefs"][0][2] = "99999999999"; }},
        {"a saved whole number with letters", [](nlohmann::json& b) { b["prefs"][0][2] = "12abc"; }},
        {"a saved number that is not finite", [](nlohmann::json& b) { b["prefs"][1][2] = "1e99"; }},
    };
    for (const auto& [name, edit] : cases) {
        // Every case edits a fresh copy, so damage does not pile up from one to the next.
        nlohmann::json bad = body;
        edit(bad);
        // Cleared so that a message left by the previous case cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(engine::ParseReplay(Stamped(bad), "bad", &error)) << name;
        EXPECT_NE(error.find("bad is damaged"), std::string::npos) << name << ": " << error;
    }
}
