// The control socket between ctl and the instance, in process: the request
// and its streamed answer, the exit statuses, the file's mode, a socket left
// by a crashed run, a long directory path, and a user who is not the
// program's own.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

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

class ControlSocket : public ::testing::Test {
 protected:
  std::filesystem::path socket_path() const { return dir_.path() / kControlSocketName; }

  // Starts the server and a stand-in for the UI thread that answers every
  // request with its words (and the password, when one came) in two pieces.
  void start(std::uint32_t allowed_user = current_user_id()) {
    auto server = ControlServer::start(socket_path(), {}, log_.sender(), allowed_user);
    ASSERT_TRUE(server) << server.error();
    server_ = std::move(*server);
    ui_thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        auto pending = server_->next_request();
        if (!pending) {
          std::this_thread::sleep_for(5ms);
          continue;
        }
        ++requests_;
        std::string words;
        for (const auto& word : pending->request.words) words += "[" + word + "]";
        pending->reply->write("收到 " + words + "\n");
        if (pending->request.password) pending->reply->write("密码 " + *pending->request.password + "\n");
        pending->reply->finish(pending->request.words.front() == "失败" ? kCtlFailed : kExitOk);
      }
    });
  }

  // Ends the program's side: the stand-in stops asking before the server goes.
  void stop() {
    if (ui_thread_.joinable()) {
      ui_thread_.request_stop();
      ui_thread_.join();
    }
    server_.reset();
  }

  void TearDown() override { stop(); }

  ClientRun client(const std::vector<std::string>& words, const std::filesystem::path& dir) {
    std::ostringstream out, err;
    const int status = run_control_client(dir, words, [] { return std::optional<std::string>("秘 密"); }, out, err);
    return {status, out.str(), err.str()};
  }
  ClientRun client(const std::vector<std::string>& words) { return client(words, dir_.path()); }

  test::TempDir dir_;
  Channel<ServiceEvent> log_;
  std::unique_ptr<ControlServer> server_;
  std::jthread ui_thread_;
  std::atomic<int> requests_{0};
};

TEST_F(ControlSocket, CarriesTheWordsAndTheAnswerAndItsStatus) {
  start();
  struct stat file {};
  ASSERT_EQ(lstat(socket_path().c_str(), &file), 0);
  EXPECT_TRUE(S_ISSOCK(file.st_mode));
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  const ClientRun run = client({"rename", "南区/一 区.txt", "新 名.txt", "--yes"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "收到 [rename][南区/一 区.txt][新 名.txt][--yes]\n");
  EXPECT_EQ(client({"失败"}).status, kCtlFailed);
  // Only a login carries a password, and only when the command line holds no more than a name.
  EXPECT_EQ(client({"login", "名"}).out, "收到 [login][名]\n密码 秘 密\n");
  EXPECT_EQ(client({"login", "名", "口令"}).out, "收到 [login][名][口令]\n");

  stop();
  EXPECT_FALSE(std::filesystem::exists(socket_path())) << "removed when the program ends";
}

TEST_F(ControlSocket, NoInstanceInTheDirectory) {
  const ClientRun run = client({"status"});
  EXPECT_EQ(run.status, kCtlNoInstance);
  EXPECT_NE(run.err.find("中没有正在运行的本程序"), std::string::npos) << run.err;
}

TEST_F(ControlSocket, ASocketLeftByACrashedRunIsReplaced) {
  // A socket file nobody listens on, as a killed instance leaves it.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path().c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  EXPECT_EQ(client({"status"}).status, kCtlNoInstance);

  start();
  EXPECT_EQ(client({"status"}).status, 0);
}

TEST_F(ControlSocket, AnythingElseAtThePathIsLeftAlone) {
  test::write_file(socket_path(), "not a socket");
  auto server = ControlServer::start(socket_path(), {}, log_.sender());
  ASSERT_FALSE(server);
  EXPECT_NE(server.error().find("已存在，且不是套接字"), std::string::npos) << server.error();
  EXPECT_EQ(test::read_file(socket_path()), "not a socket");
}

TEST_F(ControlSocket, ALongDirectoryPathStillWorks) {
  std::filesystem::path deep = dir_.path();
  for (int i = 0; i < 4; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  ASSERT_GT((deep / kControlSocketName).native().size(), sizeof(sockaddr_un::sun_path));
  auto server = ControlServer::start(deep / kControlSocketName, {}, log_.sender());
  ASSERT_TRUE(server) << server.error();
  std::jthread answer([&] {
    for (int i = 0; i < 2000; ++i) {
      if (auto pending = (*server)->next_request()) {
        pending->reply->finish(kExitOk);
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  EXPECT_EQ(client({"status"}, deep).status, 0);
}

TEST_F(ControlSocket, AnotherUserIsRefused) {
  start(current_user_id() + 1);  // the program's user is someone else
  const ClientRun run = client({"quit"});
  EXPECT_EQ(run.status, kCtlConnectionFailed);
  EXPECT_NE(run.out.find("拒绝：只有运行本程序的用户"), std::string::npos) << run.out;
  EXPECT_EQ(requests_.load(), 0) << "the command never reached the program";
  const auto warning = log_.try_receive();
  ASSERT_TRUE(warning.has_value());
  EXPECT_NE(std::get<ServiceLogLine>(*warning).text.find("已拒绝用户 "), std::string::npos);
}

}  // namespace
}  // namespace qlws
