// The command line of the headless edition and its exit statuses.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qlws {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;                 // stopped normally; --help, --version
inline constexpr int kExitStartFailed = 1;        // no program directory, or 列表目录/网页目录 cannot be made
inline constexpr int kExitUsage = 2;              // an argument it does not know
inline constexpr int kExitListServiceFailed = 3;  // the list service did not start, and no terminal

// A run as the Windows service also stops with this one, which the service
// manager shows as the service's own exit code (a copy started at a terminal
// ends with 0 then).
inline constexpr int kExitAlreadyRunning = 4;  // another instance runs in the directory

// Exit statuses of "ctl" (0 and 2 as above).
inline constexpr int kCtlFailed = 1;            // the command was refused or failed
inline constexpr int kCtlNoInstance = 3;        // no instance runs in that directory
inline constexpr int kCtlConnectionFailed = 4;  // refused (another user) or the connection broke
inline constexpr int kCtlNoAnswer = 5;          // the instance did not confirm the request in time

// Exit statuses of "service" (0 and 2 as above; 2 also on Linux, which has none).
inline constexpr int kServiceFailed = 1;        // the system refused, or the service did not start or stop
inline constexpr int kServiceNotInstalled = 3;  // no service is installed for this directory
inline constexpr int kServiceDenied = 4;        // administrator rights are needed

enum class ProgramMode { Serve, Help, Version, Control, Service, Wrong };

// The "service" commands; Run is what the service manager starts.
enum class ServiceAction { Install, Uninstall, Start, Stop, Status, Run };

struct ProgramOptions {
  ProgramMode mode = ProgramMode::Serve;
  std::string error;  // for Wrong: what is wrong, one line
  // For Serve and Control: the program directory (--dir; default: the
  // executable's). For Control also the command's words.
  std::optional<std::string> dir;
  std::vector<std::string> words;
  // For Service: what to do.
  ServiceAction service_action = ServiceAction::Status;
};

// `args` without the program's own name.
ProgramOptions parse_program_options(const std::vector<std::string>& args);

std::string usage_text();    // --help
std::string version_text();  // --version

}  // namespace qlws
