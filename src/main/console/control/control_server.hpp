// The instance's end of `ctl`: a thread that accepts connections on the
// control channel and one thread per connection that refuses every user but
// the program's own (and, on Windows, the administrators), reads one
// request, hands it to the UI thread, confirms it with an empty piece, then
// streams the answer back as the UI thread writes it. The commands
// themselves run on the UI thread only, one after another (control_session.hpp).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "main/console/control/control_protocol.hpp"
#include "main/http/service_event.hpp"
#include "platform/local_socket.hpp"

namespace qlws {

// The answer to one request, written by the UI thread and sent by the
// socket thread as it comes.
class ControlReply {
 public:
  void write(std::string_view text);
  void finish(int status);  // the last call; later writes are dropped
  // What was written since the last call, waiting up to `wait` for something.
  AnswerPiece take(std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  std::optional<int> status_;
};

struct PendingControl {
  ControlRequest request;
  std::shared_ptr<ControlReply> reply;
};

class ControlServer {
 public:
  // Listens at `path`. `wake` is called from a connection's thread when a
  // request waits; warnings (a refused user, a failing accept) go to `log`.
  // Only `allowed_user` (and an administrator on Windows) may send commands.
  static Result<std::unique_ptr<ControlServer>> start(const std::filesystem::path& path,
                                                      std::function<void()> wake, ServiceEventSender log,
                                                      std::string allowed_user = current_user_id());
  // Answers every request still waiting with a refusal, stops the threads and
  // removes the socket file.
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // For the UI thread: the next request, if one waits.
  std::optional<PendingControl> next_request();

 private:
  struct Session {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  ControlServer(std::unique_ptr<LocalListener> listener, std::function<void()> wake, ServiceEventSender log,
                std::string allowed_user);
  void serve(std::stop_token stop);
  void start_session(LocalConnection connection, std::stop_token stop);
  void handle(LocalConnection connection, const std::stop_token& stop);

  std::unique_ptr<LocalListener> listener_;
  std::function<void()> wake_;
  ServiceEventSender log_;
  std::string allowed_user_;
  std::mutex mutex_;
  std::deque<PendingControl> waiting_;
  std::vector<Session> sessions_;  // the accepting thread's alone until it ends
  // The accepting thread; a stop requested on it is the program's end, which
  // the connections' threads see too.
  std::jthread thread_;
};

}  // namespace qlws
