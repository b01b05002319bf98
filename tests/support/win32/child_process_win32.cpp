/*
 * Starts a program with redirected standard streams and presents it as a ChildProcess.
 * ChildProcess::start makes the pipes, the command line and the environment block, then hands the
 * process handles and this side's pipe ends to a WindowsChild. A reader thread there drains the
 * joint stdout and stderr pipe into append_output, while the test's thread writes to stdin, waits
 * or kills. The wait joins that reader before it returns an exit status, so a status in hand means
 * the output has been collected.
 */
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/win32/program_processes.hpp"

namespace qlws::test {
namespace {

class WindowsChild final : public ChildProcess {
 public:
  // Takes over the handles in `info` and both pipe ends. `in` is null when the child reads from
  // NUL. `out` is kept only by the reader thread, which closes it when its loop ends.
  WindowsChild(PROCESS_INFORMATION info, HANDLE in, HANDLE out) : info_(info), in_(in) {
    reader_ = std::thread([this, out] {
      char buffer[4096];
      DWORD n = 0;
      for (;;) {
        wait_while_held();
        // Once the last write end of the pipe is closed, ReadFile fails, and that is the normal
        // way out of the loop.
        if (!ReadFile(out, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
        append_output(std::string_view(buffer, n));
      }
      CloseHandle(out);
    });
  }
  ~WindowsChild() override {
    // Lets go a reader that may be stopped in wait_while_held; the joins below would otherwise not
    // return.
    hold_output(false);
    if (!exit_status_) {
      kill();
      wait(std::chrono::seconds(10));
    }
    close_stdin();
    // A std::thread destroyed while still joinable ends the whole test program, so the join also
    // covers the case where the wait above timed out.
    if (reader_.joinable()) reader_.join();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }

  void write_stdin(std::string_view text) override {
    DWORD written = 0;
    if (in_) WriteFile(in_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  // Gives the child end of file on stdin. Clearing in_ makes a second call, such as the
  // destructor's, harmless, and turns later writes into no-ops.
  void close_stdin() override {
    if (in_) CloseHandle(in_);
    in_ = nullptr;
  }
  // Windows has no SIGTERM; the console program stops on the quit command.
  void request_stop() override { write_stdin("quit\n"); }
  unsigned long process_id() const override { return info_.dwProcessId; }
  // TerminateProcess does not wait for the process to be gone; call wait afterwards to get the
  // status.
  void kill() override {
    if (!exit_status_) TerminateProcess(info_.hProcess, 137);
  }
  // Gives nullopt when the limit passes first; the child runs on and wait may be called again. The
  // first success stores the status, so later calls skip the process handle. The limit covers the
  // process only, not the join of the reader.
  std::optional<int> wait(std::chrono::milliseconds limit) override {
    if (!exit_status_) {
      if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
      }
      DWORD code = 0;
      GetExitCodeProcess(info_.hProcess, &code);
      exit_status_ = static_cast<int>(code);
    }
    // Everything the program wrote is in output() once its pipe has ended.
    hold_output(false);
    if (reader_.joinable()) reader_.join();
    return exit_status_;
  }

 private:
  PROCESS_INFORMATION info_;
  HANDLE in_;
  std::thread reader_;
  std::optional<int> exit_status_;
};

std::wstring wide(std::string_view text) {
  // The explicit length keeps a terminator out of the count. Empty text gives 0 here and so an
  // empty result.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// An environment block: this process's variables with the extra ones
// replacing any of the same name (names compared without case, as Windows does).
std::wstring environment_block(const ChildProcess::Environment& extra) {
  std::vector<std::pair<std::wstring, std::wstring>> wide_extra;
  for (const auto& [name, value] : extra) wide_extra.emplace_back(wide(name), wide(value));
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    // The block is a row of null-terminated strings, ended by an empty one.
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // The search for '=' starts at the second character because Windows keeps entries whose
      // names begin with one: "=C:=C:\dir" has the name "=C:".
      const std::wstring_view name = text.substr(0, text.find(L'=', 1));
      const bool replaced = std::ranges::any_of(wide_extra, [&](const auto& e) {
        return CompareStringOrdinal(e.first.data(), static_cast<int>(e.first.size()), name.data(),
                                    static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
      });
      if (!replaced) block.append(text).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : wide_extra) block.append(name + L"=" + value).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program, Options options) {
  if (options.input == ChildInput::Terminal) throw std::runtime_error("no pseudo-terminal on Windows");
  // Pipe ends made with this are inheritable on both sides; the ends that stay here lose the flag
  // again below.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read = nullptr, in_write = nullptr, out_read, out_write;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  if (options.input == ChildInput::Null) {
    in_read = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                          nullptr);
    if (in_read == INVALID_HANDLE_VALUE) throw std::runtime_error("NUL");
  } else {
    if (!CreatePipe(&in_read, &in_write, &inherit, 0)) throw std::runtime_error("CreatePipe");
    // If the child inherited the write end of its own stdin, close_stdin would never give it end
    // of file.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  }
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = out_write;
  // The tests' arguments hold no quotes or trailing backslashes: quoting each is enough.
  std::wstring command = L"\"" + program.native() + L"\"";
  for (const auto& arg : options.args) command += L" \"" + wide(arg) + L"\"";
  const std::wstring dir = program.parent_path().native();
  PROCESS_INFORMATION info{};
  std::wstring environment = environment_block(options.environment);
  // The environment holds wide characters, which Windows accepts only with
  // CREATE_UNICODE_ENVIRONMENT; TRUE lets the child inherit its pipe ends.
  if (!create_process(program.c_str(), command, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), dir.c_str(), startup, info)) {
    throw std::runtime_error("CreateProcessW failed, error " + std::to_string(GetLastError()));
  }
  // The child has its own copies now. With out_write still open here, the reader thread would
  // never see the pipe end.
  CloseHandle(in_read);
  CloseHandle(out_write);
  return std::make_unique<WindowsChild>(info, in_write, out_read);
}

}  // namespace qlws::test
