#include "common/names/name_rule.hpp"

#include <array>

#include "common/text/ascii.hpp"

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

}  // namespace qlws
