#include "list_files/list_names.hpp"

#include <algorithm>
#include <cstdint>

#include "common/names/file_name_parts.hpp"
#include "common/paths.hpp"
#include "common/text/whitespace.hpp"
#include "list_files/servable_name.hpp"
#include "platform/exists_at.hpp"

namespace qlws {

namespace {

#ifdef _WIN32
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" at the start names a drive ("C:x" is relative to that drive's current
// directory).
bool has_drive_prefix(std::string_view name) {
  return name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
}
#endif

// Free unless something is known to be there. A name the system cannot
// examine is taken as free: the exclusive create or copy that follows then
// fails with the system's own reason instead of this search never ending.
bool is_free(const std::filesystem::path& path) {
  const auto taken = exists_at(path);
  return !taken || !*taken;
}

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

}  // namespace

std::optional<std::vector<std::string>> rel_name_components(std::string_view rel_name) {
  // A root also covers the share and device prefixes (\\server\, \\?\, \\.\).
  if (rel_name.empty() || kSeparators.find(rel_name.front()) != std::string_view::npos) return std::nullopt;
#ifdef _WIN32
  if (has_drive_prefix(rel_name)) return std::nullopt;
#endif
  std::vector<std::string> components;
  std::size_t start = 0;
  bool first = true;
  while (start <= rel_name.size()) {
    const std::size_t end = std::min(rel_name.find_first_of(kSeparators, start), rel_name.size());
    const std::string_view part = rel_name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (part == "." && first) return std::nullopt;
#ifdef _WIN32
    // Windows would drop a trailing dot or blank (".. " is ".."), open a
    // device, or read a stream: such a part never names the file it spells.
    if (!part.empty() && part != "." && !is_servable_file_name(part)) return std::nullopt;
#endif
    if (!part.empty() && part != ".") components.emplace_back(part);
    first = false;
    start = end + 1;
  }
  if (components.empty() || components.size() > 2) return std::nullopt;
  return components;
}

Result<std::filesystem::path> resolve_list_path(const std::filesystem::path& list_dir, std::string_view rel_name) {
  const auto components = rel_name_components(rel_name);
  if (!components) return fail(std::string(kIllegalRelName));
  std::filesystem::path path = list_dir;
  for (const auto& component : *components) path /= path_from_utf8(component);
  return path;
}

bool is_servable_rel_name(std::string_view rel_name) {
  const auto components = rel_name_components(rel_name);
  return components && std::ranges::all_of(*components, [](const std::string& c) { return is_servable_file_name(c); });
}

Result<std::filesystem::path> resolve_new_list_path(const std::filesystem::path& list_dir,
                                                    std::string_view rel_name) {
  if (!is_servable_rel_name(rel_name)) return fail(std::string(kIllegalRelName));
  return resolve_list_path(list_dir, rel_name);
}

std::optional<VisitKey> list_visit_key(std::string_view rel_name) {
  if (rel_name.find('\\') != std::string_view::npos) return std::nullopt;
  return VisitKey(rel_name);
}

bool is_valid_new_name(std::string_view typed) {
  const std::string_view name = trim_white_space(typed);
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  return is_servable_file_name(name);
}

std::filesystem::path unique_path(const std::filesystem::path& dir, const std::filesystem::path& file_name) {
  std::filesystem::path candidate = dir / file_name;
  if (is_free(candidate)) return candidate;
  const std::string name = path_to_utf8(file_name);
  const FileNameParts parts = split_extension(name);
  for (std::uint64_t n = 1;; ++n) {
    const std::string numbered = std::string(parts.stem) + " (" + std::to_string(n) + ")" + std::string(parts.extension);
    candidate = dir / path_from_utf8(numbered);
    if (is_free(candidate)) return candidate;
  }
}

}  // namespace qlws
