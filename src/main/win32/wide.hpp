// Text at the Win32 boundary: UTF-8 inside the program, UTF-16 for the API.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "common/text/utf8.hpp"

namespace qlws::win {

inline std::wstring wide(std::string_view text) { return utf8_to_wide(text); }
inline std::string narrow(std::wstring_view text) { return wide_to_utf8(text); }

// The text of a window or control, as UTF-8.
std::string window_text(HWND window);

}  // namespace qlws::win
