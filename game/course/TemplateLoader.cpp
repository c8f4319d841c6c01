/*
 * Turns a JSON stage template into a prefab that can build the described object tree again and
 * again. A first walk collects object paths and applies the size limits; a second reads each
 * object through typed field readers and hands its components to parsers looked up by type name.
 * Problems are gathered as messages in a ParseContext instead of stopping at the first one, and a
 * single message is enough to reject the template. What survives is a tree of plain specs that the
 * prefab's build function replays in stages: objects, components, late steps, then inactive flags.
 * The parser table is shared by the whole process and must be filled before a template is loaded,
 * because an unregistered type counts as an error.
 */
#include "game/course/TemplateLoader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "game/course/SceneryLayer.h"
#include "game/tools/DataFile.h"

namespace Course {

using engine::Vector2;
using engine::Vector3;

// ---- ParseContext / Fields --------------------------------------------------

void ParseContext::Error(const std::string& field, const std::string& reason) {
    // Builds a location from whatever parts are set. With object path "Road/Saw", component type
    // "saw" and field "speed" the message starts "Road/Saw saw.speed: ". With all three empty it
    // starts "<root>: ". Callers must therefore keep objectPath and componentType current while
    // they parse.
    std::string where = objectPath.empty() ? std::string("<root>") : objectPath;
    if (!componentType.empty()) where += " " + componentType;
    if (!field.empty()) where += "." + field;
    errors_.push_back(where + ": " + reason);
}

// A key that holds null counts as present, so the typed readers report a wrong type for it and do
// not fall back to the default. The returned pointer refers into the JSON tree and is good only
// while that tree lives unchanged.
const Json* Fields::Field(const char* name, bool required) {
    auto it = j_.find(name);
    if (it == j_.end()) {
        if (required) ctx_.Error(name, "missing");
        return nullptr;
    }
    return &*it;
}

// Also keeps the cast to float defined.
bool BoundedNumber(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // The comparison is written as a negation so that NaN, which compares false with everything,
    // is rejected along with values that are too large.
    if (!(std::fabs(v) <= static_cast<double>(TemplateLimits::kMaxNumber))) return false;
    out = static_cast<float>(v);
    return true;
}

namespace {
bool ReadBoundedFloat(const Json& j, float& out) { return BoundedNumber(j, out); }
const std::string kNumberLimit = "numbers must lie within +-" + std::to_string(static_cast<long>(TemplateLimits::kMaxNumber));
}  // namespace

// Absent and wrong are different cases: a missing field quietly gives the default, while a bad one
// gives the default and records an error, which later makes LoadJson reject the template. The
// other optional readers follow the same pattern.
float Fields::Float(const char* name, float def) {
    const Json* f = Field(name, false);
    if (!f) return def;
    if (!f->is_number()) {
        ctx_.Error(name, "expected a number");
        return def;
    }
    float v = def;
    if (!ReadBoundedFloat(*f, v)) {
        ctx_.Error(name, kNumberLimit);
        return def;
    }
    return v;
}

float Fields::RequiredFloat(const char* name) {
    // Field reports a missing key and Float reports a bad value, so one mistake yields one
    // message. The 0 returned here is only a filler, since the recorded error already condemns the
    // template.
    if (!Field(name, true)) return 0;
    return Float(name, 0);
}

int Fields::Int(const char* name, int def) {
    const Json* f = Field(name, false);
    if (!f) return def;
    // A number written with a fraction, such as 3.0, is stored as floating point and is refused
    // here even though its value is whole.
    if (!f->is_number_integer()) {
        ctx_.Error(name, "expected an integer");
        return def;
    }
    // Must come before get<int>, which converts without a range check: 3000000000 is a valid JSON
    // integer but exceeds 2147483647.
    if (!ToolScripts::IsInt(*f)) {
        ctx_.Error(name, "outside the range of a 32-bit integer");
        return def;
    }
    return f->get<int>();
}

int Fields::RequiredInt(const char* name) {
    if (!Field(name, true)) return 0;
    return Int(name, 0);
}

bool Fields::Bool(const char* name, bool def) {
    const Json* f = Field(name, false);
    if (!f) return def;
    if (!f->is_boolean()) {
        ctx_.Error(name, "expected true or false");
        return def;
    }
    return f->get<bool>();
}

std::string Fields::String(const char* name, const std::string& def) {
    const Json* f = Field(name, false);
    if (!f) return def;
    if (!f->is_string()) {
        ctx_.Error(name, "expected a string");
        return def;
    }
    return f->get<std::string>();
}

std::string Fields::RequiredString(const char* name) {
    if (!Field(name, true)) return {};
    return String(name, {});
}

namespace {
// The array must have exactly n entries. The size is tested before anything is written, but a bad
// entry further on leaves the earlier ones already stored in out, so callers must not use out
// after a false result.
bool ReadNumbers(const Json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!ReadBoundedFloat(j[i], out[i])) return false;
    return true;
}

// Returns true when the list must be refused, and has then already reported it. A list of exactly
// kMaxListLength entries still passes.
bool TooLong(const Json& list, const char* name, ParseContext& ctx) {
    if (list.size() <= TemplateLimits::kMaxListLength) return false;
    ctx.Error(name, "holds " + std::to_string(list.size()) + " entries, more than the limit of " +
                        std::to_string(TemplateLimits::kMaxListLength));
    return true;
}
}  // namespace

Vector2 Fields::Vec2(const char* name, Vector2 def) {
    const Json* f = Field(name, false);
    if (!f) return def;
    float v[2];
    if (!ReadNumbers(*f, v, 2)) {
        ctx_.Error(name, "expected [x, y] (" + kNumberLimit + ")");
        return def;
    }
    return {v[0], v[1]};
}

Vector3 Fields::Vec3(const char* name, Vector3 def) {
    const Json* f = Field(name, false);
    if (!f) return def;
    float v[3];
    if (!ReadNumbers(*f, v, 3)) {
        ctx_.Error(name, "expected [x, y, z] (" + kNumberLimit + ")");
        return def;
    }
    return {v[0], v[1], v[2]};
}

Vector3 Fields::RequiredVec3(const char* name) {
    if (!Field(name, true)) return {};
    return Vec3(name, {});
}

engine::Color Fields::ColorField(const char* name, engine::Color def) {
    const Json* f = Field(name, false);
    if (!f) return def;
    if (f->is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        const std::string s = f->get<std::string>();
        // Reads two hex digits starting at the given position and scales 0..255 to 0..1. std::stoi
        // throws on text that is not a number, so this may run only after the shape test below has
        // passed.
        auto hex = [&](std::size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
        const bool shape = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                           s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!shape) {
            ctx_.Error(name, "expected \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
            return def;
        }
        // "#ff8000" gives red 255/255 = 1, green 128/255, about 0.5, and blue 0. With only seven
        // characters there is no alpha pair, so alpha is 1.
        return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    }
    float v[4] = {0, 0, 0, 1};
    // A list of four fails the first call on its size alone, before v is touched, and is then read
    // by the second. A list of three leaves v[3] at its preset 1, which makes the colour opaque.
    // List values are used as they are, without dividing by 255.
    if (ReadNumbers(*f, v, 3) || ReadNumbers(*f, v, 4)) return {v[0], v[1], v[2], v[3]};
    ctx_.Error(name, "expected \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
    return def;
}

// One bad entry discards the whole list, and the message names its index, as in "points[2]". An
// empty result can mean an absent field, an empty list or a failure; only the recorded errors tell
// them apart.
std::vector<Vector3> Fields::Vec3List(const char* name) {
    std::vector<Vector3> out;
    const Json* f = Field(name, false);
    if (!f) return out;
    if (!f->is_array()) {
        ctx_.Error(name, "expected a list of [x, y, z]");
        return out;
    }
    if (TooLong(*f, name, ctx_)) return out;
    for (std::size_t i = 0; i < f->size(); ++i) {
        float v[3];
        if (!ReadNumbers((*f)[i], v, 3)) {
            ctx_.Error(std::string(name) + "[" + std::to_string(i) + "]", "expected [x, y, z] (" + kNumberLimit + ")");
            return {};
        }
        out.emplace_back(v[0], v[1], v[2]);
    }
    return out;
}

std::vector<Vector2> Fields::Vec2List(const char* name) {
    std::vector<Vector2> out;
    const Json* f = Field(name, false);
    if (!f) return out;
    if (!f->is_array()) {
        ctx_.Error(name, "expected a list of [x, y]");
        return out;
    }
    if (TooLong(*f, name, ctx_)) return out;
    for (std::size_t i = 0; i < f->size(); ++i) {
        float v[2];
        if (!ReadNumbers((*f)[i], v, 2)) {
            ctx_.Error(std::string(name) + "[" + std::to_string(i) + "]", "expected [x, y] (" + kNumberLimit + ")");
            return {};
        }
        out.emplace_back(v[0], v[1]);
    }
    return out;
}

std::vector<float> Fields::FloatList(const char* name) {
    std::vector<float> out;
    const Json* f = Field(name, false);
    if (!f) return out;
    // Types are checked over the whole list first, so a stray string gets the type message and the
    // loop below can fail only on the size of a number.
    if (!f->is_array() || !std::all_of(f->begin(), f->end(), [](const Json& v) { return v.is_number(); })) {
        ctx_.Error(name, "expected a list of numbers");
        return out;
    }
    if (TooLong(*f, name, ctx_)) return out;
    for (const auto& v : *f) {
        float x = 0;
        if (!ReadBoundedFloat(v, x)) {
            ctx_.Error(name, kNumberLimit);
            return {};
        }
        out.push_back(x);
    }
    return out;
}

// Checks the reference against the paths collected before parsing began, so a component may name
// an object that appears later in the file. An unknown path is still returned, but its error keeps
// the template from being built.
std::string Fields::Path(const char* name, bool required) {
    const Json* f = Field(name, required);
    if (!f) return {};
    if (!f->is_string()) {
        ctx_.Error(name, "expected a path string");
        return {};
    }
    std::string path = f->get<std::string>();
    if (!ctx_.PathExists(path)) ctx_.Error(name, "no object at path \"" + path + "\"");
    return path;
}

const Json* Fields::Object(const char* name) {
    const Json* f = Field(name, false);
    if (f && !f->is_object()) {
        ctx_.Error(name, "expected an object");
        return nullptr;
    }
    return f;
}

// Null means absent, not a list, or too long; the last two are also reported. Callers can
// therefore skip the field on null without adding a message of their own.
const Json* Fields::Array(const char* name) {
    const Json* f = Field(name, false);
    if (f && !f->is_array()) {
        ctx_.Error(name, "expected a list");
        return nullptr;
    }
    if (f && TooLong(*f, name, ctx_)) return nullptr;
    return f;
}

// ---- BuildContext ---------------------------------------------------------

engine::GameObject* BuildContext::Resolve(const std::string& path) const {
    // Finds only objects that BuildNode has already entered, and gives null for other paths.
    auto it = byPath.find(path);
    return it == byPath.end() ? nullptr : it->second;
}

void BuildContext::RunLater() {
    // Index loop: a late step may queue another.
    for (std::size_t i = 0; i < late_.size(); ++i) late_[i]();
    late_.clear();
}

// ---- Registry -----------------------------------------------------------------

namespace {
std::map<std::string, ComponentParser>& registry() {
    // Created on first use, so parsers can be registered during static initialisation without
    // depending on the order in which source files are initialised.
    static std::map<std::string, ComponentParser> r;
    return r;
}
}  // namespace

void ComponentRegistry::Register(const std::string& type, ComponentParser parser) {
    // A second registration of the same type replaces the first, so registering the same set
    // repeatedly does not grow the table.
    registry()[type] = std::move(parser);
}

// The pointer stays good while other types are registered, since std::map does not move its
// entries. Registering the same type again changes the parser it points to.
const ComponentParser* ComponentRegistry::Find(const std::string& type) {
    auto it = registry().find(type);
    return it == registry().end() ? nullptr : &it->second;
}

namespace {
std::vector<TemplateCheck>& checks() {
    static std::vector<TemplateCheck> list;
    return list;
}
}  // namespace

// Checks are appended without comparison, so one registered twice also runs twice, in order of
// registration.
void ComponentRegistry::RegisterCheck(TemplateCheck check) { checks().push_back(std::move(check)); }

void ComponentRegistry::RunChecks(const Json& root, const std::string& name) {
    for (const auto& check : checks()) check(root, name);
}

std::vector<std::string> ComponentRegistry::Types() {
    std::vector<std::string> out;
    for (const auto& [name, parser] : registry()) out.push_back(name);
    return out;
}

// ---- Loader ---------------------------------------------------------------

namespace {

// The parsed form of one object and its subtree, kept alive by the prefab and read at every build.
// It outlives the JSON tree, which the loaders drop after parsing, so the appliers in components
// must not keep pointers or references into that tree. They are also called once per build and
// must be fit for repeated use.
struct NodeSpec {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    Vector3 position{};
    Vector3 rotation{};
    Vector3 scale{1, 1, 1};
    bool active = true;
    std::string path;
    std::vector<Applier> components;
    std::vector<NodeSpec> children;
};

// The root's path is empty and its name never appears in a path: its child "Road" is "Road", and a
// "Saw" below that is "Road/Saw".
std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// First pass: every object's path, so references can be checked while parsing.
// It also bounds the tree: past the depth or object limit it reports once and stops, and the
// second pass does not run on such a template.
void CollectPaths(const Json& node, const std::string& path, std::set<std::string>& paths, ParseContext& ctx,
                  bool& limited, int depth = 0) {
    // The flag is shared by the whole recursion, so once a limit is hit the remaining siblings at
    // every level return at once and the limit is reported a single time.
    if (limited) return;
    std::string over;
    if (depth > TemplateLimits::kMaxDepth)
        over = "objects nested deeper than the limit of " + std::to_string(TemplateLimits::kMaxDepth) + " levels";
    else if (paths.size() >= static_cast<std::size_t>(TemplateLimits::kMaxObjects))
        over = "more objects than the limit of " + std::to_string(TemplateLimits::kMaxObjects);
    if (!over.empty()) {
        limited = true;
        ctx.objectPath = path;
        ctx.componentType.clear();
        ctx.Error("", over);
        return;
    }
    // The limit is tested before this insert, so a template may hold exactly kMaxObjects paths.
    // The root is entered too, under the empty path.
    paths.insert(path);
    if (!node.is_object()) return;  // reported by the second pass
    auto children = node.find("children");
    if (children == node.end()) return;
    if (!children->is_array()) return;  // reported by the second pass
    std::set<std::string> siblings;
    for (const auto& child : *children) {
        if (!child.is_object() || !child.contains("name") || !child["name"].is_string()) continue;
        const std::string name = child["name"].get<std::string>();
        // Two siblings with one name would share a path, and the later one would replace the
        // earlier in BuildContext::byPath, so components meant for both would land on one object.
        if (!siblings.insert(name).second) {
            ctx.objectPath = path;
            ctx.componentType.clear();
            ctx.Error("children", "two children named \"" + name + "\"; paths must be unique");
        }
        CollectPaths(child, ChildPath(path, name), paths, ctx, limited, depth + 1);
    }
}

// Fills out from one object and recurses into its children, carrying on after most errors so that
// the author of a template sees many problems in one run. The result speaks for the whole context
// so far, not just this node; LoadJson ignores it and asks the context itself.
bool ParseNode(const Json& node, const std::string& path, NodeSpec& out, ParseContext& ctx) {
    ctx.objectPath = path;
    ctx.componentType.clear();
    if (!node.is_object()) {
        ctx.Error("", "expected an object");
        return false;
    }
    Fields f(node, ctx);
    out.name = path.empty() ? f.String("name", "Stage") : f.RequiredString("name");
    out.path = path;
    out.tag = f.String("tag", "Untagged");
    out.layer = f.Int("layer", 0);
    if (out.layer < 0 || out.layer > 31) ctx.Error("layer", "must be 0..31");
    out.position = f.Vec3("position", {});
    out.rotation = f.Vec3("rotation", {});
    out.scale = f.Vec3("scale", {1, 1, 1});
    out.active = f.Bool("active", true);
    // Unknown keys are errors so that a misspelt field such as "postion" does not silently leave
    // the default in place.
    static const std::set<std::string> known = {"name", "tag", "layer", "position", "rotation",
                                                "scale", "active", "components", "children"};
    for (auto it = node.begin(); it != node.end(); ++it)
        if (!known.count(it.key())) ctx.Error(it.key(), "unknown object field");

    const Json* comps = f.Array("components");
    if (comps && comps->size() > TemplateLimits::kMaxComponents) {
        ctx.Error("components", "holds " + std::to_string(comps->size()) + " components, more than the limit of " +
                                    std::to_string(TemplateLimits::kMaxComponents));
        // Dropping the list skips parsing its entries; the error just recorded already rejects the
        // template.
        comps = nullptr;
    }
    if (comps) {
        for (std::size_t i = 0; i < comps->size(); ++i) {
            const Json& c = (*comps)[i];
            ctx.objectPath = path;
            // Until the type is known, messages identify the component by its index, for example
            // "components[2]"; after that the type name takes over.
            ctx.componentType = "components[" + std::to_string(i) + "]";
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                ctx.Error("type", "a component needs a \"type\" string");
                continue;
            }
            const std::string type = c["type"].get<std::string>();
            ctx.componentType = type;
            const ComponentParser* parser = ComponentRegistry::Find(type);
            if (!parser) {
                ctx.Error("", "unknown component type");
                continue;
            }
            Fields cf(c, ctx);
            // A parser may return an empty applier, which is not stored, because calling an empty
            // one at build time would throw.
            if (Applier a = (*parser)(cf)) out.components.push_back(std::move(a));
        }
    }
    // The component loop left its last type in the context. Without this reset, errors about the
    // children list would be blamed on that component.
    ctx.objectPath = path;
    ctx.componentType.clear();
    if (const Json* children = f.Array("children")) {
        for (const auto& child : *children) {
            NodeSpec spec;
            // The "?" only gives a nameless child a readable path in messages. ParseNode then
            // reports the missing name itself, so such a template is never built.
            const std::string name = child.is_object() && child.contains("name") && child["name"].is_string()
                                         ? child["name"].get<std::string>()
                                         : std::string("?");
            ParseNode(child, ChildPath(path, name), spec, ctx);
            out.children.push_back(std::move(spec));
        }
    }
    return ctx.ok();
}

// Creates the objects of a subtree without their components. For the root, self is the object
// being instantiated and parent is null; for the others self is null and parent is set. One of the
// two must be given, because the scene is taken from it.
engine::GameObject* BuildNode(const NodeSpec& spec, engine::GameObject* self, engine::Transform* parent,
                              BuildContext& ctx) {
    engine::Scene& scene = parent ? parent->gameObject()->scene() : self->scene();
    engine::GameObject* go = self ? self : scene.CreateGameObject(spec.name, parent);
    if (!self) go->name = spec.name;
    go->tag = spec.tag;
    go->SetLayer(spec.layer);
    engine::Transform& t = go->transform();
    // The root keeps the pose Instantiate gave it.
    if (!self) {
        t.SetLocalPosition(spec.position);
        t.SetLocalRotation(engine::Quaternion::Euler(spec.rotation));
        t.SetLocalScale(spec.scale);
    }
    // Entered for every object before any component is applied, which is what lets ApplyComponents
    // and ApplyActive use Resolve without a null check.
    ctx.byPath[spec.path] = go;
    for (const auto& child : spec.children) BuildNode(child, nullptr, &t, ctx);
    return go;
}

// Runs only after the whole tree exists, so an applier can resolve any object of the template,
// including ones further down. Components go on in file order, a parent's before its children's.
void ApplyComponents(const NodeSpec& spec, BuildContext& ctx) {
    engine::GameObject* go = ctx.Resolve(spec.path);
    for (const auto& apply : spec.components) apply(*go, ctx);
    for (const auto& child : spec.children) ApplyComponents(child, ctx);
}

// Works from the leaves up and finds objects by path. It comes last in the build, so components
// and late steps run before the template's own inactive flags take effect.
void ApplyActive(const NodeSpec& spec, BuildContext& ctx) {
    for (const auto& child : spec.children) ApplyActive(child, ctx);
    if (!spec.active) ctx.Resolve(spec.path)->SetActive(false);
}

}  // namespace

// Returns null if anything at all was wrong, after logging every message in one line joined by ";
// ". A failing template never yields a partial prefab.
engine::PrefabRef TemplateLoader::LoadJson(const Json& root, const std::string& name) {
    ParseContext ctx(name, nullptr);
    std::set<std::string> paths;
    bool limited = false;
    // The path set must be complete before ParseNode starts, since Fields::Path checks against it.
    // A root that is not an object is left for ParseNode to report.
    if (root.is_object()) CollectPaths(root, "", paths, ctx, limited);
    ParseContext parse(name, &paths);
    // Carries over the errors of the first pass, so duplicate names or an exceeded limit reject
    // the template even when the second pass finds nothing.
    for (const auto& e : ctx.errors()) parse.Error("", e);
    auto spec = std::make_shared<NodeSpec>();
    // A tree past the limits is not walked again.
    if (!limited) ParseNode(root, "", *spec, parse);
    if (!parse.ok()) {
        std::string text = "Stage template " + name + " left out: ";
        for (std::size_t i = 0; i < parse.errors().size(); ++i) text += (i ? "; " : "") + parse.errors()[i];
        engine::Log::Error(text);
        return nullptr;
    }
    // Runs only for templates that parsed without errors. The checks hand nothing back here, so
    // they cannot reject the template.
    ComponentRegistry::RunChecks(root, name);
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = spec->name;
    // The closure shares ownership of the spec, so the prefab can be built long after this
    // function has returned and the JSON is gone. Each build gets a fresh BuildContext, which
    // keeps the path lookups of separate instances apart.
    prefab->build = [spec](engine::GameObject& rootObject) {
        BuildContext ctx;
        ctx.root = &rootObject;
        BuildNode(*spec, &rootObject, nullptr, ctx);
        rootObject.tag = spec->tag;
        ApplyComponents(*spec, ctx);
        ctx.RunLater();
        Course::MoveTreeToSceneryLayer(rootObject);
        ApplyActive(*spec, ctx);
    };
    return prefab;
}

// Logs the reason on failure, so callers can simply skip an empty result.
std::optional<Json> TemplateLoader::ReadFile(const std::string& path) {
    std::string why;
    std::optional<Json> root = ToolScripts::ReadJsonFile(path, &why);
    if (!root) engine::Log::Error("Stage template " + path + " left out: " + why);
    return root;
}

engine::PrefabRef TemplateLoader::LoadFile(const std::string& path) {
    const std::optional<Json> root = ReadFile(path);
    return root ? LoadJson(*root, path) : nullptr;
}

// Loads what it can: a rejected file is logged and skipped, and an unreadable directory is logged
// and gives an empty list. Component parsers are not registered here, so the caller must have done
// that beforehand.
std::vector<engine::PrefabRef> TemplateLoader::LoadDirectory(const std::string& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) engine::Log::Error("Stage templates: cannot read " + dir + ": " + ec.message());
    // Directory iteration has no specified order; sorting makes the result the same on every run.
    std::sort(files.begin(), files.end());
    std::vector<engine::PrefabRef> out;
    for (const auto& file : files)
        if (auto prefab = LoadFile(file.string())) out.push_back(std::move(prefab));
    return out;
}

}  // namespace Course
