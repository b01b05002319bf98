// The console's commands. Each one calls the App method that the window's
// button or menu item calls, with the command's arguments handed to the App
// as the answers of the dialogs it would show.
#pragma once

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

class ConsoleCommands {
 public:
  ConsoleCommands(App& app, ConsoleUi& ui) : app_(app), ui_(ui) {}

  // Runs one line; false after "quit".
  bool run(std::string_view line);

 private:
  struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view help;
    void (ConsoleCommands::*handler)(const CommandLine&);
  };
  static const std::vector<Command>& commands();

  void help(const CommandLine&);
  void status(const CommandLine&);
  void start(const CommandLine&);
  void stop(const CommandLine&);
  void lists(const CommandLine&);
  void sites(const CommandLine&);

  App& app_;
  ConsoleUi& ui_;
};

}  // namespace qlws
