// The control channel on Windows, a named pipe, in process: the request and
// its answer, the pipe's name and who may open it, no instance, and a pipe
// that never answers.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <thread>

#include "common/text/utf8.hpp"
#include "main/console/control/control_client.hpp"
#include "main/console/control/control_server.hpp"
#include "main/console/program_options.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;

struct ClientRun {
  int status;
  std::string out, err;
};

class ControlPipe : public ::testing::Test {
 protected:
  std::filesystem::path channel_path() const { return dir_.path() / kControlSocketName; }

  // The server and a stand-in for the UI thread that answers with the words.
  void start() {
    auto server = ControlServer::start(channel_path(), {}, log_.sender());
    ASSERT_TRUE(server) << server.error();
    server_ = std::move(*server);
    ui_thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        auto pending = server_->next_request();
        if (!pending) {
          std::this_thread::sleep_for(5ms);
          continue;
        }
        std::string words;
        for (const auto& word : pending->request.words) words += "[" + word + "]";
        pending->reply->write("收到 " + words + "\n");
        if (pending->request.password) pending->reply->write("密码 " + *pending->request.password + "\n");
        pending->reply->finish(pending->request.words.front() == "失败" ? kCtlFailed : kExitOk);
      }
    });
  }

  void TearDown() override {
    if (ui_thread_.joinable()) {
      ui_thread_.request_stop();
      ui_thread_.join();
    }
    server_.reset();
  }

  ClientRun client(const std::vector<std::string>& words,
                   std::chrono::milliseconds first_answer_time = kCtlFirstAnswerTime) {
    std::ostringstream out, err;
    const int status = run_control_client(
        dir_.path(), words, [] { return std::optional<std::string>("秘 密"); }, out, err, first_answer_time);
    return {status, out.str(), err.str()};
  }

  test::TempDir dir_;
  Channel<ServiceEvent> log_;
  std::unique_ptr<ControlServer> server_;
  std::jthread ui_thread_;
};

TEST_F(ControlPipe, CarriesTheWordsTheAnswerAndItsStatus) {
  start();
  const ClientRun run = client({"rename", "南区/一 区.txt", "新 名.txt", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "收到 [rename][南区/一 区.txt][新 名.txt][--yes]\n");
  EXPECT_EQ(client({"失败"}).status, kCtlFailed);
  EXPECT_EQ(client({"login", "名"}).out, "收到 [login][名]\n密码 秘 密\n");
  // Several clients at once each get their own answer.
  std::vector<std::future<ClientRun>> runs;
  for (int i = 0; i < 4; ++i) runs.push_back(std::async(std::launch::async, [this, i] {
    return client({"status", std::to_string(i)});
  }));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(runs[i].get().out, "收到 [status][" + std::to_string(i) + "]\n");
}

// The pipe is named after the directory (another spelling of it finds the
// same pipe) and lets in nobody from the network, the Administrators and
// this user, nobody else.
TEST_F(ControlPipe, TheDirectorysPipeAdmitsOnlyThisUserAndTheAdministrators) {
  start();
  const std::string name = local_endpoint_name(channel_path());
  EXPECT_TRUE(name.starts_with("\\\\.\\pipe\\quorlo_list_web_server-")) << name;
  EXPECT_EQ(local_endpoint_name(dir_.path() / "sub" / ".." / kControlSocketName), name);
  std::wstring upper = dir_.path().native();
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  EXPECT_EQ(local_endpoint_name(std::filesystem::path(upper) / kControlSocketName), name);

  HANDLE pipe = CreateFileW(utf8_to_wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  ASSERT_EQ(GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  LPWSTR text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                   DACL_SECURITY_INFORMATION, &text, nullptr));
  EXPECT_EQ(wide_to_utf8(text), "D:P(D;;GA;;;NU)(A;;GA;;;BA)(A;;GA;;;" + current_user_id() + ")");
  LocalFree(text);
  LocalFree(descriptor);
  CloseHandle(pipe);
}

TEST_F(ControlPipe, NoInstanceInTheDirectory) {
  const ClientRun run = client({"status"});
  EXPECT_EQ(run.status, kCtlNoInstance);
  EXPECT_NE(run.err.find("中没有正在运行的本程序"), std::string::npos) << run.err;
}

// A pipe that takes the connection and never answers: ctl says so in time.
TEST_F(ControlPipe, NoFirstAnswerInTimeEndsCtl) {
  const std::wstring name = utf8_to_wide(local_endpoint_name(channel_path()));
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  auto run = std::async(std::launch::async, [this] { return client({"status"}, 1s); });
  ConnectNamedPipe(pipe, nullptr);
  const bool ended = run.wait_for(20s) == std::future_status::ready;
  CloseHandle(pipe);  // a ctl still waiting gets its end of the stream now
  ASSERT_TRUE(ended) << "ctl waited for ever";
  const ClientRun result = run.get();
  EXPECT_EQ(result.status, kCtlNoAnswer);
  EXPECT_NE(result.err.find("程序在 1 秒内没有回答"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace qlws
