#pragma once
// Pin-pull levels: one JSON file each in assets/puzzles/, read once into a prefab. A file names
// its objects by kind ("hero", "target", "pin", "platform", "bomb", "fire", "rock", "animal",
// "spider", "idleSpider", "arrow", "cannon") with their place and size in the side view, and
// records a winning and a losing pin order. A registry maps each kind to a parser that checks
// its fields and returns the builder; any error leaves the level out with one error line naming
// the file and the field.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"

namespace Puzzle {

using Json = nlohmann::json;

// What a parser may say about the side view: rough shapes for the level's own checks.
struct ShapeInfo {
    enum class Role { Scenery, Movable, Pin, Watcher };
    Role role = Role::Scenery;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    float sightY = 0, sightDir = 0;  // watchers: a horizontal sight line from (x, sightY)
    float x = 0;
    std::string kind, pinId;
};

struct BuildContext {
    engine::GameObject* root = nullptr;
    std::vector<engine::GameObject*> pins;
    engine::GameObject* hero = nullptr;
    engine::GameObject* target = nullptr;
};

class FieldReader {
public:
    FieldReader(const Json& object, std::string path, std::vector<std::string>& errors)
        : object_(object), path_(std::move(path)), errors_(errors) {}
    // A number within [min, max]; `required` without a default.
    float Num(const char* name, float fallback, float min, float max, bool required = false);
    std::string Str(const char* name, const std::string& fallback, const std::vector<std::string>& allowed, bool required = false);
    void Error(const std::string& field, const std::string& reason);
    // Fields the kind does not know are errors.
    void OnlyKnown(const std::vector<std::string>& known);

private:
    const Json& object_;
    std::string path_;
    std::vector<std::string>& errors_;
};

using Builder = std::function<void(BuildContext&)>;
using KindParser = std::function<Builder(FieldReader&, ShapeInfo&)>;

class KindRegistry {
public:
    static void Register(const std::string& kind, KindParser parser);
    static const KindParser* Find(const std::string& kind);
    static void RegisterBuiltIns();

private:
    static std::map<std::string, KindParser>& Map();
};

struct PuzzleLevel {
    std::string file;
    std::string name;
    engine::PrefabRef prefab;
    std::vector<std::string> winningOrder, losingOrder;
    std::vector<std::string> pinIds;
    float viewCenterY = 8.0f, viewHeight = 18.0f;
};

// Reads one level; nothing when the file is bad (reported with its file and field).
std::optional<PuzzleLevel> LoadLevelJson(const Json& root, const std::string& file);
std::optional<PuzzleLevel> LoadLevelFile(const std::string& path);
// Every *.json of the directory in file-name order; bad files are left out.
std::vector<PuzzleLevel> LoadLevelDirectory(const std::string& dir);

}  // namespace Puzzle
