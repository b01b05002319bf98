// Levels of activity-log lines, and a line with its level. 0–2 are rendered
// alike (colour by keywords); 3 is a warning: prefixed "[警告] " and always red.
#pragma once

#include <string>

namespace qlws {

enum class LogLevel : int {
  Info = 0,      // results of operations
  Progress = 1,  // progress and guidance
  Status = 2,    // status summaries at start-up
  Warning = 3,   // failures and refusals
};

// Who wrote a line: the program about the operator's commands and its own
// state, or a serving thread about the traffic it answered (a request line,
// an HTTP error).
enum class LogSource { Program, Traffic };

// A line that a part of the App says is to be told, with its level.
struct ToldLine {
  LogLevel level;
  std::string text;
};

}  // namespace qlws
