#include "game/tools/DataFile.h"

#include <limits>

#include "engine/core/TextFile.h"
#include "game/tools/JsonReader.h"

namespace ToolScripts {

std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string* error) {
    auto text = engine::TextFile::Read(path, kMaxDataFileBytes, error);
    if (!text) return std::nullopt;
    return ParseJsonText(*text, error);
}

std::optional<nlohmann::json> ParseJsonText(const std::string& text, std::string* error) {
    if (text.size() > kMaxDataFileBytes) {
        if (error) *error = "larger than the limit of " + std::to_string(kMaxDataFileBytes) + " bytes";
        return std::nullopt;
    }
    // The loaders walk the tree recursively: a file nested deeper than any real one is refused
    // before it is built, so it cannot run the stack out.
    nlohmann::json root;
    switch (ReadJsonText(text, kMaxJsonDepth, root)) {
        case JsonReadResult::Ok: return root;
        case JsonReadResult::TooDeep:
            if (error) *error = "nested deeper than the limit of " + std::to_string(kMaxJsonDepth) + " levels";
            return std::nullopt;
        case JsonReadResult::Invalid: break;
    }
    if (error) *error = "not valid JSON";
    return std::nullopt;
}

void ReleaseJson(nlohmann::json& tree) {
    // Trees come from ReadJsonText, at most kMaxJsonDepth deep, so the recursion is bounded.
    if (auto* array = tree.get_ptr<nlohmann::json::array_t*>()) {
        for (auto& e : *array)
            if (e.is_structured()) ReleaseJson(e);
        array->clear();
    } else if (auto* object = tree.get_ptr<nlohmann::json::object_t*>()) {
        for (auto& [key, value] : *object)
            if (value.is_structured()) ReleaseJson(value);
        object->clear();
    }
    tree = nullptr;
}

bool IsInt(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (!value.is_number_integer()) return false;
    const auto v = value.get<std::int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

}  // namespace ToolScripts
