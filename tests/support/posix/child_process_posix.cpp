#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"

namespace qlws::test {
namespace {

class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, int in, int out) : pid_(pid), in_(in) {
    reader_ = std::thread([this, out] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) break;
        append_output(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
      close(out);
    });
  }
  ~PosixChild() override {
    if (!exit_status_) {
      kill();
      wait(std::chrono::seconds(10));
    }
    close_stdin();
    if (reader_.joinable()) reader_.join();
  }

  void write_stdin(std::string_view text) override {
    if (in_ >= 0) (void)!write(in_, text.data(), text.size());
  }
  void close_stdin() override {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  void request_stop() override { ::kill(pid_, SIGTERM); }
  void kill() override {
    if (!exit_status_) ::kill(pid_, SIGKILL);
  }
  std::optional<int> wait(std::chrono::milliseconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Everything the program wrote is in output() once its pipe has ended.
    if (reader_.joinable()) reader_.join();
    return exit_status_;
  }

 private:
  pid_t pid_;
  int in_;
  std::thread reader_;
  std::optional<int> exit_status_;
};

// This process's environment with the extra variables replacing any of the
// same name; built before fork, since the child may only call async-safe functions.
std::vector<std::string> environment_with(const ChildProcess::Environment& extra) {
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::ranges::any_of(extra, [&](const auto& e) { return e.first == name; });
    if (!replaced) out.emplace_back(text);
  }
  for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                                  const Environment& extra) {
  std::vector<std::string> env_text = environment_with(extra);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const std::string exe = program.native();
  const std::string dir = program.parent_path().native();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return std::make_unique<PosixChild>(pid, in[1], out[0]);
}

}  // namespace qlws::test
