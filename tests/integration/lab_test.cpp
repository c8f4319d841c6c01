// The balance lab, run as a designer runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "integration/GameHarness.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so comparing two results compares exact bytes. A file that cannot be
// opened gives an empty string rather than an error, so two absent files would compare equal; the
// CSV and picture comparison therefore asserts first that the file exists.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Lab(const std::string& args, const std::string& out) {
    // The command goes through the shell, which does the redirecting. Standard error lands beside
    // the output under the same name plus ".err", where the progress bar check looks for it.
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby lab " + args + " >" + out + " 2>" + out + ".err";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code: exit code 0 comes back as 0, while a
    // shell ended by a signal gives -1, which no normal exit can produce.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The summary line without what depends on the machine (wall time, worker count).
std::string Figures(const std::string& line) {
    std::string s = line;
    for (const char* key : {",\"wall_seconds\":", ",\"workers\":"}) {
        const std::size_t at = s.find(key);
        if (at == std::string::npos) continue;
        // The key itself starts with a comma, so the search for the value's end begins after it.
        // With {"a":1,"workers":8} the cut runs from the comma up to the brace and leaves {"a":1}.
        const std::size_t end = s.find_first_of(",}", at + std::string(key).size());
        s.erase(at, end - at);
    }
    return s;
}

TEST(Lab, MergedOutputIsTheSameWithOneAndWithEightWorkers) {
    testing_support::TempDir dir;
    const fs::path a = fs::path(dir.path()) / "one", b = fs::path(dir.path()) / "eight";
    ASSERT_EQ(Lab("seasons --races 3 --seed 4 --jobs 1 --out " + a.string(), dir.path() + "/one.txt"), 0);
    ASSERT_EQ(Lab("seasons --races 3 --seed 4 --jobs 8 --out " + b.string(), dir.path() + "/eight.txt"), 0);
    for (const char* name : {"seasons.csv", "seasons.png", "seasons.svg"}) {
        ASSERT_TRUE(fs::exists(a / name)) << name;
        EXPECT_EQ(Slurp(a / name), Slurp(b / name)) << name;
    }
    const std::string csv = Slurp(a / "seasons.csv");
    // Eight players three races in: every one past season 1 (one stage, one bot); a bonus level
    // opens season 3 and no other season up to 50 but every third.
    EXPECT_NE(csv.find("\n2,8,8,"), std::string::npos) << csv;
    // The newline before and the comma after the number keep season 3 from matching 13 or 30. The
    // row comes back without its line break, so back() is the last column.
    auto row = [&](int season) {
        const std::size_t at = csv.find("\n" + std::to_string(season) + ",");
        return at == std::string::npos ? std::string() : csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
    };
    EXPECT_EQ(row(3).back(), '1') << row(3);
    EXPECT_EQ(row(4).back(), '0') << row(4);
    EXPECT_EQ(row(6).back(), '1') << row(6);
    EXPECT_EQ(Figures(Slurp(dir.path() + "/one.txt")), Figures(Slurp(dir.path() + "/eight.txt")));
    EXPECT_NE(Slurp(dir.path() + "/one.txt").find("\"report\":\"seasons\""), std::string::npos);
    // Standard error is no terminal here: no progress bar.
    EXPECT_EQ(Slurp(dir.path() + "/one.txt.err").find("races/s"), std::string::npos);
    // Nothing half-made is left behind.
    for (const auto& entry : fs::directory_iterator(a)) EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(Lab, AnInterruptedRunPrintsWhatItHasAndWritesNoFiles) {
    testing_support::TempDir dir;
    const fs::path out = fs::path(dir.path()) / "out";
    const std::string text = dir.path() + "/partial.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen(text.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        // Replacing the child directly, with no shell between, makes pid the lab itself, so the
        // signal reaches it.
        const std::string bin = std::string(DD_BINARY_DIR) + "/dashderby";
        ::execl(bin.c_str(), bin.c_str(), "lab", "ai", "--races", "5000", "--jobs", "2", "--out", out.c_str(), nullptr);
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus SIGINT's number 2, the shell convention for an interrupted program; here the
    // lab must exit with it by itself.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
    const std::string partial = Slurp(text);
    EXPECT_NE(partial.find("# ai.csv (partial)\nai_power,races,wins"), std::string::npos) << partial;
}

}  // namespace
