#include <windows.h>

#include "common/text/utf8.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

void set_current_thread_name(std::string_view utf8_name) {
  // Looked up at run time: older systems (and some Wine versions) lack it.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return;
  const auto set_description =
      reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  if (!set_description) return;
  const std::wstring name = utf8_to_wide(utf8_name);
  set_description(GetCurrentThread(), name.c_str());
}

}  // namespace qlws
