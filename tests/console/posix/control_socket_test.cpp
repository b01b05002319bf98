// The control socket between ctl and the instance, in process: the request
// and its streamed answer, the exit statuses, the file's mode, a socket left
// by a crashed run, a long directory path, a user who is not the program's
// own at either end, a channel that ran out of descriptors, and one that
// never answers.
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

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
  void start(std::string allowed_user = current_user_id()) {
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

  ClientRun client(const std::vector<std::string>& words, const std::filesystem::path& dir,
                   std::chrono::milliseconds first_answer_time = kCtlFirstAnswerTime) {
    std::ostringstream out, err;
    const int status = run_control_client(
        dir, words,
        [this] {
          ++passwords_read_;
          return std::optional<std::string>("秘 密");
        },
        out, err, first_answer_time);
    return {status, out.str(), err.str()};
  }
  ClientRun client(const std::vector<std::string>& words) { return client(words, dir_.path()); }

  test::TempDir dir_;
  Channel<ServiceEvent> log_;
  std::unique_ptr<ControlServer> server_;
  std::jthread ui_thread_;
  std::atomic<int> requests_{0};
  std::atomic<int> passwords_read_{0};
};

// A listening socket at `path` that accepts nothing: connections wait in its backlog.
int listen_without_accepting(const std::filesystem::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Keeps this process's descriptor limit low and every descriptor under it
// taken, but `spare` ones; gives them back one by one, and all at the end.
class DescriptorSqueeze {
 public:
  explicit DescriptorSqueeze(int spare) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(highest + 64);
    setrlimit(RLIMIT_NOFILE, &low);
    for (;;) {
      const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      held_.push_back(fd);
    }
    for (int i = 0; i < spare && !held_.empty(); ++i) give_back();
  }
  ~DescriptorSqueeze() {
    while (!held_.empty()) give_back();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  void give_back() {
    close(held_.back());
    held_.pop_back();
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

bool log_has(Channel<ServiceEvent>& log, std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    while (auto event = log.try_receive()) {
      if (const auto* line = std::get_if<ServiceLogLine>(&*event); line && line->text.find(text) != std::string::npos) {
        return true;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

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

// The program's user is someone else: the instance refuses the connection,
// unless it comes from root, whom it trusts as Windows trusts an administrator.
TEST_F(ControlSocket, AnotherUserIsRefusedButRootIsNot) {
  start(current_user_id() + "0");
  const ClientRun run = client({"quit"});
  if (geteuid() == 0) {
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(requests_.load(), 1) << "root's command reached the program";
    return;
  }
  EXPECT_EQ(run.status, kCtlConnectionFailed);
  EXPECT_NE(run.out.find("拒绝：只有运行本程序的用户"), std::string::npos) << run.out;
  EXPECT_EQ(requests_.load(), 0) << "the command never reached the program";
  const auto warning = log_.try_receive();
  ASSERT_TRUE(warning.has_value());
  EXPECT_NE(std::get<ServiceLogLine>(*warning).text.find("已拒绝用户 "), std::string::npos);
}

// Out of descriptors, the accept fails; once some are back the channel
// answers again, the connection that waited meanwhile included.
TEST_F(ControlSocket, AcceptKeepsGoingAfterRunningOutOfDescriptors) {
  start();
  std::optional<DescriptorSqueeze> squeeze(std::in_place, 1);  // one left: the client's socket
  auto waited = std::async(std::launch::async, [&] { return client({"status"}, dir_.path(), 20s); });
  ASSERT_TRUE(log_has(log_, "控制通道暂时无法接受连接", 10s));
  squeeze.reset();
  ASSERT_EQ(waited.wait_for(30s), std::future_status::ready) << "the channel stopped accepting";
  EXPECT_EQ(waited.get().status, 0);
  EXPECT_TRUE(log_has(log_, "控制通道已恢复", 5s));
  EXPECT_EQ(client({"status"}).status, 0);
}

// A socket that takes the connection but never answers (its channel does
// not work): ctl says so within its time limit instead of waiting for ever.
TEST_F(ControlSocket, NoFirstAnswerInTimeEndsCtl) {
  const int fd = listen_without_accepting(socket_path());
  ASSERT_GE(fd, 0);
  auto run = std::async(std::launch::async, [&] { return client({"status"}, dir_.path(), 1s); });
  const bool ended = run.wait_for(20s) == std::future_status::ready;
  close(fd);  // a ctl still waiting gets its end of the stream now
  ASSERT_TRUE(ended) << "ctl waited for ever";
  const ClientRun result = run.get();
  EXPECT_EQ(result.status, kCtlNoAnswer);
  EXPECT_NE(result.err.find("程序在 1 秒内没有回答"), std::string::npos) << result.err;
}

// A socket that another user listens on (as one who took the path before
// the instance would) gets nothing from ctl: not the command, not the password.
TEST_F(ControlSocket, ASocketOfAnotherUserGetsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a second user";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  int ready[2], result[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  if (child == 0) {
    // As nobody: listen, take one connection, report how many bytes came.
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(1);
    const int fd = listen_without_accepting(socket_path());
    if (fd < 0) _exit(2);
    (void)!write(ready[1], "r", 1);
    const int connection = accept(fd, nullptr, nullptr);
    pollfd wanted{connection, POLLIN, 0};
    long received = 0;
    while (poll(&wanted, 1, 3000) > 0) {
      char buffer[256];
      const ssize_t got = read(connection, buffer, sizeof buffer);
      if (got <= 0) break;
      received += got;
    }
    (void)!write(result[1], &received, sizeof received);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const ClientRun run = client({"login", "名"});
  long received = -1;
  ASSERT_EQ(read(result[0], &received, sizeof received), static_cast<ssize_t>(sizeof received));
  int status = 0;
  waitpid(child, &status, 0);
  for (const int fd : {ready[0], ready[1], result[0], result[1]}) close(fd);
  EXPECT_EQ(run.status, kCtlConnectionFailed);
  EXPECT_NE(run.err.find("控制通道的另一端属于用户 " + std::to_string(nobody->pw_uid)), std::string::npos) << run.err;
  EXPECT_EQ(received, 0) << "ctl sent its request";
  EXPECT_EQ(passwords_read_.load(), 0) << "no password was asked for";
}

}  // namespace
}  // namespace qlws
