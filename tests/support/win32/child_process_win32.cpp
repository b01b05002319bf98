#include <windows.h>

#include <stdexcept>
#include <thread>

#include "support/child_process.hpp"

namespace qlws::test {
namespace {

class WindowsChild final : public ChildProcess {
 public:
  WindowsChild(PROCESS_INFORMATION info, HANDLE in, HANDLE out) : info_(info), in_(in) {
    reader_ = std::thread([this, out] {
      char buffer[4096];
      DWORD n = 0;
      while (ReadFile(out, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        append_output(std::string_view(buffer, n));
      }
      CloseHandle(out);
    });
  }
  ~WindowsChild() override {
    if (!exit_status_) {
      kill();
      wait(std::chrono::seconds(10));
    }
    close_stdin();
    if (reader_.joinable()) reader_.join();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }

  void write_stdin(std::string_view text) override {
    DWORD written = 0;
    if (in_) WriteFile(in_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  void close_stdin() override {
    if (in_) CloseHandle(in_);
    in_ = nullptr;
  }
  // Windows has no SIGTERM; the console program stops on the quit command.
  void request_stop() override { write_stdin("quit\n"); }
  void kill() override {
    if (!exit_status_) TerminateProcess(info_.hProcess, 137);
  }
  std::optional<int> wait(std::chrono::milliseconds limit) override {
    if (!exit_status_) {
      if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
      }
      DWORD code = 0;
      GetExitCodeProcess(info_.hProcess, &code);
      exit_status_ = static_cast<int>(code);
    }
    return exit_status_;
  }

 private:
  PROCESS_INFORMATION info_;
  HANDLE in_;
  std::thread reader_;
  std::optional<int> exit_status_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!CreatePipe(&in_read, &in_write, &inherit, 0) || !CreatePipe(&out_read, &out_write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = out_write;
  std::wstring command = L"\"" + program.native() + L"\"";
  const std::wstring dir = program.parent_path().native();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      dir.c_str(), &startup, &info)) {
    throw std::runtime_error("CreateProcessW");
  }
  CloseHandle(in_read);
  CloseHandle(out_write);
  return std::make_unique<WindowsChild>(info, in_write, out_read);
}

}  // namespace qlws::test
