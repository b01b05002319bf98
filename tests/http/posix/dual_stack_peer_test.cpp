// An IPv4 client of an IPv6 socket comes as ::ffff:a.b.c.d; the records and
// the log lines know it as the IPv4 client it is. Linux lets an IPv6
// socket bind the mapped loopback address, which keeps the test on loopback.
#include <gtest/gtest.h>

#include "http/recording_sink.hpp"
#include "http/serving_fixture.hpp"

namespace qlws::test {
namespace {

TEST(DualStackPeer, AMappedIpv4ClientIsRecordedAndLoggedAsIpv4) {
  TempDir root;
  write_file(root / "a.txt", "alpha");
  Channel<ServiceEvent> channel;
  const auto sink = std::make_shared<RecordingSink>();
  {
    if (!HttpServer::create("[::ffff:127.0.0.1]:0")) GTEST_SKIP() << "no IPv6 socket for IPv4 here";
    ServingThread serving(root.path(), channel, {}, sink, "[::ffff:127.0.0.1]:0");
    ASSERT_TRUE(serving.started());
    HttpClient client(serving.port());
    ASSERT_TRUE(client.send(get_request("/a.txt")));
    const auto answer = client.read_response();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "alpha");
  }
  const auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  const PeerAddress& peer = records[0].client;
  EXPECT_TRUE(peer.is_v4());
  EXPECT_EQ(peer, PeerAddress::v4({127, 0, 0, 1}, peer.port));
  std::vector<std::string> lines;
  for (auto& event : channel.drain()) {
    if (auto* traffic = std::get_if<ServiceTraffic>(&event)) {
      traffic->batch->take([&](LogLevel, std::string_view text) { lines.emplace_back(text); },
                           [](std::string_view, std::uint64_t) {});
    }
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[列表] 127.0.0.1:" + std::to_string(peer.port) + " 请求 a.txt（/a.txt），返回 200");
}

}  // namespace
}  // namespace qlws::test
