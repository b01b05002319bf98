/*
 * Changes what one account may do in a directory by editing its access list. Granting and revoking
 * share change_access, which reads the current list, merges one entry into it and writes the
 * result back, so entries of other accounts stay.
 */
#include "platform/win32/directory_access.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

// DELETE is in none of the three generic sets and has to be added. WRITE_DAC and WRITE_OWNER are
// left out, so the account cannot change permissions or the owner.
constexpr DWORD kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

Status change_access(const std::filesystem::path& dir, const std::string& sid_text, ACCESS_MODE mode) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(utf8_to_wide(sid_text).c_str(), &sid)) {
    return fail(os_error_text(static_cast<int>(GetLastError())));
  }
  std::wstring path = dir.native();
  PACL old_list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // old_list points into descriptor, which must therefore stay allocated until the new list has
  // been built.
  DWORD code = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     &old_list, nullptr, &descriptor);
  if (code == ERROR_SUCCESS) {
    EXPLICIT_ACCESSW entry{};
    entry.grfAccessPermissions = kModify;
    entry.grfAccessMode = mode;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID this field carries the SID pointer itself, not a name.
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    PACL new_list = nullptr;
    code = SetEntriesInAclW(1, &entry, old_list, &new_list);
    if (code == ERROR_SUCCESS) {
      // Inheritable entries reach what the directory already holds as well.
      code = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                   new_list, nullptr);
      LocalFree(new_list);
    }
    LocalFree(descriptor);
  }
  LocalFree(sid);
  // The functions above return their error in code, so the LocalFree calls before this line cannot
  // overwrite it.
  if (code != ERROR_SUCCESS) return fail(os_error_text(static_cast<int>(code)));
  return {};
}

}  // namespace

Status grant_directory_access(const std::filesystem::path& dir, const std::string& sid) {
  return change_access(dir, sid, GRANT_ACCESS);
}

Status revoke_directory_access(const std::filesystem::path& dir, const std::string& sid) {
  // Revoking removes the account's allowing entries whatever their rights are; the mask kModify
  // plays no part.
  return change_access(dir, sid, REVOKE_ACCESS);
}

}  // namespace qlws
