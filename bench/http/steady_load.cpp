// A paced HTTP/1.1 load for bench/http/steady: sends GET requests for one path
// at a fixed rate over a few keep-alive connections on loopback, for a given
// time, then waits for every answer still due. Prints one line of figures:
//
//   sent=N answered_200=N other=N failed=N late_max_ms=X
//
// "late" is how far behind the schedule a request went out (all connections
// were waiting for answers). Not part of the program or its tests.
//
//   steady_load <port> <path> <requests-per-second> <seconds> <connections>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
  int fd = -1;
  bool waiting = false;  // a request is out, its answer not yet read whole
  std::string in;
};

// Status and total length of the first whole response in `in`; 0 when not whole yet.
std::size_t whole_response(const std::string& in, int& status) {
  const std::size_t end = in.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  status = std::atoi(in.c_str() + 9);  // "HTTP/1.1 200"
  std::size_t length = 0;
  const char* key = "\r\nContent-Length: ";
  const std::size_t at = in.find(key);
  if (at != std::string::npos && at < end) length = std::strtoull(in.c_str() + at + std::strlen(key), nullptr, 10);
  const std::size_t total = end + 4 + length;
  return in.size() >= total ? total : 0;
}

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: steady_load <port> <path> <rate> <seconds> <connections>\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string request = std::string("GET ") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const double rate = std::atof(argv[3]);
  const double seconds = std::atof(argv[4]);
  const int count = std::atoi(argv[5]);

  const int epoll = ::epoll_create1(0);
  std::vector<Connection> connections(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < connections.size(); ++i) {
    connections[i].fd = connect_to(port);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = i;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, connections[i].fd, &event);
  }
  std::vector<std::size_t> idle;
  for (std::size_t i = connections.size(); i-- > 0;) idle.push_back(i);

  const auto start = Clock::now();
  const auto stop_sending = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto interval = std::chrono::duration<double>(1.0 / rate);
  std::uint64_t sent = 0, ok = 0, other = 0, failed = 0, outstanding = 0;
  double late_max_ms = 0;
  std::vector<epoll_event> events(connections.size());
  auto give_up_at = Clock::time_point::max();

  for (;;) {
    auto now = Clock::now();
    const bool sending = now < stop_sending;
    if (!sending && outstanding == 0) break;
    if (!sending && give_up_at == Clock::time_point::max()) give_up_at = now + std::chrono::seconds(10);
    if (now > give_up_at) {
      failed += outstanding;
      break;
    }
    // Every request due by now goes out on an idle connection.
    while (sending && !idle.empty()) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(interval * static_cast<double>(sent));
      if (due > now) break;
      late_max_ms = std::max(late_max_ms, std::chrono::duration<double, std::milli>(now - due).count());
      Connection& c = connections[idle.back()];
      idle.pop_back();
      if (::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ++failed;
        continue;
      }
      c.waiting = true;
      ++sent;
      ++outstanding;
    }
    const auto next_due = start + std::chrono::duration_cast<Clock::duration>(interval * static_cast<double>(sent));
    int timeout_ms = 10;
    if (sending && !idle.empty()) {
      timeout_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next_due - now).count());
      if (timeout_ms < 0) timeout_ms = 0;
    }
    const int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), timeout_ms);
    for (int e = 0; e < n; ++e) {
      const std::size_t index = events[static_cast<std::size_t>(e)].data.u64;
      Connection& c = connections[index];
      char buffer[65536];
      const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        std::fprintf(stderr, "a connection ended\n");
        if (c.waiting) {
          ++failed;
          --outstanding;
        }
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
        c = Connection{connect_to(port), false, {}};
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = index;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &event);
        idle.push_back(index);
        continue;
      }
      c.in.append(buffer, static_cast<std::size_t>(got));
      int status = 0;
      if (const std::size_t whole = whole_response(c.in, status); whole > 0) {
        c.in.erase(0, whole);
        (status == 200 ? ok : other) += 1;
        c.waiting = false;
        --outstanding;
        idle.push_back(index);
      }
    }
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("sent=%llu answered_200=%llu other=%llu failed=%llu late_max_ms=%.1f rate=%.0f\n",
              static_cast<unsigned long long>(sent), static_cast<unsigned long long>(ok),
              static_cast<unsigned long long>(other), static_cast<unsigned long long>(failed), late_max_ms,
              static_cast<double>(sent) / std::min(took, seconds));
  return failed == 0 ? 0 : 1;
}
