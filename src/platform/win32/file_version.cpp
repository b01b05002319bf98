/*
 * Copies a file's version resource into memory and formats the first three numbers of its file
 * version.
 */
#include "platform/win32/file_version.hpp"

#include <windows.h>

#include <vector>

#include "platform/os_error.hpp"

namespace qlws {

Result<std::string> program_file_version(const std::filesystem::path& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return fail(os_error_text(static_cast<int>(GetLastError())));
  std::vector<std::byte> record(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, record.data())) {
    return fail(os_error_text(static_cast<int>(GetLastError())));
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // fixed points into record, so it is valid only while the vector lives.
  if (!VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
    return fail("版本信息无效");
  }
  // Each DWORD packs two 16-bit numbers: MS 0x00010002 and LS 0x00030004 give "1.2.3".
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
         "." + std::to_string(HIWORD(fixed->dwFileVersionLS));
}

}  // namespace qlws
