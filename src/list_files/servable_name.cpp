#include "list_files/servable_name.hpp"

#include <array>

#include "common/text/ascii.hpp"

namespace qlws {

namespace {

// Windows reads "nul.txt" and "NUL .txt" as the device NUL: what counts is
// the part before the first dot, without trailing spaces.
std::string_view device_part(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (base.ends_with(' ')) base.remove_suffix(1);
  return base;
}

bool is_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  const std::string_view base = device_part(name);
  for (const auto device : kDevices) {
    if (ascii_iequals(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view prefix = base.substr(0, 3);
  if (!ascii_iequals(prefix, "COM") && !ascii_iequals(prefix, "LPT")) return false;
  const std::string_view number = base.substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";  // superscript 1, 2, 3
}

bool has_forbidden_character(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
    switch (c) {
      case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

bool is_servable_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  return !has_forbidden_character(name) && !is_device_name(name);
}

}  // namespace qlws
