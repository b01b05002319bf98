/*
 * Lists a directory and reads the kind of a single path with the Win32 find functions; both return
 * a Win32 error code, 0 for success.
 */
#include "platform/win32/find_files.hpp"

#include <string_view>

namespace qlws::win32 {

std::wstring join(const std::wstring& dir, const wchar_t* name) {
  std::wstring out = dir;
  if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out += L'\\';
  out += name;
  return out;
}

DWORD for_each_entry(const std::wstring& dir, const std::function<void(const WIN32_FIND_DATAW&)>& visit) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(join(dir, L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  DWORD error = 0;
  for (;;) {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") visit(data);
    if (!FindNextFileW(find, &data)) {
      // Read before FindClose, which may change the last error. ERROR_NO_MORE_FILES is the normal
      // end and becomes 0 below.
      error = GetLastError();
      break;
    }
  }
  FindClose(find);
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

DWORD read_entry_kind(std::wstring path, EntryKind& kind) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  kind.attributes = GetFileAttributesW(path.c_str());
  kind.tag = 0;
  if (kind.attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  // Only a reparse point has a tag, and GetFileAttributesW does not return it, so the find lookup
  // is made just for those.
  if ((kind.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  // The attributes were readable, so the name holds no wildcard that
  // FindFirstFileW could expand to other entries.
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError();
  FindClose(find);
  kind.tag = data.dwReserved0;
  return 0;
}

}  // namespace qlws::win32
