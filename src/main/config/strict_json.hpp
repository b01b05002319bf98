// JSON parsing for the settings files: one value with nothing but white space
// around it, and a check that no member occurs twice in the objects that are
// records. (Maps keep every key; the later of two equal keys wins there.)
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qlws {

using Json = nlohmann::ordered_json;

// One step from the document root to a value: a member name, or an element
// of an array (whose index does not matter here).
struct JsonPathStep {
  std::string key;
  bool array_element = false;
};

// Tells whether the object at `path` is a record, in which a repeated member
// name makes the document invalid.
using RecordRule = std::function<bool(std::span<const JsonPathStep> path)>;

// The parsed value, or nothing on a syntax error, trailing text or a repeated
// member in a record object.
std::optional<Json> parse_strict_json(std::string_view text, const RecordRule& is_record);

}  // namespace qlws
