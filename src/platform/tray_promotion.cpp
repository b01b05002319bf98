/*
 * Brings program paths into one comparable form and decides whether two of them mean the same
 * program. tray_entry_matches compares bytes exactly, so both of its arguments should have gone
 * through tray_path_key first.
 */
#include "platform/tray_promotion.hpp"

#include "common/text/unicode_case.hpp"

namespace qlws {

namespace {

constexpr std::size_t kGuidLength = 38;  // "{8-4-4-4-12}"

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_braced_guid(std::string_view text) {
  if (text.size() != kGuidLength || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    // Index 0 is the brace, so groups of 8, 4, 4, 4 and 12 digits put the dashes at 9, 14, 19 and
    // 24.
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

}  // namespace

std::string tray_path_key(std::string_view path, const KnownFolderResolver& resolve) {
  std::string full(path);
  const std::string_view prefix = path.substr(0, kGuidLength);
  const bool separated = path.size() == kGuidLength || path[kGuidLength] == '\\' || path[kGuidLength] == '/';
  if (resolve && path.size() >= kGuidLength && is_braced_guid(prefix) && separated) {
    // The remainder keeps its own leading separator, so none is added. An unknown folder leaves
    // the GUID text in the key.
    if (auto folder = resolve(prefix)) full = *folder + std::string(path.substr(kGuidLength));
  }
  std::string key = unicode_lower(full);
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  return key;
}

bool tray_entry_matches(std::string_view exe_key, std::string_view stored_key) {
  return exe_key.find(stored_key) != std::string_view::npos ||
         stored_key.find(exe_key) != std::string_view::npos;
}

}  // namespace qlws
