// The data files' JSON reader against nlohmann's own parser with the depth check it stands in
// for: any text must get the same verdict (tree, invalid, too deep) and the same tree, number
// kinds included. A difference aborts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/tools/DataFile.h"
#include "game/tools/JsonReader.h"

namespace {

using Json = nlohmann::json;
using ToolScripts::JsonReadResult;

JsonReadResult Reference(const std::string& text, Json& out) {
    bool tooDeep = false;
    auto depthCheck = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > ToolScripts::kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    out = Json::parse(text, depthCheck, false);
    if (tooDeep) return JsonReadResult::TooDeep;
    return out.is_discarded() ? JsonReadResult::Invalid : JsonReadResult::Ok;
}

bool Same(const Json& a, const Json& b) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json mine, theirs;
    const JsonReadResult got = ToolScripts::ReadJsonText(text, ToolScripts::kMaxJsonDepth, mine);
    const JsonReadResult want = Reference(text, theirs);
    if (got != want || (got == JsonReadResult::Ok && !Same(mine, theirs))) std::abort();
    return 0;
}
