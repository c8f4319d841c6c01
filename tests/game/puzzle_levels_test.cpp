// Reading pin-pull level files: what a designer gets told about a bad file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/puzzle/PuzzleLevels.h"
#include "BuildPaths.h"

namespace {

using Puzzle::Json;

// A small valid level: hero and target kept apart by one gate pin.
Json Valid() {
    // The order of the objects matters to the tests below, which spoil them by index: 0 platform,
    // 1 hero, 2 target, 3 pin. An object pushed on the end therefore shows up as objects[4] in the
    // messages.
    return Json::parse(R"({
        "name": "Fixture",
        "objects": [
            {"kind": "platform", "x": 0, "y": 0, "w": 7, "h": 1},
            {"kind": "hero", "x": -2, "y": 0.5},
            {"kind": "target", "x": 2, "y": 0.5},
            {"kind": "pin", "id": "gate", "x": 0, "y": 2.5, "length": 4, "handle": "up"}
        ],
        "winningOrder": ["gate"]
    })");
}

// Collects the Error lines logged while it is alive. The sink holds the object's address, so the
// object must not move, and lines is declared before token so that it exists when the sink is
// registered.
struct Errors {
    std::vector<std::string> lines;
    int token = engine::Log::AddSink([this](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::Error) lines.push_back(text);
    });
    ~Errors() { engine::Log::RemoveSink(token); }
};

}  // namespace

TEST(PuzzleLevels, AValidFileLoadsWithItsPinsAndOrders) {
    Errors errors;
    const auto level = Puzzle::LoadLevelJson(Valid(), "fixture.json");
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->name, "Fixture");
    EXPECT_EQ(level->pinIds, std::vector<std::string>{"gate"});
    EXPECT_EQ(level->winningOrder, std::vector<std::string>{"gate"});
    // The fixture has no losingOrder. Leaving it out gives an empty order and no error.
    EXPECT_TRUE(level->losingOrder.empty());
    EXPECT_TRUE(errors.lines.empty());
}

TEST(PuzzleLevels, BadFilesAreLeftOutNamingTheFileAndTheField) {
    struct Case {
        const char* what;
        std::function<void(Json&)> spoil;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"no hero", [](Json& j) { j["objects"].erase(1); }, "objects: no hero"},
        {"no target", [](Json& j) { j["objects"].erase(2); }, "objects: no target"},
        {"an unknown kind", [](Json& j) { j["objects"].push_back({{"kind", "dragon"}, {"x", 0}, {"y", 3}}); },
         "objects[4].kind: unknown object kind 'dragon'"},
        {"a number as text", [](Json& j) { j["objects"][0]["w"] = "wide"; }, "objects[0].w: must be a number"},
        {"a size of zero", [](Json& j) { j["objects"][0]["h"] = 0; }, "objects[0].h: must be between"},
        {"a place far off", [](Json& j) { j["objects"][1]["x"] = 1e9; }, "objects[1].x: must be between"},
        {"a missing place", [](Json& j) { j["objects"][2].erase("y"); }, "objects[2].y: missing"},
        {"an unknown field", [](Json& j) { j["objects"][1]["speed"] = 9; }, "objects[1].speed: unknown field"},
        {"a pin that holds nothing",
         [](Json& j) {
             // Placed at y 9, away from the other objects, so it holds nothing.
             j["objects"].push_back({{"kind", "pin"}, {"id", "idle"}, {"x", 0}, {"y", 9}, {"length", 2}});
             // Keeps the winning order complete, so the idle pin is the only thing wrong with the
             // file.
             j["winningOrder"].push_back("idle");
         },
         "pin 'idle': holds nothing"},
        {"an order missing a pin", [](Json& j) { j["winningOrder"] = Json::array(); }, "winningOrder: must name every pin exactly once"},
        {"an order naming a pin twice", [](Json& j) { j["losingOrder"] = {"gate", "gate"}; }, "losingOrder: must name every pin exactly once"},
        {"two pins of one name",
         [](Json& j) {
             // The name is already in winningOrder, so the order needs no change. The complaint
             // names the later of the two pins, index 4.
             j["objects"].push_back({{"kind", "pin"}, {"id", "gate"}, {"x", 1}, {"y", 1.2}, {"length", 2}});
         },
         "objects[4].id: a second pin named 'gate'"},
        {"no pin at all", [](Json& j) { j["objects"].erase(3); }, "objects: no pin"},
    };
    // A new Errors and a new copy of the valid level in each round keep one case from leaking into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Errors errors;
        Json j = Valid();
        c.spoil(j);
        EXPECT_FALSE(Puzzle::LoadLevelJson(j, "spoilt.json").has_value());
        // Exactly one line, even where one change breaks two rules. Erasing the pin also leaves
        // winningOrder naming a pin that is gone, yet only "no pin" may be reported.
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("Puzzle level spoilt.json left out: "), std::string::npos) << errors.lines[0];
        EXPECT_NE(errors.lines[0].find(c.expected), std::string::npos) << errors.lines[0];
    }
}

TEST(PuzzleLevels, ADirectoryKeepsTheGoodFilesInNameOrder) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("dd-puzzle-levels-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
    Json second = Valid();
    second["name"] = "Second";
    // Written before a.json on purpose of the order check: the results must follow the file names,
    // so "Fixture" from a.json comes first and "Second" from b.json after it.
    write("b.json", second.dump());
    write("a.json", Valid().dump());
    write("c.json", "{ not json");
    Json noHero = Valid();
    noHero["objects"].erase(1);
    write("d.json", noHero.dump());
    write("notes.txt", "not a level");
    Errors errors;
    const auto levels = Puzzle::LoadLevelDirectory(dir.string());
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].name, "Fixture");
    EXPECT_EQ(levels[1].name, "Second");
    // One line for c.json, which does not parse, and one for d.json, which has no hero. notes.txt
    // is passed over without a complaint.
    EXPECT_EQ(errors.lines.size(), 2u);
    // A directory that does not exist gives an empty list and does not throw.
    EXPECT_TRUE(Puzzle::LoadLevelDirectory((dir / "missing").string()).empty());
    std::filesystem::remove_all(dir);
}

TEST(PuzzleLevels, EveryShippedLevelLoads) {
    Errors errors;
    const auto levels = Puzzle::LoadLevelDirectory(std::string(DD_ASSET_DIR) + "/puzzles");
    EXPECT_GE(levels.size(), 12u);
    // The streamed text is evaluated only when the check fails, and then lines has at least one
    // entry, so front() is valid.
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
    for (const auto& level : levels) {
        // An order names each pin exactly once, so a level with one pin has only one possible
        // order and no wrong one to give. From two pins on, a shipped level must state a losing
        // order.
        if (level.pinIds.size() > 1) {
            EXPECT_FALSE(level.losingOrder.empty()) << level.file;
        }
    }
}
