// The made-up names of the bots: the fixed table and the few-draws rule for handing them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/race/FakeNicknames.h"

namespace {

struct FakeNicknamesTest : ::testing::Test {
    static constexpr std::uint64_t kSeed = 0xD1CE;
    void SetUp() override {
        engine::StaticResets::RunAll();
        engine::Random::InitState(kSeed);
    }
    // The first `count` index draws the game's generator will make from here.
    static std::vector<int> NextDraws(int count) {
        engine::RandomGenerator copy(kSeed);
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(copy.Range(0, FakeNicknames::kNameCount));
        return out;
    }
    static const std::string& Name(int index) {
        return FakeNicknames::Names()[static_cast<std::size_t>(index)];
    }
};

TEST_F(FakeNicknamesTest, TheTableHoldsItsFixedDistinctNames) {
    const auto& names = FakeNicknames::Names();
    ASSERT_EQ(names.size(), 288u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"Des", "Troy", "Er", "Lol12", "KamToMe", "OMG"}));
    for (const char* name :
         {"qweasd", "vertigo", "supertap", "Moon_Sky", "1984", "zeph", "open the gates", "HaHaHa!"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // A repeated entry would be handed out twice as "new".
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const auto& name : names) EXPECT_FALSE(name.empty());
}

TEST_F(FakeNicknamesTest, AFreshNameIsTheFirstDrawNotHandedOutYet) {
    const std::vector<int> draws = NextDraws(FakeNicknames::kDrawAttempts);
    // The first three draws land on names already out: the fourth is handed out.
    ASSERT_EQ(std::count(draws.begin(), draws.begin() + 4, draws[3]), 1)
        << "pick a seed whose fourth draw is new";
    FakeNicknames::_nameIndexes = {draws[0], draws[1], draws[2]};
    EXPECT_EQ(FakeNicknames::GetRandomName(), Name(draws[3]));
    EXPECT_EQ(FakeNicknames::_nameIndexes,
              (std::vector<int>{draws[0], draws[1], draws[2], draws[3]}));
}

TEST_F(FakeNicknamesTest, WhenTenDrawsHitUsedNamesTheLastOneRepeats) {
    for (int i = 0; i < FakeNicknames::kNameCount; ++i) FakeNicknames::_nameIndexes.push_back(i);
    const std::vector<int> draws = NextDraws(FakeNicknames::kDrawAttempts + 1);
    EXPECT_EQ(FakeNicknames::GetRandomName(), Name(draws[FakeNicknames::kDrawAttempts - 1]));
    EXPECT_EQ(FakeNicknames::_nameIndexes.size(), 288u);  // nothing new recorded
    // Exactly ten draws were made: the generator goes on with the eleventh.
    EXPECT_EQ(engine::Random::Range(0, FakeNicknames::kNameCount),
              draws[FakeNicknames::kDrawAttempts]);
}

TEST_F(FakeNicknamesTest, ALongSessionStartsRepeatingAndNeverForgets) {
    std::vector<std::string> handed;
    for (int i = 0; i < 600; ++i) handed.push_back(FakeNicknames::GetRandomName());
    const std::set<std::string> distinct(handed.begin(), handed.end());
    EXPECT_LT(distinct.size(), handed.size());  // repeats came
    // Every fresh name was remembered once, none twice, and the memory was never cleared.
    const auto& seen = FakeNicknames::_nameIndexes;
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size());
    EXPECT_EQ(seen.size(), distinct.size());
    for (int index : seen) EXPECT_TRUE(distinct.count(Name(index)));
    // Early on almost every name is new.
    EXPECT_GE(std::set<std::string>(handed.begin(), handed.begin() + 50).size(), 48u);
}

TEST_F(FakeNicknamesTest, ABootForgetsTheNamesOfTheRunBefore) {
    FakeNicknames::GetRandomName();
    ASSERT_FALSE(FakeNicknames::_nameIndexes.empty());
    engine::StaticResets::RunAll();
    EXPECT_TRUE(FakeNicknames::_nameIndexes.empty());
}

}  // namespace
