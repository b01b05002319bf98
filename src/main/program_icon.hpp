// The program's icon file (resources/program_icon.ico: seven PNG images of 16
// to 256 pixels), embedded at build time. Served at /favicon.ico and written
// out for the window and the tray icon.
#pragma once

#include <string_view>

namespace qlws {

std::string_view program_icon_bytes();

}  // namespace qlws
