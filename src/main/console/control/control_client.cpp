#include "main/console/control/control_client.hpp"

#include "common/paths.hpp"
#include "main/console/commands.hpp"
#include "main/console/control/control_protocol.hpp"
#include "main/console/instance_service.hpp"
#include "main/console/program_options.hpp"
#include "platform/local_socket.hpp"

namespace qlws {

namespace {

// Whether the other end is the program of this directory as this user may
// trust it with a command (and a password): a process of this user, the
// service the service manager runs for the directory, or, for root on Linux,
// a process of the directory's owner. An error says why not.
Status check_server(const LocalConnection& connection, const std::filesystem::path& dir) {
  auto user = connection.peer_user();
  if (user && user->id == current_user_id()) return {};
  if (user && superuser_trusts_directory_owner(dir, user->id)) return {};
  auto process = connection.peer_process();
  if (process) {
    if (auto service = running_service_process(dir); service && *service == *process) return {};
  }
  const std::string owner = user ? "用户 " + user->id : "无法确认的用户（" + user.error() + "）";
  return fail("控制通道的另一端属于" + owner + "，既不是当前用户（" + current_user_id() +
              "），也不是本目录的服务或所有者：命令没有发送。请以运行本程序的用户执行 ctl。");
}

// Prints the answer's lines as they arrive; the status at its end. The first
// line must come within `first_answer_time`: the instance confirms a request
// as soon as it has it, so silence means its channel does not work.
int print_answer(LocalConnection& connection, std::chrono::milliseconds first_answer_time, std::ostream& out,
                 std::ostream& err) {
  std::string received;
  bool answered = false;
  const Deadline first_deadline = Deadline::clock::now() + first_answer_time;
  for (;;) {
    for (std::size_t end; (end = received.find('\n')) != std::string::npos;) {
      auto piece = decode_answer(std::string_view(received).substr(0, end));
      received.erase(0, end + 1);
      if (!piece) {
        err << piece.error() << std::endl;
        return kCtlConnectionFailed;
      }
      answered = true;
      out << piece->text << std::flush;
      if (piece->status) return *piece->status;
    }
    // After the first line no time limit: a cloud job may take minutes, and
    // the instance ends every answer with its status.
    auto more = connection.read_some(answered ? Deadline::max() : first_deadline);
    if (!answered && !more && Deadline::clock::now() >= first_deadline) {
      err << "程序在 " << std::chrono::duration_cast<std::chrono::seconds>(first_answer_time).count()
          << " 秒内没有回答：它的控制通道可能出了故障，命令可能没有送达。请查看程序的日志。" << std::endl;
      return kCtlNoAnswer;
    }
    if (!more || more->empty()) {
      err << "连接在回答结束之前断开" << (more ? "" : "：" + more.error()) << std::endl;
      return kCtlConnectionFailed;
    }
    received += *more;
  }
}

}  // namespace

bool needs_password(const std::vector<std::string>& words) {
  const CommandLine command = command_from_words(words);
  // More than a user name is refused by the instance; no password is asked for then.
  return command.name == "login" && command.args.size() <= 1;
}

int run_control_client(const std::filesystem::path& dir, const std::vector<std::string>& words,
                       const PasswordReader& read_password, std::ostream& out, std::ostream& err,
                       std::chrono::milliseconds first_answer_time) {
  const std::filesystem::path socket = dir / kControlSocketName;
  const std::string channel = local_endpoint_name(socket);
  auto connection = connect_local(socket);
  if (!connection) {
    const ConnectError& error = connection.error();
    switch (error.kind) {
      case ConnectFailure::NotListening:
        err << path_to_utf8(dir) << " 中没有正在运行的本程序（" << channel << "：" << error.text << "）" << std::endl;
        return kCtlNoInstance;
      case ConnectFailure::Denied:
        err << "无权连接 " << channel << "：" << ctl_access_text() << "（" << error.text << "）" << std::endl;
        return kCtlConnectionFailed;
      case ConnectFailure::Failed:
        err << "无法连接 " << channel << "：" << error.text << std::endl;
        return kCtlConnectionFailed;
    }
  }
  // Nothing goes out, the password least of all, before the other end is known.
  if (auto trusted = check_server(*connection, dir); !trusted) {
    err << trusted.error() << std::endl;
    return kCtlConnectionFailed;
  }
  ControlRequest request{words, std::nullopt};
  if (needs_password(words)) request.password = read_password();
  // An instance that refuses this user answers before it reads anything and
  // closes: a failed send still leaves that answer to be read.
  (void)connection->write_all(encode_request(request), Deadline::clock::now() + std::chrono::seconds(30));
  return print_answer(*connection, first_answer_time, out, err);
}

}  // namespace qlws
