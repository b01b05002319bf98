// The program's fonts: the default font that every control created without
// one of its own gets (the dialogs' controls), the main window's controls'
// font, the underlined font of its link label and the statistics window's
// heading.
#pragma once

#include <windows.h>

#include "common/result.hpp"

namespace qlws::win {

struct Fonts {
  HFONT default_font = nullptr;  // "Microsoft YaHei UI", the font mapper's default height
  HFONT ui = nullptr;            // 12 px; nullptr when it could not be made (controls keep the system font)
  HFONT link = nullptr;          // 12 px, underlined; falls back to a fresh ui font
  HFONT heading = nullptr;       // 16 px, bold; nullptr when it could not be made
};

// Creates the fonts and installs the default one program-wide. Fails only
// when the default font cannot be made.
[[nodiscard]] Status create_fonts();
void destroy_fonts();
const Fonts& fonts();

// Sets `font` on a control (nothing for a null font).
void set_font(HWND control, HFONT font);

}  // namespace qlws::win
