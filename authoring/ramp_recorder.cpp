// Records a ramp stage's flight once and writes the samples into the stage file:
//
//   dd_ramp_recorder --stage assets/stages/18-ramp-launch.json [--out FILE]
//
// The stage's PhysicsSimulation launches its test body over the ramp in a manually stepped
// world; the race later replays the samples instead of simulating flights.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/course/PhysicsSimulation.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"

namespace {

// Flies the stage's test body once and replaces the movePoints of its PhysicsSimulation component
// in the JSON. The file is parsed into one tree, which serves twice: the prefab for the simulation
// is loaded from it, and the samples are put back into it before it is written out. Component
// pointers lead into that tree, so its structure must not change between the search and the write.
nlohmann::json* FindComponent(nlohmann::json& node, const std::string& type) {
    if (!node.is_object()) return nullptr;
    // Entries that are not objects are passed over first, because value() throws on them.
    if (auto it = node.find("components"); it != node.end() && it->is_array())
        for (auto& c : *it)
            if (c.is_object() && c.value("type", "") == type) return &c;
    // A node's own components come before its children, so the first match depth-first wins.
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (auto& child : *it)
            if (auto* found = FindComponent(child, type)) return found;
    return nullptr;
}

// Rounds to four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
float Round(float v) { return std::round(v * 10000.0f) / 10000.0f; }

int Usage() {
    std::fputs("usage: dd_ramp_recorder --stage FILE [--out FILE]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stage, out;
    // Arguments are read in pairs, so a last option without a value is never looked at here. It
    // makes argc even, as in "--stage F --out" with argc 4, and the check below refuses that.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--stage")
            stage = argv[i + 1];
        else if (a == "--out")
            out = argv[i + 1];
        else
            return Usage();
    }
    if (stage.empty() || argc % 2 == 0) return Usage();
    if (out.empty()) out = stage;

    std::ifstream in(stage);
    // A file that cannot be opened reads as empty and is discarded like broken JSON.
    nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded()) {
        engine::Log::Error("dd_ramp_recorder: " + stage + " is not valid JSON");
        return 1;
    }
    nlohmann::json* component = FindComponent(root, "PhysicsSimulation");
    if (!component) {
        engine::Log::Error("dd_ramp_recorder: " + stage + " has no PhysicsSimulation component");
        return 1;
    }

    Course::RegisterStageComponents();
    engine::Time::Reset();
    engine::Scene scene;
    engine::Scene::SetCurrent(&scene);
    engine::PrefabRef prefab = Course::TemplateLoader::LoadJson(root, stage);
    if (!prefab) return 1;
    engine::GameObject* go = scene.Instantiate(prefab);
    scene.Frame(0);
    engine::Physics::SyncTransforms();
    PhysicsSimulation* sim = go->GetComponentInChildren<PhysicsSimulation>(true);
    if (!sim || !sim->testPlayer) {
        engine::Log::Error("dd_ramp_recorder: the PhysicsSimulation of " + stage + " has no test body (testPlayer)");
        return 1;
    }
    // The shipped stage keeps its test body switched off so racers never meet it.
    if (engine::GameObject* body = sim->testPlayer->gameObject(); !body->activeSelf()) {
        body->SetActive(true);
        // The earlier sync ran while the body was still switched off.
        engine::Physics::SyncTransforms();
    }
    sim->SliderSimulation();

    // Each sample becomes [x, y, z, state]. The state is stored as the enum's number, so
    // renumbering PointState would change what saved stages mean.
    nlohmann::json points = nlohmann::json::array();
    for (const auto& p : sim->GetRampData()->movePoints)
        points.push_back({Round(p->point.x), Round(p->point.y), Round(p->point.z), static_cast<int>(p->state)});
    (*component)["movePoints"] = points;
    // Opening empties the file, which by default is the input stage, so this waits until the
    // simulation is done.
    std::ofstream file(out, std::ios::trunc);
    file << root.dump(1) << '\n';
    if (!file) {
        engine::Log::Error("dd_ramp_recorder: cannot write " + out);
        return 1;
    }
    // Only the last sample decides; no samples at all counts as not landed.
    const bool landed = !sim->movePoints.empty() && sim->movePoints.back()->state == PointState::finished;
    std::fprintf(stderr, "dd_ramp_recorder: %zu samples (%s) written to %s\n", points.size(),
                 landed ? "landed" : "did not land", out.c_str());
    // With exit code 3 the samples have still been written.
    return landed ? 0 : 3;
}
