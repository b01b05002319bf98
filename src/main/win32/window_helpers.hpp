// Small operations on windows and the shell that several parts of the window
// program use.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace qlws::win {

// The failure of the Win32 call just made: "{what}：{system text} (os error N)".
Status last_error(std::string_view what);

// Registers a window class of this module with the arrow cursor and
// `background` (null: the window paints every pixel itself); one that is
// registered already counts as done. The error is the system's.
[[nodiscard]] Status register_window_class(const wchar_t* name, WNDPROC procedure, HBRUSH background);

// Restores `window`, makes it the foreground window (attaching to the
// foreground thread's input when that is another thread) and raises it to the
// top of the z-order without leaving it topmost. Nothing for a null window.
void bring_to_front(HWND window);

// Centres `window` over `owner`'s rectangle, or over the work area of the
// nearest monitor when there is no owner, and shows it.
void center_over(HWND window, HWND owner);

// Sets a multi-line box's formatting rectangle so that its one line of text
// sits in the middle of the box.
void center_text_vertically(HWND box);

// Invalidates a label and the part of its parent behind it, so that a new
// text colour is drawn at once.
void repaint_label(HWND label);

// Puts text on the clipboard as Unicode; nothing for an empty text.
void copy_to_clipboard(HWND owner, std::string_view text);

// The shell's "open" on an address; the result is ignored.
void shell_open(std::string_view target);
// Starts the system's notepad on a file / explorer on a folder, by their full
// system paths with the path quoted; not waited for, failures ignored.
void open_in_editor(const std::filesystem::path& file);
void open_in_explorer(const std::filesystem::path& folder);

// The command line that starts `program` with one argument, both quoted as
// the C runtime reads them.
std::wstring quoted_command_line(const std::wstring& program, const std::wstring& argument);

}  // namespace qlws::win
