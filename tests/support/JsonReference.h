#pragma once
// The JSON reader's yardstick, for its test and its fuzz target: nlohmann's own parser with the
// depth check the reader stands in for, and a tree compare that tells number kinds apart.
#include <cmath>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "game/tools/DataFile.h"
#include "game/tools/JsonReader.h"

namespace json_reference {

using Json = nlohmann::json;
using ToolScripts::JsonReadResult;

// What the data files were read with before: nlohmann's parser, refusing past 64 levels.
inline JsonReadResult Reference(const std::string& text, Json& out) {
    bool tooDeep = false;
    auto depthCheck = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > ToolScripts::kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    out = Json::parse(text, depthCheck, false);
    if (tooDeep) return JsonReadResult::TooDeep;
    return out.is_discarded() ? JsonReadResult::Invalid : JsonReadResult::Ok;
}

// Equal as trees and kinds: nlohmann's == takes 1, 1u and 1.0 as the same.
inline bool Same(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size()) return false;
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
                if (i.key() != j.key() || !Same(*i, *j)) return false;
            return true;
        }
        case Json::value_t::array: {
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!Same(a[i], b[i])) return false;
            return true;
        }
        case Json::value_t::number_float: {
            const double x = a.get<double>(), y = b.get<double>();
            return x == y && std::signbit(x) == std::signbit(y);
        }
        default: return a == b;
    }
}

}  // namespace json_reference
