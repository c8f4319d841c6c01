/*
 * Loads a file in binary chunks into one string, after checking its type and while enforcing a
 * byte limit; every failure goes through one helper that yields nullopt.
 */
#include "engine/core/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace engine {

// The error pointer may be null, and success leaves its target untouched. An empty file gives an
// empty string, not nullopt.
std::optional<std::string> TextFile::Read(const std::string& path, std::size_t maxBytes, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return fail("cannot open the file (" + (ec ? ec.message() : std::string("no such file")) + ")");
    if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return fail(std::string("cannot open the file (") + std::strerror(errno) + ")");
    std::string out;
    char buffer[1 << 14];
    // Read until the end rather than trusting the size seen above: the file may be growing.
    while (true) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        if (n > 0) {
            // Checked before appending, so the result never exceeds the limit: with maxBytes
            // 20000, after 16384 bytes a second chunk of 3616 passes and 3617 fails.
            if (out.size() + n > maxBytes)
                return fail("larger than the limit of " + std::to_string(maxBytes) + " bytes");
            out.append(buffer, n);
        }
        // A short read means end or error, and only ferror tells which.
        if (n < sizeof buffer) {
            if (std::ferror(file.get())) return fail(std::string("read error (") + std::strerror(errno) + ")");
            break;
        }
    }
    return out;
}

}  // namespace engine
