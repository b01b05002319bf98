// Starting and stopping services: binding with retries, the serving thread's
// events, stopping while idle or busy, restarting on the same port.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/channel.hpp"
#include "main/http/server_handle.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

const BindPause kNoPause = [](int) {};

TEST(BindWithRetry, ReportsAPortHeldByAnotherProgramAfterTwelveAttempts) {
  PortHolder holder;
  std::vector<int> attempts;
  const auto result = bind_with_retry("0.0.0.0:" + std::to_string(holder.port()),
                                      [&](int attempt) { attempts.push_back(attempt); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "端口已被其他程序占用，请在设置中修改监听端口");
  EXPECT_EQ(attempts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(BindWithRetry, PausesGrowBy25MillisecondsFrom40) {
  std::chrono::milliseconds total{0};
  for (int i = 0; i < kBindAttempts; ++i) total += bind_pause_for(i);
  EXPECT_EQ(bind_pause_for(0).count(), 40);
  EXPECT_EQ(bind_pause_for(11).count(), 315);
  EXPECT_EQ(total.count(), 2130);
}

TEST(BindWithRetry, OtherFailuresNameTheAddress) {
  const auto result = bind_with_retry("0.0.0.0:99999", kNoPause);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "监听 0.0.0.0:99999 失败：地址格式不正确");
}

TEST(BindWithRetry, SucceedsOnAFreePort) {
  auto result = bind_with_retry("0.0.0.0:0", [](int) { FAIL() << "no retry expected"; });
  ASSERT_TRUE(result) << result.error();
  EXPECT_NE((*result)->port(), 0);
}

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() { write_file(root_ / "servers.txt", "list"); }

  ServerHandle start(std::uint16_t port = 0) {
    auto handle = start_serving(ServiceId::list(), root_.path(), port, channel_.sender());
    EXPECT_TRUE(handle) << (handle ? "" : handle.error());
    return handle ? std::move(*handle) : ServerHandle{};
  }

  TempDir root_;
  Channel<ServiceEvent> channel_;
};

// What a batch hands on when it is taken: "line:" + level + text, "visit:" +
// path, or "visit:" + path + "×" + count for a visit counted more than once.
std::vector<std::string> take_all(TrafficBatch& batch) {
  std::vector<std::string> records;
  batch.take([&](LogLevel level, std::string_view text) {
               records.push_back("line:" + std::to_string(static_cast<int>(level)) + ":" + std::string(text));
             },
             [&](std::string_view path, std::uint64_t count) {
               records.push_back("visit:" + std::string(path) + (count == 1 ? "" : "×" + std::to_string(count)));
             });
  return records;
}

TEST(TrafficBatchTest, HandsOnRecordsInOrderAndAsksForAnEventOnlyWhenItStopsBeingEmpty) {
  using Added = TrafficBatch::Added;
  TrafficBatch batch(ServiceId::list());
  EXPECT_EQ(batch.add(LogLevel::Info, "a 200", std::string_view("a.txt")), Added::first);
  EXPECT_EQ(batch.add(LogLevel::Warning, "b 404", std::nullopt), Added::waiting);
  EXPECT_EQ(batch.add(std::nullopt, "", std::string_view("c.txt")), Added::waiting);
  EXPECT_EQ(batch.waiting(), 4u);
  EXPECT_EQ(take_all(batch),
            (std::vector<std::string>{"line:0:a 200", "visit:a.txt", "line:3:b 404", "visit:c.txt"}));
  EXPECT_EQ(batch.waiting(), 0u);
  EXPECT_TRUE(take_all(batch).empty());
  // Empty again: the next record needs a new event.
  EXPECT_EQ(batch.add(std::nullopt, "", std::nullopt), Added::waiting);
  EXPECT_EQ(batch.add(LogLevel::Info, "d 200", std::nullopt), Added::first);
  EXPECT_EQ(take_all(batch), (std::vector<std::string>{"line:0:d 200"}));
}

// The add that reaches kWakeRecords asks for the UI thread once, also when
// its two records step over the mark; a batch taken and filled again asks again.
TEST(TrafficBatchTest, AsksToWakeTheUiThreadOnceWhenItFillsUp) {
  using Added = TrafficBatch::Added;
  TrafficBatch batch(ServiceId::list());
  for (int round = 0; round < 2; ++round) {
    // One record, then pairs: the last pair steps from one below the mark to one above it.
    const std::size_t pairs = TrafficBatch::kWakeRecords / 2;
    std::vector<Added> outcomes;
    EXPECT_EQ(batch.add(LogLevel::Info, "x", std::nullopt), Added::first);
    for (std::size_t i = 0; i < pairs; ++i) {
      outcomes.push_back(batch.add(LogLevel::Info, "y", std::string_view("y.txt")));
    }
    for (std::size_t i = 0; i < pairs; ++i) {
      EXPECT_EQ(outcomes[i], i + 1 == pairs ? Added::full : Added::waiting) << "pair " << i;
    }
    EXPECT_EQ(batch.add(LogLevel::Info, "z", std::nullopt), Added::waiting);
    EXPECT_EQ(take_all(batch).size(), TrafficBatch::kWakeRecords + 2);
  }
}

// A UI thread held up (stdout not draining) must not let the waiting traffic
// grow without bound: past the ceiling lines are left out and counted, and
// visits are tallied, never left out.
TEST(TrafficBatchTest, PastItsCeilingLeavesLinesOutButCountsEveryVisit) {
  TrafficBatch batch(ServiceId::list());
  const std::string line(1000, 'x');
  const std::size_t requests = 3 * TrafficBatch::kMaxWaitingBytes / line.size();
  for (std::size_t i = 0; i < requests; ++i) {
    batch.add(LogLevel::Info, line, std::string_view(i % 3 == 0 ? "a.txt" : "b.txt"));
    ASSERT_LE(batch.waiting_bytes(), TrafficBatch::kMaxWaitingBytes) << "request " << i;
  }
  std::size_t lines = 0;
  std::vector<std::string> notes;
  std::map<std::string, std::uint64_t> visits;
  bool tallies_began = false;
  batch.take(
      [&](LogLevel level, std::string_view text) {
        EXPECT_FALSE(tallies_began) << "a line after the tallied visits";
        EXPECT_TRUE(notes.empty()) << "a line after the note";
        EXPECT_EQ(level, LogLevel::Info);
        if (text == line) {
          ++lines;
        } else {
          notes.emplace_back(text);
        }
      },
      [&](std::string_view path, std::uint64_t count) {
        if (!notes.empty()) tallies_began = true;
        visits[std::string(path)] += count;
      });
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_GT(lines, 0u);
  EXPECT_LT(lines, requests);
  EXPECT_EQ(notes[0], "……日志过多，此处略去 " + std::to_string(requests - lines) + " 行……");
  EXPECT_TRUE(tallies_began);
  EXPECT_EQ(visits["a.txt"], (requests + 2) / 3);
  EXPECT_EQ(visits["a.txt"] + visits["b.txt"], requests);
  // Taken, it lists again from the start.
  EXPECT_EQ(batch.waiting_bytes(), 0u);
  EXPECT_EQ(batch.add(LogLevel::Info, "next", std::nullopt), TrafficBatch::Added::first);
  EXPECT_EQ(take_all(batch), (std::vector<std::string>{"line:0:next"}));
}

// Many sites flooded at once: all batches together stay under a ceiling too.
TEST(TrafficBatchTest, AllBatchesTogetherHaveACeiling) {
  const std::size_t before = TrafficBatch::waiting_bytes_all();
  const std::string line(1000, 'x');
  {
    std::vector<std::unique_ptr<TrafficBatch>> batches;
    for (int b = 0; b < 12; ++b) {
      batches.push_back(std::make_unique<TrafficBatch>(ServiceId::site_named("s" + std::to_string(b))));
      for (std::size_t i = 0; i < TrafficBatch::kMaxWaitingBytes / line.size(); ++i) {
        batches.back()->add(LogLevel::Info, line, std::string_view("index.html"));
      }
      ASSERT_LE(TrafficBatch::waiting_bytes_all(), std::max(before, TrafficBatch::kMaxWaitingBytesAll));
    }
    EXPECT_GT(batches.front()->waiting(), 0u);
    EXPECT_EQ(batches.back()->waiting(), 0u);
    const auto records = take_all(*batches.back());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "line:0:……日志过多，此处略去 " + std::to_string(TrafficBatch::kMaxWaitingBytes / line.size()) +
                              " 行……");
    EXPECT_EQ(records[1], "visit:index.html×" + std::to_string(TrafficBatch::kMaxWaitingBytes / line.size()));
    take_all(*batches.front());
  }
  // Taken or dropped, a batch's bytes no longer count.
  EXPECT_EQ(TrafficBatch::waiting_bytes_all(), before);
}

TEST_F(ServiceTest, RequestsReachTheChannelAsOneTrafficEventBetweenStartedAndStopped) {
  ServerHandle handle = start();
  ASSERT_TRUE(handle.running());
  HttpClient client(handle.port);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.send("GET /servers.txt HTTP/1.1\r\n\r\n"));
    const auto answer = client.read_response();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "list");
  }
  ASSERT_TRUE(client.send("GET /missing.txt HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(client.read_response());
  // Answered means recorded: the batch's event is already in the channel.
  auto events = channel_.drain();
  ASSERT_EQ(events.size(), 2u);
  const auto* started = std::get_if<ServiceStarted>(&events[0]);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->service, ServiceId::list());
  EXPECT_EQ(started->port, handle.port);
  EXPECT_EQ(started->serial, handle.serial);
  const auto* traffic = std::get_if<ServiceTraffic>(&events[1]);
  ASSERT_TRUE(traffic);
  EXPECT_EQ(traffic->batch->service(), ServiceId::list());
  const auto records = take_all(*traffic->batch);
  ASSERT_EQ(records.size(), 7u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(records[2 * i].starts_with("line:0:[列表] 127.0.0.1:")) << records[2 * i];
    EXPECT_TRUE(records[2 * i].ends_with(" 请求 servers.txt（/servers.txt），返回 200")) << records[2 * i];
    EXPECT_EQ(records[2 * i + 1], "visit:servers.txt");
  }
  EXPECT_TRUE(records[6].starts_with("line:3:[列表] 127.0.0.1:")) << records[6];
  EXPECT_TRUE(records[6].ends_with(" 请求 /missing.txt（/missing.txt），返回 404")) << records[6];

  // A request after the batch was taken raises the next event, before Stopped.
  ASSERT_TRUE(client.send("GET /servers.txt HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(client.read_response());
  stop_service(handle);
  events = channel_.drain();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<ServiceTraffic>(events[0]));
  EXPECT_EQ(take_all(*std::get<ServiceTraffic>(events[0]).batch).size(), 2u);
  const auto* stopped = std::get_if<ServiceStopped>(&events[1]);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->service, ServiceId::list());
  EXPECT_EQ(stopped->serial, handle.serial);
}

// A flood of requests that the UI thread has not taken wakes it once, when
// the batch fills, before the answer that filled it goes out.
TEST_F(ServiceTest, AFullTrafficBatchWakesTheUiThread) {
  std::atomic<int> wakes{0};
  auto started = start_serving(ServiceId::list(), root_.path(), 0, channel_.sender(), [&wakes] { ++wakes; });
  ASSERT_TRUE(started) << started.error();
  ServerHandle handle = std::move(*started);
  HttpClient client(handle.port);
  const std::size_t requests = TrafficBatch::kWakeRecords / 2;  // a line and a visit each
  for (std::size_t i = 0; i < requests; ++i) {
    ASSERT_EQ(wakes.load(), 0) << "request " << i;
    ASSERT_TRUE(client.send("GET /servers.txt HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(client.read_response());
  }
  EXPECT_EQ(wakes.load(), 1);
  ASSERT_TRUE(client.send("GET /servers.txt HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(client.read_response());
  EXPECT_EQ(wakes.load(), 1);
  stop_service(handle);
}

TEST_F(ServiceTest, StopReturnsWhileConnectionsAreOpenAndThePortBindsAgainAtOnce) {
  ServerHandle handle = start();
  const std::uint16_t port = handle.port;
  HttpClient idle(port);
  ASSERT_TRUE(idle.send("GET /servers.txt HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(idle.read_response());
  // The server closed this one: its side of the connection lingers in TIME_WAIT.
  EXPECT_EQ(http_get(port, "/servers.txt").status, 200);

  stop_service(handle);
  EXPECT_TRUE(idle.wait_closed());

  auto again = bind_with_retry("0.0.0.0:" + std::to_string(port), [](int) {
    ADD_FAILURE() << "the port was not free right after the stop";
  });
  ASSERT_TRUE(again) << again.error();
  (*again)->stop();

  ServerHandle restarted = start(port);
  EXPECT_EQ(http_get(port, "/servers.txt").body, "list");
}

TEST_F(ServiceTest, DroppingAHandleStopsItsService) {
  std::uint16_t port = 0;
  {
    ServerHandle handle = start();
    port = handle.port;
    ServerHandle moved = std::move(handle);
    EXPECT_FALSE(handle.running());
    EXPECT_TRUE(moved.running());
  }
  const auto events = channel_.drain();
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(std::holds_alternative<ServiceStopped>(events.back()));
  EXPECT_FALSE(HttpClient(port, std::chrono::seconds(2)).connected());
}

TEST_F(ServiceTest, StartFailsWhenThePortIsTaken) {
  PortHolder holder;
  // The default pause: this one test waits the full 2.1 s of retries.
  const auto handle = start_serving(ServiceId::site_named("demo"), root_.path(), holder.port(), channel_.sender());
  ASSERT_FALSE(handle);
  EXPECT_EQ(handle.error(), "端口已被其他程序占用，请在设置中修改监听端口");
  EXPECT_TRUE(channel_.drain().empty());
}

#ifdef __linux__
TEST_F(ServiceTest, TheServingThreadCarriesTheServiceLabel) {
  ServerHandle handle = start();
  // The thread names itself as soon as it runs.
  const auto named = [] {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      if (read_file(task.path() / "comm") == "http-列表\n") return true;
    }
    return false;
  };
  bool found = named();
  for (int i = 0; i < 500 && !found; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    found = named();
  }
  EXPECT_TRUE(found);
}
#endif

}  // namespace
}  // namespace qlws::test
