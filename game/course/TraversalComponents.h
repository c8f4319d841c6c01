#pragma once
// What the swing and trampoline stretches of a stage template need from the template itself.
#include <string>

#include <nlohmann/json.hpp>

namespace Course {

// For a template whose stage has swing or trampoline stretches: the pieces their move scripts
// look for (a "Swing" bar with its capsule under an AnimationScript and a "Ground" landing; a
// "Trampoline"). What is missing is reported in one error line naming the stage; the stage
// still loads, and a racer meeting it falls and respawns. True when nothing is missing.
bool CheckTraversalPieces(const std::string& file);
// The same on a tree already read from `file` (named in the error line).
bool CheckTraversalPieces(const nlohmann::json& root, const std::string& file);

}  // namespace Course
