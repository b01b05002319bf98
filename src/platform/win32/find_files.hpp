// FindFirstFileW/FindNextFileW as a loop over the entries of one directory,
// shared by the listing and the recursive delete. Windows-only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace qlws::win32 {

// Calls `visit` for every entry of `dir` except "." and "..", in listing order.
// Returns 0, or the Win32 error that stopped the listing. An empty directory
// (no match at all, as for a drive root) is not an error.
DWORD for_each_entry(const std::wstring& dir, const std::function<void(const WIN32_FIND_DATAW&)>& visit);

// A symbolic link, a junction, or another name-surrogate reparse point.
// dwReserved0 of WIN32_FIND_DATAW holds the tag when the attribute is set. Tag
// 0 is reserved and never set on a real reparse point; Wine lists host
// symbolic links to directories that way, so it counts as a link too.
inline bool is_link_entry(DWORD attributes, DWORD tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return tag == 0 || IsReparseTagNameSurrogate(tag);
}

std::wstring join(const std::wstring& dir, const wchar_t* name);

struct EntryKind {
  DWORD attributes = 0;
  DWORD tag = 0;  // the reparse tag, when the reparse-point attribute is set
};

// The attributes and reparse tag of `path` itself (a trailing separator is
// ignored). Returns 0 or the Win32 error.
DWORD read_entry_kind(std::wstring path, EntryKind& kind);

}  // namespace qlws::win32
