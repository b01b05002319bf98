#include "main/console/control/control_server.hpp"

#include "main/console/program_options.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

namespace {

using namespace std::chrono_literals;

// A client has this long to send its request, and to take each piece of the
// answer: a stuck one must not keep the next one waiting for ever.
constexpr auto kRequestTime = 10s;
constexpr auto kWriteTime = 30s;

Deadline after(std::chrono::seconds time) { return Deadline::clock::now() + time; }

// The request line, or an error when the client sent none in time.
Result<std::string> read_request_line(LocalConnection& connection) {
  const Deadline deadline = after(kRequestTime);
  std::string received;
  for (;;) {
    if (const std::size_t end = received.find('\n'); end != std::string::npos) return received.substr(0, end);
    if (received.size() > kMaxRequestBytes) return fail("请求过长");
    auto more = connection.read_some(deadline);
    if (!more) return fail(more.error());
    if (more->empty()) return fail("连接在请求完整之前关闭");
    received += *more;
  }
}

}  // namespace

void ControlReply::write(std::string_view text) {
  if (text.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (status_) return;
    text_ += text;
  }
  changed_.notify_all();
}

void ControlReply::finish(int status) {
  {
    std::lock_guard lock(mutex_);
    if (status_) return;
    status_ = status;
  }
  changed_.notify_all();
}

AnswerPiece ControlReply::take(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return !text_.empty() || status_; });
  AnswerPiece piece;
  piece.text.swap(text_);
  piece.status = status_;
  return piece;
}

Result<std::unique_ptr<ControlServer>> ControlServer::start(const std::filesystem::path& path,
                                                            std::function<void()> wake, ServiceEventSender log,
                                                            std::uint32_t allowed_user) {
  auto listener = LocalListener::listen(path);
  if (!listener) return fail(listener.error());
  std::unique_ptr<ControlServer> server(
      new ControlServer(std::move(*listener), std::move(wake), std::move(log), allowed_user));
  server->thread_ = std::thread([raw = server.get()] { raw->serve(); });
  return server;
}

ControlServer::ControlServer(std::unique_ptr<LocalListener> listener, std::function<void()> wake,
                             ServiceEventSender log, std::uint32_t allowed_user)
    : listener_(std::move(listener)), wake_(std::move(wake)), log_(std::move(log)), allowed_user_(allowed_user) {}

ControlServer::~ControlServer() {
  stopping_ = true;
  {
    std::lock_guard lock(mutex_);
    for (auto& pending : waiting_) {
      pending.reply->write("程序正在退出，命令没有执行。\n");
      pending.reply->finish(kCtlConnectionFailed);
    }
    waiting_.clear();
  }
  listener_->interrupt();
  thread_.join();
}

std::optional<PendingControl> ControlServer::next_request() {
  std::lock_guard lock(mutex_);
  if (waiting_.empty()) return std::nullopt;
  PendingControl pending = std::move(waiting_.front());
  waiting_.pop_front();
  return pending;
}

void ControlServer::serve() {
  set_current_thread_name("ctl");
  while (!stopping_) {
    auto connection = listener_->accept();
    if (!connection) {
      log_.send(ServiceLogLine{"控制通道出错：" + connection.error(), LogLevel::Warning});
      return;
    }
    if (!*connection) return;  // interrupted: the program is ending
    handle(std::move(**connection));
  }
}

void ControlServer::handle(LocalConnection connection) {
  auto peer = connection.peer_user();
  if (!peer || *peer != allowed_user_) {
    const std::string who = peer ? "用户 " + std::to_string(*peer) + " " : "未知用户";
    log_.send(ServiceLogLine{"已拒绝" + who + "的控制命令：只有运行本程序的用户可以发送命令", LogLevel::Warning});
    (void)connection.write_all(
        encode_answer({"拒绝：只有运行本程序的用户（" + std::to_string(allowed_user_) + "）可以发送命令。\n",
                       kCtlConnectionFailed}),
        after(kWriteTime));
    return;
  }
  auto line = read_request_line(connection);
  if (!line) return;  // the client went away or sent nothing: nobody to answer
  auto request = decode_request(*line);
  if (!request) {
    (void)connection.write_all(encode_answer({request.error() + "\n", kExitUsage}), after(kWriteTime));
    return;
  }
  auto reply = std::make_shared<ControlReply>();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      reply->write("程序正在退出，命令没有执行。\n");
      reply->finish(kCtlConnectionFailed);
    } else {
      waiting_.push_back({std::move(*request), reply});
    }
  }
  if (wake_) wake_();
  for (;;) {
    AnswerPiece piece = reply->take(std::chrono::milliseconds(500));
    if (piece.text.empty() && !piece.status) continue;
    // A client that went away loses the rest; the command itself runs to its end.
    if (!connection.write_all(encode_answer(piece), after(kWriteTime))) return;
    if (piece.status) return;
  }
}

}  // namespace qlws
