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
#include "tests/support/JsonReference.h"

namespace {

using Json = nlohmann::json;
using ToolScripts::JsonReadResult;

using json_reference::Reference;
using json_reference::Same;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json mine, theirs;
    const JsonReadResult got = ToolScripts::ReadJsonText(text, ToolScripts::kMaxJsonDepth, mine);
    const JsonReadResult want = Reference(text, theirs);
    if (got != want || (got == JsonReadResult::Ok && !Same(mine, theirs))) std::abort();
    return 0;
}
