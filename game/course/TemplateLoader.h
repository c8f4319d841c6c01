#pragma once
// Stage templates as JSON object trees. A file is parsed and checked once; the result is a
// prefab that builds the tree again and again without touching JSON.
//
//   { "name": "Warm-up", "tag": "Untagged", "layer": 0,
//     "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1], "active": true,
//     "components": [ { "type": "BoxCollider", "size": [3.6, 0.4, 12] }, ... ],
//     "children": [ { "name": "Road", ... } ] }
//
// Components name other objects of the template by path from the root ("Obstacle/Bar"; ""
// is the root itself). Unknown types, missing or mistyped fields and dangling paths are
// errors: the file is reported once and left out.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace Course {

using Json = nlohmann::json;

// What one template may hold. Each is far above any shipped stage (a stage path of 24 units and
// 23 points, 60 children, lists of 101 entries) and far below what would stall a load: a file
// past one is left out with an error naming the limit.
struct TemplateLimits {
    static constexpr int kMaxObjects = 4096;              // objects in one template
    static constexpr int kMaxDepth = 32;                  // object nesting below the root
    static constexpr std::size_t kMaxComponents = 64;     // components on one object
    static constexpr std::size_t kMaxListLength = 4096;   // entries of any list field
    static constexpr float kMaxNumber = 1.0e6f;           // magnitude of any number field
    static constexpr std::size_t kMaxPathPoints = 256;    // control points of one path
    static constexpr float kMaxPathLength = 1000.0f;      // length of one path, in units
    static constexpr int kMaxMeshSegments = 256;          // segments round a generated mesh
    static constexpr int kMaxParticles = 10000;           // particles of one emitter or burst
};

// A number a stage may hold: finite, within TemplateLimits::kMaxNumber. For parsers that walk
// their own nested lists; Fields' reads check it already.
bool BoundedNumber(const Json& j, float& out);

// What a parser knows while it reads one component of one object.
class ParseContext {
public:
    ParseContext(std::string file, const std::set<std::string>* paths) : file_(std::move(file)), paths_(paths) {}

    const std::string& file() const { return file_; }
    std::string objectPath;
    std::string componentType;

    void Error(const std::string& field, const std::string& reason);
    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }
    bool PathExists(const std::string& path) const { return paths_ && paths_->count(path) > 0; }

private:
    std::string file_;
    const std::set<std::string>* paths_;
    std::vector<std::string> errors_;
};

// Typed reads of one component's fields; every problem is reported with the field's name.
class Fields {
public:
    Fields(const Json& j, ParseContext& ctx) : j_(j), ctx_(ctx) {}

    bool Has(const char* name) const { return j_.contains(name); }
    float Float(const char* name, float def);
    float RequiredFloat(const char* name);
    int Int(const char* name, int def);
    int RequiredInt(const char* name);
    bool Bool(const char* name, bool def);
    std::string String(const char* name, const std::string& def);
    std::string RequiredString(const char* name);
    engine::Vector2 Vec2(const char* name, engine::Vector2 def);
    engine::Vector3 Vec3(const char* name, engine::Vector3 def);
    engine::Vector3 RequiredVec3(const char* name);
    engine::Color ColorField(const char* name, engine::Color def);
    std::vector<engine::Vector3> Vec3List(const char* name);
    std::vector<engine::Vector2> Vec2List(const char* name);
    std::vector<float> FloatList(const char* name);
    // A path to another object of the template; checked against the template's tree.
    std::string Path(const char* name, bool required);
    const Json* Object(const char* name);
    const Json* Array(const char* name);
    template <class E>
    E Enum(const char* name, E def, int maxValue) {
        const int v = Int(name, static_cast<int>(def));
        if (v < 0 || v > maxValue) {
            ctx_.Error(name, "must be 0.." + std::to_string(maxValue));
            return def;
        }
        return static_cast<E>(v);
    }
    ParseContext& ctx() { return ctx_; }
    const Json& json() const { return j_; }

private:
    const Json* Field(const char* name, bool required);
    const Json& j_;
    ParseContext& ctx_;
};

// What an applier sees while one instance of the template is being built.
class BuildContext {
public:
    engine::GameObject* root = nullptr;
    std::map<std::string, engine::GameObject*> byPath;
    engine::GameObject* Resolve(const std::string& path) const;
    // Runs after every object and component exists, so references can be taken.
    void Later(std::function<void()> step) { late_.push_back(std::move(step)); }
    void RunLater();

private:
    std::vector<std::function<void()>> late_;
};

using Applier = std::function<void(engine::GameObject&, BuildContext&)>;
using ComponentParser = std::function<Applier(Fields&)>;
// Looks at a whole template that parsed cleanly, for what needs more than one component (a
// move stretch and the data its script reads). It logs what it finds; the template still loads.
using TemplateCheck = std::function<void(const Json& root, const std::string& name)>;

class ComponentRegistry {
public:
    static void Register(const std::string& type, ComponentParser parser);
    static const ComponentParser* Find(const std::string& type);
    static std::vector<std::string> Types();
    static void RegisterCheck(TemplateCheck check);
    static void RunChecks(const Json& root, const std::string& name);
};

class TemplateLoader {
public:
    // Null, with one error line naming the file, the field and the reason, for a bad file.
    static engine::PrefabRef LoadFile(const std::string& path);
    // The file's tree, or nothing with the same error line LoadFile gives; for a caller that
    // reads more of the file than the loader does (LoadJson then, with the path as the name).
    static std::optional<Json> ReadFile(const std::string& path);
    static engine::PrefabRef LoadJson(const Json& root, const std::string& name);
    // Every *.json file of a directory in name order; bad ones are left out.
    static std::vector<engine::PrefabRef> LoadDirectory(const std::string& dir);
};

}  // namespace Course
