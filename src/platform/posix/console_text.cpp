/*
 * Passes arguments and input lines on without converting their bytes, and takes a terminal on
 * standard output as the sign for colours.
 */
#include "platform/console_text.hpp"

#include <unistd.h>

#include <iostream>

namespace qlws {

std::vector<std::string> command_line_words(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::optional<std::string> read_stdin_line() {
  std::string line;
  // A last line without a newline is still returned.
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

struct ConsoleText::Redirect {};

ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

bool stdout_shows_colours() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace qlws
