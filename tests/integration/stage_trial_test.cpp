// The stage trial tool: the game's own bots race one stage at three AI powers, and the tool
// prints a Markdown table of how they fared.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun Trial(const std::string& args) {
    const std::string command = std::string(DD_BINARY_DIR) + "/dd_stage_trial " + args + " 2>/dev/null";
    ToolRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The cells of a Markdown table row, trimmed.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    std::getline(s, cell, '|');  // before the first bar
    while (std::getline(s, cell, '|')) {
        const auto a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
        cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    return cells;
}

std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream s(out);
    std::string line;
    while (std::getline(s, line))
        if (!line.empty() && line[0] == '|') rows.push_back(Cells(line));
    return rows;
}

TEST(StageTrial, ARowPerPowerAndAStrongBotPassesTheRotatingBar) {
    const ToolRun run = Trial("--stage 22 --attempts 4 --seed 5");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto rows = Rows(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"stage", "name", "AI power", "pass rate", "mean time to cross (s)", "mean falls", "capped"}));
    const int powers[] = {10, 50, 90};
    for (int i = 0; i < 3; ++i) {
        const auto& r = rows[static_cast<std::size_t>(i) + 2];
        ASSERT_EQ(r.size(), 7u);
        EXPECT_EQ(r[0], "22");
        EXPECT_EQ(r[1], "Rotating bar");
        EXPECT_EQ(r[2], std::to_string(powers[i]));
        EXPECT_EQ(r[3].back(), '%');
        // The stage is about 16 units long at 2 units a second: at least 8 s with a wait.
        EXPECT_GE(std::stod(r[4]), 8.0) << r[4];
        EXPECT_EQ(r[6], "0");
    }
    EXPECT_EQ(rows[4][3], "100 %");
    EXPECT_EQ(rows[4][5], "0.00");
    // The same seed gives the same table.
    EXPECT_EQ(Trial("--stage 22 --attempts 4 --seed 5").out, run.out);
}

// A strong bot's planned mistake at a swing or trampoline is a near miss: it crosses these
// stages at least nine times in ten.
TEST(StageTrial, StrongBotsPassTheSwingAndTrampolineStages) {
    std::vector<std::future<ToolRun>> runs;
    for (int id : {13, 14, 16})
        runs.push_back(std::async(std::launch::async, [id] { return Trial("--stage " + std::to_string(id) + " --attempts 20 --seed 1"); }));
    for (auto& f : runs) {
        const ToolRun run = f.get();
        ASSERT_EQ(run.status, 0) << run.out;
        const auto rows = Rows(run.out);
        ASSERT_EQ(rows.size(), 5u) << run.out;
        const auto& strong = rows[4];
        ASSERT_EQ(strong[2], "90");
        EXPECT_GE(std::stoi(strong[3]), 90) << run.out;
        EXPECT_EQ(strong[6], "0") << run.out;
    }
}

TEST(StageTrial, AttemptsThatRunOutOfTimeFailAndBadArgumentsAreRefused) {
    const ToolRun capped = Trial("--stage 22 --attempts 2 --cap 1");
    ASSERT_EQ(capped.status, 0);
    const auto rows = Rows(capped.out);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 2; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][3], "0 %");
        EXPECT_EQ(rows[i][4], "-");
        EXPECT_EQ(rows[i][6], "2");
    }
    for (const char* bad : {"--stage 0", "--stage 99", "--attempts 0", "--seed", "--frobnicate"}) {
        SCOPED_TRACE(bad);
        const ToolRun r = Trial(bad);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Rows(r.out).empty());
    }
}

}  // namespace
