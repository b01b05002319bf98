// A keep-alive client asking for the same small file again and again costs
// the serving thread no allocation per request: the answer, the log line,
// the visit and the request's record (its Referer and User-Agent) reuse what
// the earlier requests left behind. Counted by replacing the global operator
// new of this test program; only the serving thread's calls are counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "common/channel.hpp"
#include "main/http/http_server.hpp"
#include "main/http/serve_loop.hpp"
#include "main/traffic/traffic_sink.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace {

thread_local bool counted_thread = false;
std::atomic<std::size_t> counted_allocations{0};

void* allocate(std::size_t size) {
  if (counted_thread) counted_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qlws::test {
namespace {

// Counts and looks at each record as a sink that keeps figures would.
class CountingSink final : public TrafficSink {
 public:
  void request_answered(const RequestRecord& record) override {
    ++records;
    bytes += record.body_bytes + record.referer.size() + record.user_agent.size();
  }
  void connections_open(std::size_t, std::int64_t) override {}
  std::uint64_t records = 0;  // read after the serving thread has ended
  std::uint64_t bytes = 0;
};

class ServingAllocations : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Sink, ServingAllocations, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Recorded" : "NotRecorded"; });

TEST_P(ServingAllocations, AKeepAliveClientOfASmallFileCostsNoAllocationPerRequest) {
  const auto sink = GetParam() ? std::make_shared<CountingSink>() : nullptr;
  TempDir root;
  write_file(root / "servers.txt", std::string(2048, 'x'));
  write_file(root / "南区/一区服务器列表.txt", "list");
  // Older than the cache's settling time, as a list nobody is editing.
  const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(root / "servers.txt", an_hour_ago);
  std::filesystem::last_write_time(root / "南区/一区服务器列表.txt", an_hour_ago);

  auto created = HttpServer::create("127.0.0.1:0");
  ASSERT_TRUE(created) << created.error().text;
  const auto server = *created;
  Channel<ServiceEvent> channel;
  std::jthread serving([&](std::stop_token stopped) {
    counted_thread = true;
    ServingContext context{ServiceId::list(), root.path(), server->port(), 1, server, channel.sender()};
    context.sink = sink;
    serve_loop(std::move(context), stopped);
  });

  HttpClient client(server->port());
  std::size_t records = 0;
  // The UI thread's side: takes the batches as its ticks would.
  const auto tick = [&] {
    for (auto& event : channel.drain()) {
      if (auto* traffic = std::get_if<ServiceTraffic>(&event)) {
        traffic->batch->take([&](LogLevel, std::string_view) { ++records; }, [&](std::string_view, std::uint64_t) { ++records; });
      }
    }
  };
  const auto ask = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const char* target = i % 2 == 0 ? "/servers.txt" : "/%E5%8D%97%E5%8C%BA/%E4%B8%80%E5%8C%BA%E6%9C%8D%E5%8A%A1%E5%99%A8%E5%88%97%E8%A1%A8.txt";
      // Header values longer than a string keeps in place.
      ASSERT_TRUE(client.send(std::string("GET ") + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nReferer: http://launcher.example/servers/list.html\r\n"
                              "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) GameLauncher/3.1.4\r\n\r\n"));
      const auto answer = client.read_response();
      ASSERT_TRUE(answer);
      ASSERT_EQ(answer->status, 200);
      if (i % 100 == 99) tick();
    }
  };
  // The first requests fill the cache and size the buffers.
  ask(300);
  tick();
  const std::size_t before = counted_allocations.load();
  constexpr int kRequests = 2000;
  ask(kRequests);
  tick();
  const std::size_t during = counted_allocations.load() - before;

  serving.request_stop();
  server->stop();
  serving.join();
  EXPECT_EQ(records, 2u * (300 + kRequests));
  if (sink) {
    EXPECT_EQ(sink->records, 300u + kRequests);
  }
  // 20 batches went to the channel: its queue may take a block now and then,
  // but nothing is allocated for each request (it was 8 per request once).
  EXPECT_LE(during, 20u) << during << " allocations for " << kRequests << " requests";
}

}  // namespace
}  // namespace qlws::test
