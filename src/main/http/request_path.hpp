// The turning of a request's path part into a path below a service's root,
// each component judged by the name rule (common/names/name_rule.hpp). A
// backslash separates components on every platform, as on Windows, so that
// no spelling Windows would normalise can reach a file outside the root.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/names/name_rule.hpp"

namespace qlws {

// Percent-escapes decoded as bytes; "+" stays "+", a malformed escape stays as written.
std::string percent_decode(std::string_view text);

enum class PathRefusal {
  Illegal,   // 400 "非法访问路径"
  NotFound,  // 404 "文件不存在": a name that is never opened
};

// The path part of a request (before "?") as a path relative to the root,
// components joined by "/", without empty and "." components; "" for the root.
std::expected<std::string, PathRefusal> relative_request_path(std::string_view path_part);

// The same into `relative`, with `decoded` as room for the decoded text:
// a caller that keeps both for every request reuses their buffers.
std::optional<PathRefusal> relative_request_path(std::string_view path_part, std::string& relative,
                                                 std::string& decoded);

}  // namespace qlws
