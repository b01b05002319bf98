/*
 * Works on file names alone. One strict shape test decides what counts as a dump, and both the
 * clean-up and the lookup by process id pass through it. Fixed-width times make string order age
 * order.
 */
#include "main/watchdog/crash_dumps.hpp"

#include <algorithm>
#include <string_view>

namespace qlws {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYYMMDD-HHMMSS-PID.dmp"
bool is_dump_name(std::string_view name) {
  if (!name.ends_with(".dmp")) return false;
  name.remove_suffix(4);
  // The length test comes first so that indexes 8 and 15 exist; 17 characters leave at least one
  // for the process id.
  if (name.size() < 17 || name[8] != '-' || name[15] != '-') return false;
  return all_digits(name.substr(0, 8)) && all_digits(name.substr(9, 6)) && all_digits(name.substr(16));
}

}  // namespace

std::vector<std::string> dumps_to_remove(std::vector<std::string> names, std::size_t keep) {
  std::erase_if(names, [](const std::string& name) { return !is_dump_name(name); });
  if (names.size() <= keep) return {};
  std::ranges::sort(names);
  // Cuts the newest off the sorted end: 7 dumps with keep 5 return the 2 oldest.
  names.resize(names.size() - keep);
  return names;
}

std::optional<std::string> dump_of_process(const std::vector<std::string>& names, std::uint32_t pid) {
  const std::string tail = "-" + std::to_string(pid) + ".dmp";
  std::optional<std::string> newest;
  for (const std::string& name : names) {
    if (!is_dump_name(name) || std::string_view(name).substr(15) != tail) continue;
    if (!newest || name > *newest) newest = name;
  }
  return newest;
}

}  // namespace qlws
