#include "main/console/control/control_server.hpp"

#include "main/console/program_options.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

namespace {

using namespace std::chrono_literals;

// A client has this long to send its request, and to take each piece of the
// answer: a stuck one must not keep its thread for ever.
constexpr auto kRequestTime = 10s;
constexpr auto kWriteTime = 30s;
// Connections served at once; one more is told to come back later.
constexpr std::size_t kMaxSessions = 8;
// After a failed accept (no descriptor or memory left, say) the channel
// waits this long before it tries again.
constexpr auto kAcceptRetryPause = 250ms;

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
                                                            std::string allowed_user) {
  auto listener = LocalListener::listen(path);
  if (!listener) return fail(listener.error());
  std::unique_ptr<ControlServer> server(
      new ControlServer(std::move(*listener), std::move(wake), std::move(log), std::move(allowed_user)));
  server->thread_ = std::jthread([raw = server.get()](std::stop_token stop) { raw->serve(std::move(stop)); });
  return server;
}

ControlServer::ControlServer(std::unique_ptr<LocalListener> listener, std::function<void()> wake,
                             ServiceEventSender log, std::string allowed_user)
    : listener_(std::move(listener)),
      wake_(std::move(wake)),
      log_(std::move(log)),
      allowed_user_(std::move(allowed_user)) {}

ControlServer::~ControlServer() {
  {
    // Under the lock: a connection's thread queues a request only while no
    // stop has been asked for.
    std::lock_guard lock(mutex_);
    thread_.request_stop();
  }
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
  for (Session& session : sessions_) session.thread.join();
}

std::optional<PendingControl> ControlServer::next_request() {
  std::lock_guard lock(mutex_);
  if (waiting_.empty()) return std::nullopt;
  PendingControl pending = std::move(waiting_.front());
  waiting_.pop_front();
  return pending;
}

void ControlServer::serve(std::stop_token stop) {
  set_current_thread_name("ctl");
  bool failing = false;
  while (!stop.stop_requested()) {
    auto connection = listener_->accept();
    if (!connection) {
      // The channel stays: once descriptors or memory are back, so is ctl.
      if (!failing) {
        log_.send(ServiceLogLine{"控制通道暂时无法接受连接：" + connection.error() + "；稍后自动重试", LogLevel::Warning});
      }
      failing = true;
      std::this_thread::sleep_for(kAcceptRetryPause);
      continue;
    }
    if (!*connection) return;  // interrupted: the program is ending
    if (failing) {
      log_.send(ServiceLogLine{"控制通道已恢复", LogLevel::Info});
      failing = false;
    }
    start_session(std::move(**connection), stop);
  }
}

void ControlServer::start_session(LocalConnection connection, std::stop_token stop) {
  std::erase_if(sessions_, [](Session& session) {
    if (!session.done->load()) return false;
    session.thread.join();
    return true;
  });
  if (sessions_.size() >= kMaxSessions) {
    (void)connection.write_all(encode_answer({"程序正忙：同时连接的 ctl 过多，请稍后再试。\n", kCtlConnectionFailed}),
                               after(1s));
    return;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, done, stop = std::move(stop),
                      connection = std::make_shared<LocalConnection>(std::move(connection))]() mutable {
    set_current_thread_name("ctl-session");
    handle(std::move(*connection), stop);
    done->store(true);
  });
  sessions_.push_back({std::move(thread), std::move(done)});
}

void ControlServer::handle(LocalConnection connection, const std::stop_token& stop) {
  auto peer = connection.peer_user();
  if (!peer || (peer->id != allowed_user_ && !peer->administrator)) {
    const std::string who = peer ? "用户 " + peer->id + " " : "未知用户";
    log_.send(ServiceLogLine{"已拒绝" + who + "的控制命令：只有运行本程序的用户可以发送命令", LogLevel::Warning});
    (void)connection.write_all(
        encode_answer({"拒绝：只有运行本程序的用户（" + allowed_user_ + "）可以发送命令。\n", kCtlConnectionFailed}),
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
    if (stop.stop_requested()) {
      reply->write("程序正在退出，命令没有执行。\n");
      reply->finish(kCtlConnectionFailed);
    } else {
      waiting_.push_back({std::move(*request), reply});
    }
  }
  if (wake_) wake_();
  // The request is queued: ctl hears so at once, whatever runs before it.
  if (!connection.write_all(encode_answer({}), after(kWriteTime))) return;
  for (;;) {
    AnswerPiece piece = reply->take(std::chrono::milliseconds(500));
    if (piece.text.empty() && !piece.status) continue;
    // A client that went away loses the rest; the command itself runs to its end.
    if (!connection.write_all(encode_answer(piece), after(kWriteTime))) return;
    if (piece.status) return;
  }
}

}  // namespace qlws
