// Starts a program with its stdin and stdout on pipes, for end-to-end tests of
// the real executable.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlws::test {

// What the child's stdin is: a pipe that write_stdin() feeds, the null
// device, or a pseudo-terminal that write_stdin() types into (Linux only).
enum class ChildInput { Pipe, Null, Terminal };

class ChildProcess {
 public:
  // Variables set in the child's environment on top of this process's own.
  using Environment = std::vector<std::pair<std::string, std::string>>;

  struct Options {
    std::vector<std::string> args;  // after the program's name
    Environment environment;        // on top of this process's own
    ChildInput input = ChildInput::Pipe;
    // Linux, as root: the user (and group) id the child runs as.
    std::optional<unsigned> user;
    // Linux: the child's descriptor limit (RLIMIT_NOFILE, soft and hard), so
    // that it cannot raise it.
    std::optional<unsigned> descriptor_limit;
  };

  // Starts `program` in its own directory; stdout and stderr go to one pipe.
  static std::unique_ptr<ChildProcess> start(const std::filesystem::path& program, Options options);
  static std::unique_ptr<ChildProcess> start(const std::filesystem::path& program,
                                             const Environment& extra = {}) {
    return start(program, Options{{}, extra});
  }
  virtual ~ChildProcess() = default;

  virtual void write_stdin(std::string_view text) = 0;
  virtual void close_stdin() = 0;
  // Asks the program to stop as a service manager would (SIGTERM on Linux).
  virtual void request_stop() = 0;
  // The exit status, or nothing when the program did not end in time.
  virtual std::optional<int> wait(std::chrono::milliseconds limit) = 0;
  virtual void kill() = 0;

  // The program's process id.
  virtual unsigned long process_id() const = 0;

  // Stops reading the program's output, as a paused terminal or a stalled
  // pipe would: once the pipe is full the program's writes wait. Reading
  // goes on when held is false again.
  void hold_output(bool held);

  // Everything the program wrote so far.
  std::string output() const;
  // Waits until the output contains `text`; false when it did not in time.
  bool wait_for_output(std::string_view text, std::chrono::milliseconds limit) const;

 protected:
  void append_output(std::string_view bytes);
  // The reading thread calls this before each read: it waits while the
  // output is held.
  void wait_while_held() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_ = make_shared_state();
  static std::shared_ptr<Shared> make_shared_state();
};

// The path of the program under test (the build's executable).
std::filesystem::path program_under_test();

// The headless edition's test build (tests/programs/console_test_build.cpp):
// the program, except that its cloud addresses may also be plain http on
// loopback, where the fake cloud service listens.
std::filesystem::path console_test_build();

// The helper that saves config.json in a loop (tests/programs/save_loop.cpp).
std::filesystem::path save_loop_program();

}  // namespace qlws::test
