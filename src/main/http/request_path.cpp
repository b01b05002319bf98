/*
 * Turns a request's path into a relative path with "/" between its components, or a reason to
 * refuse it. The path is percent-decoded once, checked as UTF-8, then split and rebuilt component
 * by component. Decoding comes before splitting, so an encoded separator or ".." meets the same
 * checks as a plain one.
 */
#include "main/http/request_path.hpp"

#include "common/text/utf8.hpp"

namespace qlws {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace {

void percent_decode_into(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is kept literally. "%41" gives 4 * 16 + 1 = 65, "A";
    // the output is not decoded again, so "%2541" becomes "%41".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  percent_decode_into(text, out);
  return out;
}

std::expected<std::string, PathRefusal> relative_request_path(std::string_view path_part) {
  std::string relative;
  std::string decoded;
  if (const auto refusal = relative_request_path(path_part, relative, decoded)) return std::unexpected(*refusal);
  return relative;
}

std::optional<PathRefusal> relative_request_path(std::string_view path_part, std::string& relative,
                                                 std::string& decoded) {
  percent_decode_into(path_part, decoded);
  relative.clear();
  if (!is_valid_utf8(decoded)) return PathRefusal::Illegal;

  std::string_view rest = decoded;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // After the leading "/" are gone, a separator at the start can only have
  // been written as %5C: a root or a UNC / device prefix (\\server, \\?\, \\.\).
  if (!rest.empty() && rest.front() == '\\') return PathRefusal::Illegal;

  // Remembered rather than returned at once, so that an illegal component further on still decides
  // the answer.
  bool never_opened = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("/\\");
    const std::string_view component = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // "a//./b" becomes "a/b"; a path of slashes alone leaves `relative` empty, which stands for
    // the root itself.
    if (component.empty() || component == ".") continue;
    if (component == "..") return PathRefusal::Illegal;
    switch (classify_name_component(component)) {
      case NameVerdict::Illegal: return PathRefusal::Illegal;
      case NameVerdict::NeverOpened: never_opened = true; break;
      case NameVerdict::Ok: break;
    }
    if (!relative.empty()) relative.push_back('/');
    relative.append(component);
  }
  if (never_opened) return PathRefusal::NotFound;
  return std::nullopt;
}

}  // namespace qlws
