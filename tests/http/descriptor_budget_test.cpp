// The process's descriptors as one budget for all its HTTP services: a
// reserve for the rest of the process, a part only the list service may
// use, and a file sent from disk counted as a second descriptor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/channel.hpp"
#include "main/http/descriptor_budget.hpp"
#include "main/http/serve_loop.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

TEST(DescriptorBudget, SetsAsideAReserveAndEachServersOwn) {
  const struct {
    std::uint64_t limit;
    int servers;
    std::uint64_t room, list_only;
  } cases[] = {
      {600, 3, 600 - 128 - 3 * 8, (600 - 128 - 3 * 8) / 4},
      {1'048'576, 20, 1'048'576 - 128 - 20 * 8, (1'048'576 - 128 - 20 * 8) / 4},
      {100, 1, 100 - 25 - 8, (100 - 25 - 8) / 4},  // a quarter of a small limit stays
      {20, 3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    DescriptorBudget budget(c.limit);
    for (int i = 0; i < c.servers; ++i) budget.add_server();
    EXPECT_EQ(budget.figures().room, c.room);
    EXPECT_EQ(budget.figures().list_only, c.list_only);
    budget.remove_server();
    EXPECT_GE(budget.figures().room, c.room);
  }
}

// Limit 600 with three servers: room 448, of which 112 the list service's own.
TEST(DescriptorBudget, SitesNeverTakeTheListServicesPart) {
  const struct {
    std::uint64_t list_used, sites_used;
    ServiceKind kind;
    std::uint64_t units;
    bool room;
  } cases[] = {
      {0, 335, ServiceKind::Site, 1, true},
      {0, 335, ServiceKind::Site, 2, false},  // a connection and its file
      {0, 336, ServiceKind::Site, 1, false},
      {0, 336, ServiceKind::List, 112, true},
      {0, 336, ServiceKind::List, 113, false},
      {300, 0, ServiceKind::Site, 148, true},  // the list service may use more than its part
      {300, 0, ServiceKind::Site, 149, false},
      {448, 0, ServiceKind::List, 1, false},
      {0, 0, ServiceKind::List, 448, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.list_used) + "/" + std::to_string(c.sites_used) + " + " + std::to_string(c.units));
    DescriptorBudget budget(600);
    for (int i = 0; i < 3; ++i) budget.add_server();
    budget.take(ServiceKind::List, c.list_used);
    budget.take(ServiceKind::Site, c.sites_used);
    EXPECT_EQ(budget.has_room(c.kind, c.units), c.room);
    EXPECT_EQ(budget.try_take(c.kind, c.units), c.room);
    const auto f = budget.figures();
    EXPECT_EQ(f.list_used + f.sites_used, c.list_used + c.sites_used + (c.room ? c.units : 0));
  }
}

TEST(DescriptorBudget, AHoldGivesItsUnitsBackOnce) {
  DescriptorBudget budget(600);
  {
    DescriptorHold hold = DescriptorHold::take(budget, ServiceKind::Site, 2);
    EXPECT_EQ(budget.figures().sites_used, 2u);
    DescriptorHold moved = std::move(hold);
    EXPECT_FALSE(hold);
    EXPECT_TRUE(moved);
    hold = DescriptorHold::try_take(budget, ServiceKind::List);
    EXPECT_EQ(budget.figures().list_used, 1u);
    moved.release();
    moved.release();
    EXPECT_EQ(budget.figures().sites_used, 0u);
  }
  EXPECT_EQ(budget.figures().list_used, 0u);
  EXPECT_FALSE(DescriptorHold::try_take(budget, ServiceKind::Site, 1'000));
  EXPECT_EQ(budget.figures().sites_used, 0u);
}

// A list service and a site on one small budget, serving as the program does.
class BudgetServing : public ::testing::Test {
 protected:
  struct Running {
    std::shared_ptr<HttpServer> server;
    std::jthread thread;
  };

  void SetUp() override {
    write_file(root_ / "a.txt", "alpha");
    // Sent from disk; more than the socket buffers of a client that stops reading hold.
    std::string big(16 * 1024 * 1024, 'b');
    write_file(root_ / "big.bin", big);
    for (const ServiceKind kind : {ServiceKind::List, ServiceKind::Site}) {
      ServerOptions options;
      options.kind = kind;
      options.budget = &budget_;
      auto created = HttpServer::create("127.0.0.1:0", options);
      ASSERT_TRUE(created) << created.error().text;
      Running& running = kind == ServiceKind::List ? list_ : site_;
      running.server = *created;
      ServiceId service = kind == ServiceKind::List ? ServiceId::list() : ServiceId::site_named("demo");
      running.thread = std::jthread([context = ServingContext{std::move(service), root_.path(), running.server->port(), 1,
                                                              running.server, channel_.sender()}](std::stop_token stop) mutable {
        serve_loop(std::move(context), stop);
      });
    }
  }

  void TearDown() override {
    for (Running* running : {&list_, &site_}) {
      if (!running->server) continue;
      running->thread.request_stop();
      running->server->stop();
      running->thread.join();
    }
  }

  // Waits until the sites hold `units` of the budget.
  bool sites_hold(std::uint64_t units) const {
    for (int i = 0; i < 500; ++i) {
      if (budget_.figures().sites_used == units) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Limit 29, two servers: 7 kept in reserve, 16 the servers' own, room 6;
  // the list service's own part is 1, the sites may take 5.
  DescriptorBudget budget_{29};
  TempDir root_;
  Channel<ServiceEvent> channel_;
  Running list_, site_;
};

TEST_F(BudgetServing, AFileBeingSentCountsTwiceAndTheListServiceKeepsItsPart) {
  ASSERT_EQ(budget_.figures().room, 6u);
  ASSERT_EQ(budget_.figures().list_only, 1u);
  const std::uint16_t site = site_.server->port();
  // Two clients ask for the large file and do not read: two descriptors each.
  std::vector<std::unique_ptr<HttpClient>> stalled;
  for (int i = 0; i < 2; ++i) {
    stalled.push_back(std::make_unique<HttpClient>(site, 10s, 4096));
    ASSERT_TRUE(stalled.back()->send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
  }
  ASSERT_TRUE(sites_hold(4)) << budget_.figures().sites_used;

  // A third connection fits, its file does not: the answer says so.
  HttpClient third(site, 10s);
  ASSERT_TRUE(third.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto busy = third.read_response();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->body, "服务器繁忙，请稍后再试");
  EXPECT_EQ(busy->header("Retry-After"), "10");
  // A file kept in memory needs no second descriptor.
  ASSERT_TRUE(third.send("GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto small = third.read_response();
  ASSERT_TRUE(small);
  EXPECT_EQ(small->body, "alpha");
  EXPECT_EQ(budget_.figures().sites_used, 5u);

  // The sites have all they may take; the list service still answers.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(http_get(list_.server->port(), "/a.txt").body, "alpha") << i;

  // A stalled client goes: its two descriptors come back, and the file goes out again.
  stalled.front()->close();
  ASSERT_TRUE(sites_hold(3)) << budget_.figures().sites_used;
  ASSERT_TRUE(third.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto sent = third.read_response();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200);
  EXPECT_EQ(sent->body.size(), 16u * 1024 * 1024);
}

}  // namespace
}  // namespace qlws::test
