// The console's commands. Every command of the App's command table that has
// a console name is one here: the first word after the name finds what it
// acts on, the rest become the answers of the dialogs it shows, and its
// handler's outcome is the command's. A few commands are the console's own
// (status, lists, sites, import) or take a form of their own (start with
// the port of now, edit with --editor, login, logout, sync with the state
// of the session said first); each group has one file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/app/app.hpp"
#include "main/app/commands/command_table.hpp"
#include "main/console/console_ui.hpp"

namespace qlws {

// A command split into words; "--yes" (or "-y") anywhere confirms the
// command's question in advance. The one place that reads it.
struct CommandLine {
  std::string name;
  std::vector<std::string> args;
  bool yes = false;
};

CommandLine command_from_words(const std::vector<std::string>& words);
// Takes every `option` ("--editor", "--json") out of `args`; true when there was one.
bool take_option(std::vector<std::string>& args, std::string_view option);
// A typed line split into words; double quotes keep blanks inside a word.
CommandLine parse_command_line(std::string_view line);

struct ConsoleContext {
  App& app;
  ConsoleUi& ui;
};

using ConsoleRun = std::function<Outcome(ConsoleContext&, const CommandLine&)>;

struct ConsoleCommand {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  ConsoleRun run;
};

// The console refuses the command: the line printed, the outcome failed.
Outcome refuse(ConsoleContext& c, std::string line);

// "用法：" and the usage of a table command's console form, for the refusal
// of words that do not fit it (table_commands.cpp).
std::string usage_line(CommandId id);

// What `word` names for a command acting on `kind`, from a fresh view; the
// line that says so when nothing does (table_commands.cpp).
Result<MenuTarget> find_target(ConsoleContext& c, CommandTarget kind, const std::string& word);

// A table command from its console words: their count checked against the
// usage, the target found, the rest handed over as answers.
Outcome run_table_command(ConsoleContext& c, const CommandSpec& command, const CommandLine& line);

// The console's own form of a table command, in place of the common one.
struct OwnForm {
  CommandId id;
  ConsoleRun run;
};

// The console's own commands, and its own forms of table commands.
std::vector<ConsoleCommand> service_commands();
std::vector<ConsoleCommand> list_file_commands();
std::vector<OwnForm> service_forms();
std::vector<OwnForm> list_file_forms();
std::vector<OwnForm> cloud_forms();

enum class CommandOutcome {
  Done,
  Failed,  // refused, failed or declined
  Quit,    // "quit": the program ends
};

class ConsoleCommands {
 public:
  ConsoleCommands(App& app, ConsoleUi& ui);

  // Runs one command; an empty line does nothing.
  CommandOutcome run(std::string_view line);
  CommandOutcome run(const CommandLine& command);
  // What the last command's handler said (a cloud job it set going, say).
  const Outcome& last_outcome() const { return last_; }

 private:
  void help() const;

  ConsoleContext context_;
  std::vector<ConsoleCommand> commands_;
  Outcome last_ = Outcome::done();
};

}  // namespace qlws
