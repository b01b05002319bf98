// The program's words and the console's text in UTF-8, as everything inside
// is. On Linux they already are. On Windows the command line and a console
// speak UTF-16 and the console's code page (936 on a Chinese system, 437 on
// an English one), which lacks most of the names an operator types.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qlws {

// The words after the program's name. On Windows they are read from the
// process's UTF-16 command line; `argv` would hold them in the ANSI code
// page, a name it lacks turned into question marks.
std::vector<std::string> command_line_words(int argc, char** argv);

// One line of stdin without its line end; nothing at the end of input. On
// Windows a console is read in UTF-16 (Ctrl-Z alone on a line ends it, as
// in any console program there); redirected input is read as bytes.
std::optional<std::string> read_stdin_line();

// While it lives, what the program writes to std::cout and std::cerr shows
// on a console as written, and the console takes colour sequences (Windows
// 10 and later do; where the console refuses them, stdout_shows_colours()
// says no). The text goes to the console in UTF-16: the console's code page
// is left as it is, the console being the command prompt's too, and so is
// the C runtime's conversion, which would take each byte of UTF-8 for a
// character of its own code page. The console's mode is given back
// afterwards. Nothing on Linux, nor where the output is not a console.
class ConsoleText {
 public:
  ConsoleText();
  ~ConsoleText();
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

 private:
  struct Redirect;
  std::unique_ptr<Redirect> out_, err_;
  unsigned long previous_mode_ = 0;
  bool mode_changed_ = false;
};

// Whether stdout is a terminal that shows colour sequences: any terminal on
// Linux; on Windows a console in the mode ConsoleText asked for.
bool stdout_shows_colours();

}  // namespace qlws
