/*
 * Starts a program with fork and execve and collects its stdout and stderr, merged in one pipe, on
 * a reader thread. Everything that allocates is prepared before the fork; the child then only
 * rearranges descriptors, applies limits and executes. The parent keeps the write end of stdin, if
 * there is one, and the read end of the output. Waiting reaps the process first and then joins the
 * reader, so the output is complete once a status is returned.
 */
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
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
  // An in of -1 means that there is no stdin to write to. The reader thread owns out and closes
  // it.
  PosixChild(pid_t pid, int in, int out) : pid_(pid), in_(in) {
    reader_ = std::thread([this, out] {
      char buffer[4096];
      for (;;) {
        wait_while_held();
        const ssize_t n = read(out, buffer, sizeof buffer);
        // read returns 0 only when every copy of the write end is closed, including those
        // inherited by the program's own children.
        if (n <= 0) break;
        append_output(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
      close(out);
    });
  }
  ~PosixChild() override {
    // A reader that is being held would never reach the end of the pipe, and the join below would
    // not return.
    hold_output(false);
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
    // Makes later writes and closes do nothing.
    in_ = -1;
  }
  void request_stop() override { ::kill(pid_, SIGTERM); }
  unsigned long process_id() const override { return static_cast<unsigned long>(pid_); }
  void kill() override {
    // Once the process is reaped its id may belong to another one, so no signal is sent then.
    if (!exit_status_) ::kill(pid_, SIGKILL);
  }
  // Polls every 20 ms. The status is remembered, so a later call returns it at once, and a limit
  // of zero still checks once.
  std::optional<int> wait(std::chrono::milliseconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal becomes 128 plus its number, as in a shell: SIGKILL (9) gives 137.
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Everything the program wrote is in output() once its pipe has ended.
    hold_output(false);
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

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program, Options options) {
  std::vector<std::string> env_text = environment_with(options.environment);
  std::vector<char*> envp;
  // These pointers refer into env_text, which must stay unchanged until execve.
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string exe = program.native();
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (std::string& arg : options.args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps the parent's ends out of the started program; if it held the write end of
  // its own stdin, it would never see that input end.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // The child's end of stdin and the end this process writes to.
  int child_in = -1, parent_in = -1;
  switch (options.input) {
    case ChildInput::Pipe: {
      int in[2];
      if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      child_in = in[0];
      parent_in = in[1];
      break;
    }
    case ChildInput::Null:
      // parent_in stays -1, so write_stdin does nothing.
      child_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case ChildInput::Terminal: {
      // The parent keeps the master side and the child gets the slave as stdin only; its output
      // still goes through the pipe.
      parent_in = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (parent_in < 0 || grantpt(parent_in) != 0 || unlockpt(parent_in) != 0) {
        throw std::runtime_error("posix_openpt");
      }
      child_in = open(ptsname(parent_in), O_RDWR | O_NOCTTY | O_CLOEXEC);
      break;
    }
  }
  if (child_in < 0) throw std::runtime_error("stdin");

  const std::string dir = program.parent_path().native();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // The copies made by dup2 do not carry close-on-exec, so they survive execve.
    dup2(child_in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    if (options.descriptor_limit) {
      const struct rlimit limit = {*options.descriptor_limit, *options.descriptor_limit};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(124);
    }
    if (options.user) {
      // Groups go first, as the right to change them is lost with setuid. The same number serves
      // as user and group id.
      if (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0) _exit(125);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(exe.c_str(), argv.data(), envp.data());
    // Each failed step has its own exit code, 124 to 127, which wait() reports. _exit skips the
    // exit handlers and buffers copied from the parent.
    _exit(127);
  }
  close(child_in);
  // While this process held the write end, the reader would never see the end of the output.
  close(out[1]);
  return std::make_unique<PosixChild>(pid, parent_in, out[0]);
}

}  // namespace qlws::test
