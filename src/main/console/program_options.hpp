// The command line of the headless edition and its exit statuses.
#pragma once

#include <string>
#include <vector>

namespace qlws {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;                 // stopped normally; --help, --version
inline constexpr int kExitStartFailed = 1;        // no program directory, 列表目录/网页目录, or no address
inline constexpr int kExitUsage = 2;              // an argument it does not know
inline constexpr int kExitListServiceFailed = 3;  // the list service did not start, and no terminal

enum class ProgramMode { Serve, Help, Version, Wrong };

struct ProgramOptions {
  ProgramMode mode = ProgramMode::Serve;
  std::string error;  // for Wrong: what is wrong, one line
};

// `args` without the program's own name.
ProgramOptions parse_program_options(const std::vector<std::string>& args);

std::string usage_text();    // --help
std::string version_text();  // --version

}  // namespace qlws
