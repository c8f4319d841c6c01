#pragma once
// The version of the game's content: a hash of every data file under the asset root and of the
// replay-relevant build number. Replays made with other content are refused.
#include <string>

namespace GameLab {

// Bumped when a change to the game's code makes old replays play differently.
constexpr int kSimulationVersion = 1;

std::string ContentVersion(const std::string& assetRoot);

}  // namespace GameLab
