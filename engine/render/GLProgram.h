#pragma once
// Shader programs for the GL backend and the overlay. Internal to engine/render's .cpp files.
#include <string>

namespace engine::gl {

// Compiles and links a vertex and fragment pair (full texts, version line included).
// Returns the program, or 0 with "vertex: ...", "fragment: ..." or "link: ..." in error.
unsigned int BuildProgram(const std::string& vertex, const std::string& fragment, std::string& error);

}  // namespace engine::gl
