// The console's commands. Each one calls the App method that the window's
// button or menu item calls, with the command's arguments handed to the App
// as the answers of the dialogs it would show. Commands come in groups, one
// file per group (services, list files, sites, cloud).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "main/app/app.hpp"
#include "main/console/console_ui.hpp"

namespace qlws {

// A command line split into words; double quotes keep blanks inside a word.
// "--yes" (or "-y") anywhere confirms the command's question in advance.
struct CommandLine {
  std::string name;
  std::vector<std::string> args;
  bool yes = false;
};

CommandLine parse_command_line(std::string_view line);

struct ConsoleContext {
  App& app;
  ConsoleUi& ui;
};

struct ConsoleCommand {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  std::function<void(ConsoleContext&, const CommandLine&)> run;
};

// The groups, one file each.
std::vector<ConsoleCommand> service_commands();
std::vector<ConsoleCommand> list_file_commands();
std::vector<ConsoleCommand> site_commands();
std::vector<ConsoleCommand> cloud_commands();

enum class CommandOutcome {
  Done,
  Failed,  // refused, or what it did failed (ConsoleUi::command_failed)
  Quit,    // "quit": the program ends
};

class ConsoleCommands {
 public:
  ConsoleCommands(App& app, ConsoleUi& ui);

  // Runs one command; an empty line does nothing.
  CommandOutcome run(std::string_view line);
  CommandOutcome run(const CommandLine& command);

 private:
  void help() const;

  ConsoleContext context_;
  std::vector<ConsoleCommand> commands_;
};

}  // namespace qlws
