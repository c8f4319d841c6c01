/*
 * Hashes the relative name and the bytes of each regular file under the asset root, and puts the
 * simulation version in front.
 */
#include "game/lab/ContentVersion.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace GameLab {

std::string ContentVersion(const std::string& assetRoot) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& bytes) {
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(assetRoot, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory iteration has no fixed order and the hash depends on order, so sort first.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // Names are taken relative to the root with forward slashes, so where the assets are
        // installed does not change the result.
        mix(std::filesystem::relative(file, assetRoot, ec).generic_string());
        std::ifstream in(file, std::ios::binary);
        mix(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d-%016llx", kSimulationVersion, static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace GameLab
