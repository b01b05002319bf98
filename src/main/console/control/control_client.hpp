// `ctl`: the client end of the control socket. It sends one command to the
// instance running in a directory and prints the answer as it comes.
#pragma once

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

// Sends `words` to the instance in `dir`; the answer goes to `out`, what ctl
// itself has to say to `err`. Returns the exit status (program_options.hpp).
int run_control_client(const std::filesystem::path& dir, const std::vector<std::string>& words,
                       const PasswordReader& read_password, std::ostream& out, std::ostream& err);

}  // namespace qlws
