// The Win32 toolkit, set up once per process before the first window: the
// common controls (version 6 through the program's manifest), the rich-edit
// library, the main window's class, COM for the thread, and the fonts.
#pragma once

#include "common/result.hpp"

namespace qlws::win {

[[nodiscard]] Status init_toolkit();

}  // namespace qlws::win
