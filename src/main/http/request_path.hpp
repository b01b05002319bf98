// Which names may be served: the one rule for a path component or file name,
// shared by request paths and list-file names, and the turning of a request's
// path part into a path below a service's root. The rules follow Windows on
// every platform (a backslash separates components on Linux too), so that no
// spelling Windows would normalise can reach a file outside the root.
#pragma once

#include <expected>
#include <optional>
#include <optional>
#include <string>
#include <string_view>

namespace qlws {

enum class NameVerdict {
  Ok,
  // Never a valid name: ends in a dot or a space (Windows drops those and
  // would open another file), contains ":" (drives, alternate data streams),
  // a separator or a control character.
  Illegal,
  // A name Windows never opens as a file: a DOS device (CON, NUL, COM1, LPT¹,
  // "nul.txt", "con .txt", …) or one with < > " | ? *.
  NeverOpened,
};

// Verdict on one component. "", "." and ".." are left to the caller (Ok here).
NameVerdict classify_name_component(std::string_view component);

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

// The same into `relative`, with `decoded` as room for the decoded text:
// a caller that keeps both for every request reuses their buffers.
std::optional<PathRefusal> relative_request_path(std::string_view path_part, std::string& relative,
                                                 std::string& decoded);

}  // namespace qlws
