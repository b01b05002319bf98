// The program's icon at run time: its bytes are written to
// "Quorlo列表网站服务器-tray.ico" in the user's temporary directory and loaded
// from there at the small and the large system icon sizes. The system's
// information icon stands in when that fails.
#pragma once

#include <windows.h>

namespace qlws::win {

struct ProgramIcons {
  HICON small_icon = nullptr;  // window caption, notification area
  HICON large_icon = nullptr;  // Alt+Tab
  bool own = false;            // loaded from the file (to be destroyed)
};

ProgramIcons load_program_icons();
void destroy_program_icons(ProgramIcons& icons);

}  // namespace qlws::win
