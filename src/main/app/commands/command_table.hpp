// The one list of commands. Each entry says what a command is called where it
// can be given (its popup-menu item, its console name and usage), what it
// acts on and which handler runs it. The window's menus, the App's
// dispatcher, the console, its "help" and "ctl" all read this list: a new
// command is one entry here and one handler.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "main/app/app_state.hpp"
#include "main/app/views/list_view.hpp"
#include "main/app/commands/outcome.hpp"

namespace qlws {

class App;

enum class CommandId {
  // The tray menu.
  ShowMainWindow,
  ShowListServiceStats,
  CheckUpdate,
  Exit,
  // A local list file.
  CopyLocalAddress,
  CopyCloudAddress,
  DeleteListFile,
  EditListFile,
  RenameListFile,
  DuplicateListFile,
  ShowListFileStats,
  // A list that exists only in the cloud.
  CopyCloudListAddress,
  DownloadCloudList,
  DeleteCloudList,
  // A site.
  CopySiteAddress,
  SetSitePort,
  OpenSiteFolder,
  ToggleSite,
  DeleteSite,
  ShowSiteStats,
  // Buttons of the main window, and the console's names for them.
  Start,
  Stop,
  NewSite,
  Login,
  Logout,
  Sync,
  // Not a command: how many there are. The table has an entry for each id
  // before it, which its build checks.
  Count,
};

enum class PopupMenu { Tray, List, CloudList, Site };

// What a command acts on: nothing, a local list file, a list only in the
// cloud, either kind of list row, or a site.
enum class CommandTarget { None, LocalList, CloudList, AnyList, Site };

// The thing itself, captured by value when a menu opens (a tick that
// rebuilds the view while the menu is open does not change it) or found by
// the name the console was given: nothing, a row of the list view, or a
// site by name.
using MenuTarget = std::variant<std::monostate, ListRow, std::string>;

// Whether `target` is of the kind a command acts on.
bool fits(CommandTarget kind, const MenuTarget& target);

struct MenuPlace {
  PopupMenu menu;
  std::string_view text;
};

// The console's form of a command: its name, usage and help line. The words
// after the target (`answers` of them) are handed to the command as the
// answers of the dialogs it shows, in order.
struct ConsoleForm {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  std::size_t answers = 0;
};

using CommandHandler = Outcome (*)(App& app, const MenuTarget& target);

struct CommandSpec {
  CommandId id;
  CommandTarget target;
  std::optional<MenuPlace> menu;      // none: no popup menu has it
  std::optional<ConsoleForm> console; // none: the console has no name for it
  CommandHandler run;                 // called with a target that fits
};

// Every command, in the order of the menus and of the console's help.
std::span<const CommandSpec> command_table();
// The entry of `id`; every id before Count has one.
const CommandSpec* find_command(CommandId id);

}  // namespace qlws
