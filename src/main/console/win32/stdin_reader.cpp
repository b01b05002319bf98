// Lines of stdin with blocking reads. Nothing here needs holding: this build
// runs no editor in the console.
#include "main/console/line_input.hpp"
#include "platform/console_text.hpp"

namespace qlws {

void read_stdin_lines(LineInput& input) {
  while (auto line = read_stdin_line()) input.push(std::move(*line));
  input.close();
}

}  // namespace qlws
