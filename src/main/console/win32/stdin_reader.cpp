// Lines of stdin with the standard library's blocking reads. Nothing here
// needs holding: this build runs no editor in the console.
#include <iostream>

#include "main/console/line_input.hpp"

namespace qlws {

void read_stdin_lines(LineInput& input) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    input.push(line);
  }
  input.close();
}

}  // namespace qlws
