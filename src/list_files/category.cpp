// The category of a list file, from the sub-directory it lives in, from a key
// or the first line of its text, or from its name. Content that cannot be
// read or decoded never fails: it falls back to the name.
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/names/file_name_parts.hpp"
#include "common/paths.hpp"
#include "common/text/utf8.hpp"
#include "common/text/whitespace.hpp"
#include "list_files/catalogue.hpp"

namespace qlws {

namespace {

constexpr std::string_view kUncategorised = "未分类";
constexpr std::string_view kServerListMagic = "SH_SERVERLIST_V1:";
constexpr std::size_t kFirstLineMaxBytes = 32;

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  // Only regular files: opening a FIFO or a device could block the scan.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// UTF-8 with or without its byte-order mark, or UTF-16LE with its mark; no
// other code page is tried.
std::string decode_text(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return utf8_lossy(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) {
    const std::string_view rest = bytes.substr(2);
    std::u16string units(rest.size() / 2, u'\0');  // a final odd byte is dropped
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                       (static_cast<unsigned char>(rest[2 * i + 1]) << 8));
    }
    return utf16_to_utf8(units);
  }
  return utf8_lossy(bytes);
}

std::string_view strip_quotes(std::string_view value) {
  while (value.starts_with('"')) value.remove_prefix(1);
  while (value.ends_with('"')) value.remove_suffix(1);
  return value;
}

// The value of a key at the start of the line, trimmed and unquoted.
std::string_view key_value(std::string_view line) {
  static constexpr std::array<std::string_view, 4> kKeys = {"分类名称=", "类别名称=", "Category=", "Name="};
  for (const auto key : kKeys) {
    if (line.starts_with(key)) return strip_quotes(trim_white_space(line.substr(key.size())));
  }
  return {};
}

// The quoted value after the first `marker` (name=" or Name="), also inside a
// longer word such as filename=.
std::string_view quoted_attribute(std::string_view line, std::string_view marker) {
  const std::size_t start = line.find(marker);
  if (start == std::string_view::npos) return {};
  const std::size_t open = start + marker.size();
  const std::size_t close = line.find('"', open);
  if (close == std::string_view::npos) return {};
  return trim_white_space(line.substr(open, close - open));
}

template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim_white_space(text.substr(0, end));
    if (!line.empty() && visit(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::string> category_from_keys(std::string_view text) {
  std::optional<std::string> found;
  for_each_line(text, [&](std::string_view line) {
    std::string_view value = key_value(line);
    if (value.empty()) value = quoted_attribute(line, "name=\"");
    if (value.empty()) value = quoted_attribute(line, "Name=\"");
    if (!value.empty()) found = std::string(value);
    return found.has_value();
  });
  return found;
}

std::optional<std::string> category_from_first_line(std::string_view text) {
  std::optional<std::string> found;
  for_each_line(text, [&](std::string_view line) {
    if (line.size() <= kFirstLineMaxBytes && line.find("://") == std::string_view::npos && !line.starts_with('<')) {
      found = std::string(line);
    }
    return true;  // later lines are never considered
  });
  return found;
}

std::optional<std::string> category_from_content(const std::filesystem::path& file) {
  const auto bytes = read_whole_file(file);
  if (!bytes) return std::nullopt;
  const std::string decoded = decode_text(*bytes);
  const std::string_view text = trim_white_space(decoded);
  if (text.empty() || text.starts_with(kServerListMagic)) return std::nullopt;
  if (auto category = category_from_keys(text)) return category;
  return category_from_first_line(text);
}

// The name without its last extension; ".txt" is its own stem.
std::string stem_of(const std::filesystem::path& file) {
  return std::string(split_extension(path_to_utf8(file.filename())).stem);
}

}  // namespace

std::string category_of(const std::filesystem::path& file, std::optional<std::string_view> dir_override) {
  if (dir_override && !trim_white_space(*dir_override).empty()) return std::string(*dir_override);
  if (auto category = category_from_content(file)) return *category;
  std::string stem = stem_of(file);
  if (!trim_white_space(stem).empty()) return stem;
  return std::string(kUncategorised);
}

}  // namespace qlws
