// Keeping the notification-area icon on the taskbar: Windows keeps one entry
// per notification-area program under the current user's
// "Control Panel\NotifyIconSettings"; an entry whose IsPromoted is 1 shows its
// icon on the taskbar instead of in the overflow area. The program marks its
// own entries once per start, right after its tray icon has been added.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qlws {

// Resolves a known folder's GUID ("{6D809377-…}") to its path; nothing when
// the folder is unknown.
using KnownFolderResolver = std::function<std::optional<std::string>(std::string_view guid)>;

// A stored ExecutablePath in the form compared: a known-folder GUID prefix
// ("{GUID}\Vendor\program.exe", as Windows stores programs under Program
// Files and the like) replaced by the folder's path, lower case, every "/"
// turned into "\".
std::string tray_path_key(std::string_view path, const KnownFolderResolver& resolve);

// Whether an entry with this stored path belongs to the program: either path
// contains the other (so an empty stored path, or the program's directory,
// matches too).
bool tray_entry_matches(std::string_view exe_key, std::string_view stored_key);

#ifdef _WIN32
// Marks the running program's entries as promoted; every failure is silent.
void promote_tray_icon();
// The same for the executable `exe_path` under `key` of the current user
// (for tests).
void promote_tray_entries(std::string_view exe_path, std::wstring_view key);
#endif

}  // namespace qlws
