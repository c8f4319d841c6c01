#pragma once
// A direct reader of JSON text into nlohmann::json, for the data files read at every start (the
// stage library is read at each boot): one pass over the bytes, no token copies, values built in
// place. It accepts exactly what nlohmann's own parser accepts (RFC 8259, a leading UTF-8 byte
// order mark, no comments, a NUL byte after the value ending the text) and builds the same
// tree, number kinds included.
#include <string_view>

#include <nlohmann/json.hpp>

namespace ToolScripts {

enum class JsonReadResult { Ok, Invalid, TooDeep };

// TooDeep when a container, key or value would sit inside more than `maxDepth` open containers
// before any syntax error is met (the order a depth check on the parser's events gives);
// Invalid for any syntax error, bad UTF-8 or a number too large for a double. `out` is only
// meaningful on Ok.
JsonReadResult ReadJsonText(std::string_view text, int maxDepth, nlohmann::json& out);

}  // namespace ToolScripts
