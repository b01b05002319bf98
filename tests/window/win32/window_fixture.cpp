/*
 * Reads list view cells back through synchronous messages, a row being six cell reads. The view
 * must belong to this process, because the message carries a pointer to a local item.
 */
#include "window/win32/window_fixture.hpp"

#include <windows.h>
#include <commctrl.h>

namespace qlws::test {

std::string cell_text(HWND view, int row, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  // Includes the terminator, so longer text is cut to 511 characters.
  item.cchTextMax = 512;
  SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return win::narrow(buffer);
}

std::vector<std::string> row_texts(HWND view, int row) {
  std::vector<std::string> cells;
  for (int column = 0; column < 6; ++column) cells.push_back(cell_text(view, row, column));
  return cells;
}

}  // namespace qlws::test
