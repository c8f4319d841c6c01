// Writes the level catalogue: runs the level generator once, with a fixed seed, over the
// stage templates, and saves the three lists as JSON.
//
//   dd_catalogue --stages assets/stages --out assets/levels/catalogue.json [--seed N]
//   dd_catalogue --templates list.json ...   (a JSON array of {"stageId":..,"stageDirection":..})
//   --verbose shows the generator's own log lines.
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/progression/LevelData.h"

namespace fs = std::filesystem;
using DataScripts::StageTemplateInfo;

namespace {

bool ReadInfo(const nlohmann::json& j, StageTemplateInfo& out) {
    if (!j.is_object()) return false;
    auto id = j.find("stageId");
    if (id == j.end() || !id->is_number_integer()) return false;
    // A stage that does not say which way it turns goes straight.
    auto dir = j.find("stageDirection");
    if (dir != j.end() && !dir->is_number_integer()) return false;
    const int d = dir == j.end() ? 0 : dir->get<int>();
    if (d < 0 || d > 2) return false;
    out.stageId = id->get<int>();
    out.stageDirection = static_cast<StageDirection>(d);
    return true;
}

// The stage component sits somewhere in a template's object tree; take the first object
// that names both fields.
bool FindInfo(const nlohmann::json& j, StageTemplateInfo& out) {
    if (ReadInfo(j, out)) return true;
    if (j.is_object() || j.is_array())
        for (const auto& child : j)
            if (FindInfo(child, out)) return true;
    return false;
}

std::optional<nlohmann::json> ReadJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

int Usage() {
    std::fputs("usage: dd_catalogue (--stages DIR | --templates FILE) [--out FILE] [--seed N]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stagesDir, templatesFile, out = "assets/levels/catalogue.json";
    // The generator's step-by-step lines are for debugging it; --verbose shows them.
    engine::Log::SetFilter(engine::LogLevel::Warning);
    std::uint64_t seed = 20261223;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--verbose") {
            engine::Log::SetFilter(engine::LogLevel::Log);
            continue;
        }
        if (i + 1 >= argc) return Usage();
        if (a == "--stages")
            stagesDir = argv[++i];
        else if (a == "--templates")
            templatesFile = argv[++i];
        else if (a == "--out")
            out = argv[++i];
        else if (a == "--seed")
            seed = std::stoull(argv[++i]);
        else
            return Usage();
    }
    if (stagesDir.empty() == templatesFile.empty()) return Usage();

    std::vector<StageTemplateInfo> templates;
    if (!templatesFile.empty()) {
        auto j = ReadJson(templatesFile);
        if (!j || !j->is_array()) {
            engine::Log::Error("dd_catalogue: " + templatesFile + " is not a JSON array");
            return 1;
        }
        for (std::size_t i = 0; i < j->size(); ++i) {
            StageTemplateInfo info;
            if (ReadInfo((*j)[i], info))
                templates.push_back(info);
            else
                engine::Log::Warning("dd_catalogue: entry " + std::to_string(i) + " of " + templatesFile +
                                     " needs integer stageId and stageDirection 0..2; skipped");
        }
    } else {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(stagesDir, ec))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        if (ec) {
            engine::Log::Error("dd_catalogue: cannot read " + stagesDir + ": " + ec.message());
            return 1;
        }
        std::sort(files.begin(), files.end());  // the template order feeds the draws
        for (const auto& file : files) {
            StageTemplateInfo info;
            auto j = ReadJson(file);
            if (j && FindInfo(*j, info)) {
                // Levels list obstacle stages only: not the start, finish, fun or bonus ones.
                const bool special = info.stageId == 0 || info.stageId == 98 || info.stageId == 99 ||
                                     (info.stageId >= 40 && info.stageId <= 59);
                if (!special) templates.push_back(info);
            }
            else
                engine::Log::Warning("dd_catalogue: " + file.string() + " has no stageId/stageDirection; skipped");
        }
    }

    engine::RandomGenerator rng(seed);
    DataScripts::LevelData data;
    if (!data.GenerateLevelData(templates, rng)) return 1;
    if (!data.Save(out)) return 1;
    std::fprintf(stderr, "dd_catalogue: %zu templates, seed %llu, wrote %s\n", templates.size(),
                 static_cast<unsigned long long>(seed), out.c_str());
    return 0;
}
