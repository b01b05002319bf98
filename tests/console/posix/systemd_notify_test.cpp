// The real program under a stand-in for systemd: a datagram socket named by
// NOTIFY_SOCKET receives what the program reports, as systemd's would for a
// unit of Type=notify with WatchdogSec=.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "main/http/http_server.hpp"
#include "settings/app_config.hpp"
#include "support/installed_program.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

// The receiving end of the notify protocol.
class NotifySocket {
 public:
  explicit NotifySocket(const std::filesystem::path& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }

  // The next datagram, or nothing when none came within `limit`.
  std::optional<std::string> next(std::chrono::milliseconds limit) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(got));
  }

  // Waits for a datagram holding `line` (one of its lines); false on time-out.
  bool wait_for(std::string_view line, std::chrono::milliseconds limit, std::string* seen = nullptr) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      auto message = next(left);
      if (!message) return false;
      if (seen) *seen += *message + "|";
      if (("\n" + *message + "\n").find("\n" + std::string(line) + "\n") != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool bound_ = false;
};

class SystemdNotify : public ::testing::Test {
 protected:
  std::filesystem::path install(std::uint16_t port) {
    AppConfig config;
    config.port = port;
    write_file(dir_ / "列表目录/servers.txt", "server=1");
    return install_program(program_under_test(), dir_.path(), std::move(config));
  }

  ChildProcess::Options under_systemd(std::string watchdog_usec) const {
    ChildProcess::Options options;
    options.input = ChildInput::Null;
    options.environment = {{"NOTIFY_SOCKET", socket_path_.string()}, {"WATCHDOG_USEC", std::move(watchdog_usec)}};
    return options;
  }

  TempDir dir_;
  std::filesystem::path socket_path_ = dir_.path() / "notify.sock";
  NotifySocket notify_{socket_path_};
};

TEST_F(SystemdNotify, ReadyOnceServingThenFedWhileRunningThenStopping) {
  ASSERT_TRUE(notify_.bound());
  const std::uint16_t port = free_service_port();
  auto child = ChildProcess::start(install(port), under_systemd("1000000"));

  std::string seen;
  ASSERT_TRUE(notify_.wait_for("READY=1", 20s, &seen)) << seen << child->output();
  // Ready means serving: the list answers at once.
  EXPECT_EQ(http_get(port, "/servers.txt").body, "server=1");
  // A watchdog of one second is fed at least every half second.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(notify_.wait_for("WATCHDOG=1", 2s, &seen)) << seen;
  }
  child->request_stop();
  EXPECT_TRUE(notify_.wait_for("STOPPING=1", 10s, &seen)) << seen;
  EXPECT_EQ(child->wait(15s), 0);
}

// A list port that cannot be had ends the run with its status and never
// says ready, so systemd sees the start fail and restarts it.
TEST_F(SystemdNotify, NoReadyWhenTheListServiceCannotStart) {
  ASSERT_TRUE(notify_.bound());
  const std::uint16_t port = free_service_port();
  auto holder = HttpServer::create("0.0.0.0:" + std::to_string(port));
  ASSERT_TRUE(holder);
  auto child = ChildProcess::start(install(port), under_systemd("1000000"));
  EXPECT_EQ(child->wait(30s), 3) << child->output();
  std::string seen;
  EXPECT_FALSE(notify_.wait_for("READY=1", 500ms, &seen)) << seen;
}

}  // namespace
}  // namespace qlws::test
