// `ctl`: the client end of the control socket. It sends one command to the
// instance running in a directory and prints the answer as it comes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qlws {

// The password for "login", read by ctl itself: nothing when there is none.
using PasswordReader = std::function<std::optional<std::string>()>;

// True for a command that takes a password after it ("login [用户名]").
bool needs_password(const std::vector<std::string>& words);

// How long ctl waits for the instance to confirm its request.
inline constexpr std::chrono::milliseconds kCtlFirstAnswerTime{15'000};

// Sends `words` to the instance in `dir`; the answer goes to `out`, what ctl
// itself has to say to `err`. Before anything is sent (a password may be
// among it) the other end must be a process of this user or the service of
// that directory. Returns the exit status (program_options.hpp).
int run_control_client(const std::filesystem::path& dir, const std::vector<std::string>& words,
                       const PasswordReader& read_password, std::ostream& out, std::ostream& err,
                       std::chrono::milliseconds first_answer_time = kCtlFirstAnswerTime);

}  // namespace qlws
