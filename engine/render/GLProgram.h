#pragma once
// Shader programs for the GL backend and the overlay. Internal to engine/render's .cpp files.
#include <string>

namespace engine {
class Texture;
class RenderTexture;
}

namespace engine::gl {

// Compiles and links a vertex and fragment pair (full texts, version line included).
// Returns the program, or 0 with "vertex: ...", "fragment: ..." or "link: ..." in error.
unsigned int BuildProgram(const std::string& vertex, const std::string& fragment, std::string& error);

// Uploads a texture's pixels, filter and wrap modes into the texture bound to GL_TEXTURE_2D.
void UploadTexture(const Texture& texture);

// The colour texture a camera drew a render texture into, or 0 while no camera of the current
// context has drawn into it.
unsigned int RenderTextureName(const RenderTexture& target);

}  // namespace engine::gl
