#pragma once
// Reads a whole data file into memory with the checks a file from outside needs: it must be a
// regular file (a directory or a device would throw or block inside the stream libraries) and
// no larger than the caller's limit, so a bad asset costs one error line, never a crash.
#include <cstddef>
#include <optional>
#include <string>

namespace engine {

struct TextFile {
    // The bytes of the file, or nothing with the reason in *error ("not a regular file",
    // "larger than the limit of N bytes", the system's read error ...).
    static std::optional<std::string> Read(const std::string& path, std::size_t maxBytes, std::string* error);
};

}  // namespace engine
