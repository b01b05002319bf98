// Windows links for tests: symbolic links with CreateSymbolicLinkW (the
// unprivileged flag needs developer mode), junctions with
// FSCTL_SET_REPARSE_POINT, and under Wine host links through /bin/ln.
#include "support/links.hpp"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"
#include "support/win32/program_processes.hpp"

namespace qlws::test {

namespace {

// Call it right after the failing function, before another call can replace the thread's last
// error.
std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

// Looks at the link itself, not at its target, and is true for symbolic links and junctions alike.
// A missing path gives false, so it can also be polled until a link appears.
bool is_reparse_point(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Like the other makers here, returns an empty string on success and otherwise the reason for the
// failure.
std::string make_symlink(const std::filesystem::path& target, const std::filesystem::path& link, DWORD flags) {
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return "CreateSymbolicLinkW failed: " + last_error_text();
  }
  if (!is_reparse_point(link)) return "CreateSymbolicLinkW reported success but made no link";
  return "";
}

// The mount-point layout of REPARSE_DATA_BUFFER.
struct MountPointReparseBuffer {
  // Offsets and lengths count bytes, not characters, and offsets start at `names`. The lengths
  // leave out the terminators; data_length covers what follows the first 8 bytes.
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
  wchar_t names[1024];
};

// Makes an empty directory and turns it into a mount point. `link` must not exist yet, and each
// failure after its creation removes it again, so no plain directory is left looking like a
// junction.
std::string make_junction(const std::filesystem::path& target, const std::filesystem::path& link) {
  const std::wstring print = std::filesystem::absolute(target).native();
  const std::wstring substitute = L"\\??\\" + print;
  // The 2 stands for the two terminators. As the substitute name is 4 characters longer, a target
  // of 509 characters just fits: 509 + 513 + 2 = 1024.
  if (print.size() + substitute.size() + 2 > 1024) return "target path too long for the test";
  if (!CreateDirectoryW(link.c_str(), nullptr)) return "CreateDirectoryW failed: " + last_error_text();
  // Backup semantics are needed to open a directory at all, and the reparse flag opens the
  // directory itself instead of following it.
  HANDLE dir = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    const std::string why = "opening the junction directory failed: " + last_error_text();
    RemoveDirectoryW(link.c_str());
    return why;
  }
  MountPointReparseBuffer buffer{};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const WORD print_bytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
  // Both names are copied with their terminators, the substitute name first, so substitute_offset
  // stays 0.
  std::memcpy(buffer.names, substitute.c_str(), substitute_bytes + sizeof(wchar_t));
  std::memcpy(buffer.names + substitute.size() + 1, print.c_str(), print_bytes + sizeof(wchar_t));
  buffer.substitute_length = substitute_bytes;
  // For the target C:\t the print name has 8 bytes and the substitute name 16, so the print name
  // starts at byte 18.
  buffer.print_offset = static_cast<WORD>(substitute_bytes + sizeof(wchar_t));
  buffer.print_length = print_bytes;
  // Four WORD fields, both names and two terminators: for C:\t that is 8 + 16 + 8 + 4 = 36, and
  // the call below passes 44 bytes with the header.
  buffer.data_length = static_cast<WORD>(4 * sizeof(WORD) + substitute_bytes + print_bytes + 2 * sizeof(wchar_t));
  DWORD returned = 0;
  const BOOL set = DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.data_length, nullptr, 0,
                                   &returned, nullptr);
  // The error text is taken before CloseHandle and RemoveDirectoryW can change the last error.
  const std::string why = set ? "" : "FSCTL_SET_REPARSE_POINT failed: " + last_error_text();
  CloseHandle(dir);
  if (!set) RemoveDirectoryW(link.c_str());
  return why;
}

using UnixFileNameFn = char*(CDECL*)(const wchar_t*);

// Asks Wine's kernel32 for the host path. The function is looked up at run time because Windows
// does not export it; the result is then empty.
std::string unix_name(const std::filesystem::path& path) {
  auto to_unix = reinterpret_cast<UnixFileNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!to_unix) return "";
  char* name = to_unix(std::filesystem::absolute(path).c_str());
  if (!name) return "";
  std::string out = name;
  // Wine allocates the name on the process heap and leaves it to the caller to free.
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Wine starts a host program when asked to run one through the Z: drive, but
// does not let the caller wait for it through its handle: `done` is polled
// instead (at most ten seconds).
std::string run_host_program(const wchar_t* program, std::wstring command, bool (*done)(const std::filesystem::path&),
                             const std::filesystem::path& watched) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!create_process(program, command, FALSE, 0, nullptr, nullptr, startup, process)) {
    return "starting a host program failed: " + last_error_text();
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int i = 0; i < 500; ++i) {
    if (done(watched)) return "";
    Sleep(20);
  }
  return "the host program ran but Wine shows no change";
}

bool is_gone(const std::filesystem::path& path) { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }

std::string make_wine_host_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (!running_under_wine()) return "only under Wine";
  // An empty name must stop here, or ln would run with an empty argument.
  const std::string from = unix_name(target), to = unix_name(link);
  if (from.empty() || to.empty()) return "no host name for the test paths";
  return run_host_program(L"Z:\\bin\\ln", L"ln -s \"" + utf8_to_wide(from) + L"\" \"" + utf8_to_wide(to) + L"\"",
                          is_reparse_point, link);
}

}  // namespace

bool running_under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr;
}

std::vector<LinkKind> link_kinds() {
  std::vector<LinkKind> kinds = {LinkKind::FileSymlink, LinkKind::DirectorySymlink, LinkKind::Junction};
  if (running_under_wine()) kinds.push_back(LinkKind::WineHostDirectoryLink);
  return kinds;
}

// Windows records in a symbolic link whether it points to a file or a directory, hence the
// separate kinds with their own flags.
std::string make_link(LinkKind kind, const std::filesystem::path& target, const std::filesystem::path& link) {
  switch (kind) {
    case LinkKind::FileSymlink: return make_symlink(target, link, 0);
    case LinkKind::DirectorySymlink: return make_symlink(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
    case LinkKind::Junction: return make_junction(target, link);
    case LinkKind::WineHostDirectoryLink: return make_wine_host_link(target, link);
  }
  return "unknown kind";
}

// rm works on the link's host name and removes the link, not what it points to. Does nothing
// outside Wine or when the link is already gone.
void remove_host_link(const std::filesystem::path& link) {
  if (!running_under_wine() || is_gone(link)) return;
  const std::string name = unix_name(link);
  if (!name.empty()) run_host_program(L"Z:\\bin\\rm", L"rm -f \"" + utf8_to_wide(name) + L"\"", is_gone, link);
}

}  // namespace qlws::test
