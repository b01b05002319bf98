#include "main/console/control/control_client.hpp"

#include "common/paths.hpp"
#include "main/console/control/control_protocol.hpp"
#include "main/console/program_options.hpp"
#include "platform/local_socket.hpp"

namespace qlws {

namespace {

// Prints the answer's lines as they arrive; the status at its end.
int print_answer(LocalConnection& connection, std::ostream& out, std::ostream& err) {
  std::string received;
  for (;;) {
    for (std::size_t end; (end = received.find('\n')) != std::string::npos;) {
      auto piece = decode_answer(std::string_view(received).substr(0, end));
      received.erase(0, end + 1);
      if (!piece) {
        err << piece.error() << std::endl;
        return kCtlConnectionFailed;
      }
      out << piece->text << std::flush;
      if (piece->status) return *piece->status;
    }
    // No time limit: a cloud job may take minutes, and the instance ends
    // every answer with its status.
    auto more = connection.read_some(Deadline::max());
    if (!more || more->empty()) {
      err << "连接在回答结束之前断开" << (more ? "" : "：" + more.error()) << std::endl;
      return kCtlConnectionFailed;
    }
    received += *more;
  }
}

}  // namespace

bool needs_password(const std::vector<std::string>& words) {
  std::size_t count = 0;
  bool login = false;
  for (const auto& word : words) {
    if (word == "--yes" || word == "-y") continue;
    if (count++ == 0) login = word == "login";
  }
  // More than a user name is refused by the instance; no password is asked for then.
  return login && count <= 2;
}

int run_control_client(const std::filesystem::path& dir, const std::vector<std::string>& words,
                       const PasswordReader& read_password, std::ostream& out, std::ostream& err) {
  if (!local_sockets_supported()) {
    err << "这一版没有 ctl：请在程序的控制台窗口中输入命令。" << std::endl;
    return kExitUsage;
  }
  const std::filesystem::path socket = dir / kControlSocketName;
  auto connection = connect_local(socket);
  if (!connection) {
    const ConnectError& error = connection.error();
    switch (error.kind) {
      case ConnectFailure::NotListening:
        err << path_to_utf8(dir) << " 中没有正在运行的本程序（" << path_to_utf8(socket) << "：" << error.text << "）"
            << std::endl;
        return kCtlNoInstance;
      case ConnectFailure::Denied:
        err << "无权连接 " << path_to_utf8(socket) << "：只有运行本程序的用户可以发送命令（" << error.text << "）"
            << std::endl;
        return kCtlConnectionFailed;
      case ConnectFailure::Failed:
        err << "无法连接 " << path_to_utf8(socket) << "：" << error.text << std::endl;
        return kCtlConnectionFailed;
    }
  }
  ControlRequest request{words, std::nullopt};
  if (needs_password(words)) request.password = read_password();
  // An instance that refuses this user answers before it reads anything and
  // closes: a failed send still leaves that answer to be read.
  (void)connection->write_all(encode_request(request), Deadline::clock::now() + std::chrono::seconds(30));
  return print_answer(*connection, out, err);
}

}  // namespace qlws
