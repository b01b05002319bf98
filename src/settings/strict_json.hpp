// JSON parsing for the settings files: one value with nothing but white space
// around it, no byte-order mark, and a check that no member occurs twice in
// the objects that are records. (Maps keep every key; the later of two equal
// keys wins there.) A document that fails says where, for the activity log.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace qlws {

using Json = nlohmann::ordered_json;

// One step from the document root to a value: a member name, or an element
// of an array.
struct JsonPathStep {
  std::string key;
  bool array_element = false;
  std::size_t index = 0;  // of an array element
};

// Tells whether the object at `path` is a record, in which a repeated member
// name makes the document invalid.
using RecordRule = std::function<bool(std::span<const JsonPathStep> path)>;

// The parsed value, or where and why it is not one: "第 {line} 行第 {column}
// 列：…" for a syntax error, trailing text or a byte-order mark (columns count
// characters), "成员 {path} 重复出现" for a repeated member of a record.
Result<Json> parse_strict_json(std::string_view text, const RecordRule& is_record);

// A member path as the messages show it: sites[0].port, cloud_map["a.txt"].id.
std::string json_path_text(std::span<const JsonPathStep> path);

}  // namespace qlws
