// Scanning the list directory: one level of sub-directories, links and
// junctions never followed, every other file counted whatever its name.
#include "list_files/catalogue.hpp"

#include <algorithm>

#include "common/text/unicode_case.hpp"
#include "platform/directory.hpp"

namespace qlws {

namespace {

// Size and time are taken from the directory listing, but category_of may open the file at path
// and read its text.
ListEntry make_entry(const std::filesystem::path& path, const DirectoryEntry& file, std::string rel_name,
                     std::optional<std::string_view> dir_override) {
  ListEntry entry;
  entry.category = category_of(path, dir_override);
  entry.file_name = file.name;
  entry.rel_name = std::move(rel_name);
  entry.size = file.size;
  entry.modified = file.modified;
  return entry;
}

// Appends to the caller's list as it goes. Entries added before a failure stay in out, but
// scan_catalogue then returns the error and drops them all.
[[nodiscard]] Status scan_sub_directory(const std::filesystem::path& list_dir, const DirectoryEntry& dir,
                                        std::vector<ListEntry>& out) {
  const std::filesystem::path sub = list_dir / dir.native_name;
  const auto files = list_directory(sub);
  if (!files) return fail(files.error());
  for (const auto& file : *files) {
    if (file.is_link || file.is_directory) continue;  // only one level is looked at
    // Disk paths are built from native_name and the text names from name. Passing dir.name as the
    // override means the file's content is consulted only when that name is blank.
    out.push_back(make_entry(sub / file.native_name, file, dir.name + "/" + file.name, dir.name));
  }
  return {};
}

}  // namespace

Result<std::vector<ListEntry>> scan_catalogue(const std::filesystem::path& list_dir) {
  const auto top = list_directory(list_dir);
  if (!top) return fail(top.error());
  std::vector<ListEntry> entries;
  for (const auto& entry : *top) {
    // Links are tested before directories, so an entry flagged as both is never entered.
    if (entry.is_link) continue;
    if (entry.is_directory) {
      // One unreadable sub-directory fails the whole scan, so a caller never gets a partial
      // catalogue.
      if (Status scanned = scan_sub_directory(list_dir, entry, entries); !scanned) return fail(scanned.error());
    } else {
      entries.push_back(make_entry(list_dir / entry.native_name, entry, entry.name, std::nullopt));
    }
  }
  sort_catalogue(entries);
  return entries;
}

void sort_catalogue(std::vector<ListEntry>& entries) {
  // The lower-case forms are computed once per entry instead of at every comparison. Entries with
  // equal keys, such as "A.txt" and "a.txt" in one category, keep their incoming order.
  struct Key {
    std::string category, file_name;
    std::size_t index;
  };
  std::vector<Key> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys.push_back({unicode_lower(entries[i].category), unicode_lower(entries[i].file_name), i});
  }
  // std::string compares its bytes as unsigned char, which is UTF-8 code point order.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.category != b.category) return a.category < b.category;
    return a.file_name < b.file_name;
  });
  std::vector<ListEntry> sorted;
  sorted.reserve(entries.size());
  // Each index occurs once in keys, so no entry is moved from twice.
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.index]));
  entries = std::move(sorted);
}

}  // namespace qlws
