#include "main/http/request_path.hpp"

#include <array>

#include "common/text/ascii.hpp"
#include "common/text/utf8.hpp"

namespace qlws {

namespace {

// Device names that Windows resolves in any directory, with or without an
// extension. The superscript digits ¹ ² ³ count as digits there; COM0 and
// LPT0 are reserved as well.
bool is_dos_device(std::string_view base) {
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$",
                                                             "CONOUT$"};
  for (const auto name : kPlain) {
    if (ascii_iequals(base, name)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (!ascii_iequals(stem, "COM") && !ascii_iequals(stem, "LPT")) return false;
  const std::string_view digit = base.substr(3);
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\u00B9" || digit == "\u00B2" || digit == "\u00B3";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

NameVerdict classify_name_component(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return NameVerdict::Ok;
  if (component.back() == '.' || component.back() == ' ') return NameVerdict::Illegal;
  bool windows_refuses = false;
  for (const char ch : component) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == ':' || c == '/' || c == '\\') return NameVerdict::Illegal;
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') windows_refuses = true;
  }
  if (windows_refuses) return NameVerdict::NeverOpened;
  // The device check looks at the part before the first dot, blanks before
  // the extension ignored ("con .txt" is CON).
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return is_dos_device(base) ? NameVerdict::NeverOpened : NameVerdict::Ok;
}

namespace {

void percent_decode_into(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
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

  bool never_opened = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("/\\");
    const std::string_view component = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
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
