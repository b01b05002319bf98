// Listings straight from FindFirstFileW/FindNextFileW: size, time and the
// reparse tag come with each entry, so no entry needs a status call of its own.
#include "platform/directory.hpp"

#include <windows.h>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/find_files.hpp"

namespace qlws {

namespace {

std::uint64_t join_halves(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

Result<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& dir) {
  std::vector<DirectoryEntry> entries;
  const DWORD error = win32::for_each_entry(dir.native(), [&](const WIN32_FIND_DATAW& data) {
    DirectoryEntry entry;
    entry.name = wide_to_utf8(data.cFileName);
    entry.native_name = std::filesystem::path(std::wstring(data.cFileName));
    entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_link = win32::is_link_entry(data.dwFileAttributes, data.dwReserved0);
    entry.size = join_halves(data.nFileSizeHigh, data.nFileSizeLow);
    entry.modified = join_halves(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    entries.push_back(std::move(entry));
  });
  if (error != 0) return fail(os_error_text(static_cast<int>(error)));
  return entries;
}

bool is_link_or_junction(const std::filesystem::path& path) {
  // mingw's std::filesystem follows links and junctions in symlink_status, so
  // the attribute and the tag are read here directly.
  win32::EntryKind kind;
  if (win32::read_entry_kind(path.native(), kind) != 0) return false;
  return win32::is_link_entry(kind.attributes, kind.tag);
}

}  // namespace qlws
