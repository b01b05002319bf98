// A small blocking HTTP/1.1 client for tests: connects to 127.0.0.1, sends raw
// bytes, reads one whole response at a time. Every wait has a time limit, so a
// test never hangs on a server that does not answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlws::test {

struct HttpResponse {
  int status = 0;  // 0: no response arrived
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool chunked = false;  // the body came with chunked transfer coding

  // The first header of that name (ASCII case ignored).
  std::optional<std::string> header(std::string_view name) const;
};

class HttpClient {
 public:
  // A `receive_buffer` above 0 sets the socket's receive buffer first: a
  // client that stops reading then holds little of the server's answer.
  // `from` binds the client's end to that IPv4 address first (on Linux
  // every 127.x.y.z is the loopback: a test's clients of many addresses).
  explicit HttpClient(std::uint16_t port,
                      std::chrono::milliseconds time_limit = std::chrono::seconds(10), int receive_buffer = 0,
                      std::string_view from = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  bool connected() const;
  // Sends the bytes as they are; false when the connection failed.
  bool send(std::string_view bytes);
  // Reads the next response. For the answer to a HEAD request pass
  // `head_request`, as it has no body whatever its Content-Length says.
  std::optional<HttpResponse> read_response(bool head_request = false);
  // Reads `count` bytes of whatever arrives (nullopt if fewer came in time).
  std::optional<std::string> read_bytes(std::size_t count);
  // Reads and counts bytes until the server ends the connection (or the time
  // limit passes), the bytes already received included.
  std::size_t read_until_closed();
  // True when the server ends the connection (end of stream or reset) before
  // the time limit, with no further bytes.
  bool wait_closed();
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "GET {target} HTTP/1.1" with Host and Connection: close; status 0 on failure.
HttpResponse http_get(std::uint16_t port, std::string_view target);

// A listening socket on 0.0.0.0 and a free port, standing for another program
// that holds the port. `reuse_address` as such programs often set it.
class PortHolder {
 public:
  explicit PortHolder(bool reuse_address = true);
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

// A port that was free a moment ago (bound to port 0, then released).
std::uint16_t free_port();

}  // namespace qlws::test
