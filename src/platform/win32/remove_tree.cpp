// Recursive delete by hand: mingw's std::filesystem::remove_all follows
// junctions and directory links and would empty what they point to. Here a
// link is removed as a link: RemoveDirectoryW for a directory link or a
// junction, DeleteFileW for a file link. Entries are named by their UTF-16
// names as listed, so names that are not valid UTF-16 are removed too.
#include "platform/remove_tree.hpp"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/win32/find_files.hpp"

namespace qlws {

namespace {

Status last_error() { return fail(os_error_text(static_cast<int>(GetLastError()))); }

// Read-only files and directories refuse deletion until the attribute is gone.
void clear_read_only(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
  DWORD kept = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(path.c_str(), kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept);
}

Status remove_entry(const std::wstring& path, DWORD attributes, DWORD tag);

// The entries are collected first and removed after the listing is closed.
Status remove_children(const std::wstring& dir) {
  std::vector<std::pair<std::wstring, win32::EntryKind>> children;
  const DWORD error = win32::for_each_entry(dir, [&](const WIN32_FIND_DATAW& data) {
    children.emplace_back(win32::join(dir, data.cFileName), win32::EntryKind{data.dwFileAttributes, data.dwReserved0});
  });
  if (error != 0) return fail(os_error_text(static_cast<int>(error)));
  for (const auto& [path, kind] : children) {
    if (Status removed = remove_entry(path, kind.attributes, kind.tag); !removed) return removed;
  }
  return {};
}

Status remove_entry(const std::wstring& path, DWORD attributes, DWORD tag) {
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (directory && !win32::is_link_entry(attributes, tag)) {
    if (Status children = remove_children(path); !children) return children;
  }
  clear_read_only(path, attributes);
  const BOOL removed = directory ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (!removed) return last_error();
  return {};
}

}  // namespace

Status remove_tree(const std::filesystem::path& path) {
  win32::EntryKind kind;
  const DWORD error = win32::read_entry_kind(path.native(), kind);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  if (error != 0) return fail(os_error_text(static_cast<int>(error)));
  std::wstring top = path.native();
  while (top.size() > 1 && (top.back() == L'\\' || top.back() == L'/')) top.pop_back();
  return remove_entry(top, kind.attributes, kind.tag);
}

}  // namespace qlws
