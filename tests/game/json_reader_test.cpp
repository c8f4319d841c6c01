// The data files' JSON reader against nlohmann's own parser with the depth check it replaced:
// the same verdict (tree, invalid, too deep) and the same tree, number kinds included, on the
// shipped files, on edge cases and on many damaged copies of a stage file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/tools/DataFile.h"
#include "game/tools/JsonReader.h"
#include "BuildPaths.h"
#include "tests/support/JsonReference.h"

namespace {

using ToolScripts::JsonReadResult;
using Json = nlohmann::json;

using json_reference::Reference;
using json_reference::Same;

// Empty when both read the text alike, else what differed.
std::string Compare(const std::string& text) {
    Json mine, theirs;
    const JsonReadResult got = ToolScripts::ReadJsonText(text, ToolScripts::kMaxJsonDepth, mine);
    const JsonReadResult want = Reference(text, theirs);
    if (got != want) return "verdict " + std::to_string(static_cast<int>(got)) + ", want " + std::to_string(static_cast<int>(want));
    if (got == JsonReadResult::Ok && !Same(mine, theirs)) return "tree " + mine.dump() + ", want " + theirs.dump();
    return "";
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Nested(int levels, const std::string& inner, const std::string& tail = "") {
    return std::string(levels, '[') + inner + std::string(levels, ']') + tail;
}

TEST(JsonReader, ReadsEveryShippedDataFileAsTheLibraryDoes) {
    int files = 0;
    for (const char* root : {DD_ASSET_DIR, DD_TEST_FIXTURES}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".json") continue;
            ++files;
            EXPECT_EQ(Compare(Slurp(entry.path())), "") << entry.path();
        }
    }
    EXPECT_GT(files, 40);
}

TEST(JsonReader, EdgeCasesGetTheSameVerdictAndTree) {
    const std::vector<std::string> cases = {
        // Numbers and their kinds.
        "0", "-0", "-0.0", "1", "-1", "0.5", "1e3", "1E-3", "1e+3", "-12.5e-2", "18446744073709551615",
        "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "1e308", "1e309", "-1e309",
        "1e-400", "4.9e-324", "2.2250738585072011e-308", "1e-99999999999", "1e99999999999", "0." + std::string(400, '0') + "1",
        "1" + std::string(400, '0') + ".5", "0.1", "-0.30000000000000004", "123456789012345678901234567890", "01", "-", "1.", ".5", "1e", "1e+", "+1", "0x10", "1.5e3.2",
        "[1,2,]", "[,1]", "[1 2]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "{\"a\":}", "",
        // Literals and space.
        "true", "false", "null", " \t\r\n null \n", "tru", "truex", "nul", "[true,false,null]", "\v1", "1 2",
        // Strings: escapes, surrogates, UTF-8, control characters.
        "\"\"", "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u0041\\u00e9\\u20AC\"", "\"\\u0000\"", "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\x\"",
        "\"caf\xc3\xa9\"", "\"\xe2\x82\xac\"", "\"\xf0\x9f\x98\x80\"", "\"\xc0\xaf\"", "\"\xc3\"", "\"\xe0\x80\xaf\"",
        "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xff\"", "\"\x7f\"", "\"a\tb\"", "\"a\nb\"", "\"open",
        std::string("\"a\0b\"", 5), std::string("[1]\0", 4), std::string("[1] \0x", 6), std::string("[1,\0]", 5),
        std::string("1\0", 2), std::string("\0", 1),
        // Objects: order, repeated keys.
        "{}", "[]", "{\"b\":1,\"a\":[{}],\"c\":{\"d\":null}}", "{\"a\":1,\"a\":2}", "{\"a\":{\"x\":1},\"a\":[3]}",
        // Byte order mark.
        "\xef\xbb\xbf{}", "\xef\xbb{}", "\xef", " \xef\xbb\xbf{}", "\xef\xbb\xbf",
        // Depth: 64 levels read, 65 refused, unless an error comes first.
        Nested(64, "1"), Nested(65, "1"), Nested(65, ""), Nested(66, ""), Nested(64, "{\"a\":1}"),
        Nested(64, "{}"), Nested(65, "1", "x"), Nested(65, "tru"), Nested(65, "1.e"), "x" + Nested(70, "1"),
        Nested(64, "{\"a\":") + "1}" + std::string(64, ']'), std::string(65, '['), std::string(200000, '['),
    };
    for (const auto& text : cases) EXPECT_EQ(Compare(text), "") << text;
}

// Damaged stage files: every kind of damage a hand edit or a broken copy makes, at random
// places (fixed seed), must be read alike.
TEST(JsonReader, DamagedStageFilesGetTheSameVerdictAndTree) {
    const std::string original = Slurp(std::filesystem::path(DD_ASSET_DIR) / "stages" / "13-swing-gap.json");
    ASSERT_FALSE(original.empty());
    const std::string inserts[] = {"\"", "\\", "{", "}", "[", "]", ",", ":", "-", ".", "e", "0", "1e999", "\\u", "\xc3",
                                   "\xff", "\x01", "tru", " ", "/*", "\xef\xbb\xbf", std::string(60, '[')};
    std::mt19937 rng(17);
    int invalid = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string text = original;
        const std::size_t at = rng() % text.size();
        switch (i % 4) {
            case 0: text[at] = static_cast<char>(rng() % 256); break;
            case 1: text.insert(at, inserts[rng() % std::size(inserts)]); break;
            case 2: text.erase(at, 1 + rng() % 8); break;
            case 3: text.resize(at); break;
        }
        Json probe;
        if (ToolScripts::ReadJsonText(text, ToolScripts::kMaxJsonDepth, probe) != JsonReadResult::Ok) ++invalid;
        ASSERT_EQ(Compare(text), "") << "case " << i << " at " << at;
    }
    // The damage reached both verdicts.
    EXPECT_GT(invalid, 300);
    EXPECT_LT(invalid, 1500);
}

}  // namespace
