// The one place stb_image_write's implementation lives.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

// Writes the pixels in the order given, first row at the top, and returns false with a logged
// reason on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<Color32>& rgba) {
    static_assert(sizeof(Color32) == 4, "Color32 must be tightly packed RGBA");
    // The product is taken in size_t because two large int sizes could overflow int. After this
    // check the buffer holds exactly the bytes that stb will read.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        Log::Error("PNG " + path + ": " + std::to_string(rgba.size()) + " pixels do not make a " +
                   std::to_string(width) + "x" + std::to_string(height) + " image");
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // With an error code, is_directory reports failure by returning false instead of throwing. An
    // empty parent means the current directory and needs no check.
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        Log::Error("PNG " + path + ": the directory " + parent.string() + " does not exist");
        return false;
    }
    // The last argument is the row stride in bytes: four per pixel, with no padding.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("PNG " + path + ": could not write the file");
        return false;
    }
    return true;
}

}  // namespace engine
