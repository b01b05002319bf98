#include "main/win32/fonts.hpp"

#include "main/win32/window_helpers.hpp"

namespace qlws::win {

namespace {

constexpr const wchar_t* kFace = L"Microsoft YaHei UI";

Fonts g_fonts;

HFONT make_ui_font(int height, int weight = 0) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH, kFace);
}

}  // namespace

Status create_fonts() {
  if (g_fonts.default_font) return {};
  g_fonts.default_font = make_ui_font(0);
  if (!g_fonts.default_font) return last_error("无法创建字体");
  g_fonts.ui = make_ui_font(-12);
  g_fonts.link = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, kFace);
  if (!g_fonts.link) g_fonts.link = make_ui_font(-12);
  g_fonts.heading = make_ui_font(-16, FW_BOLD);
  return {};
}

void destroy_fonts() {
  for (HFONT font : {g_fonts.default_font, g_fonts.ui, g_fonts.link, g_fonts.heading}) {
    if (font) DeleteObject(font);
  }
  g_fonts = {};
}

const Fonts& fonts() { return g_fonts; }

void set_font(HWND control, HFONT font) {
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace qlws::win
