// Both ways a file body leaves on Windows, whichever this system would pick:
// TransmitFile (server editions) and copying through the connection's buffer
// (client editions, where the system runs two TransmitFile operations at once
// and queues the rest).
#include <gtest/gtest.h>

#include "http/serving_fixture.hpp"

namespace qlws::test {
namespace {

// Runs the same tests against a live server once for each way of sending a file body. The
// parameter reaches the server through options(), which the base SetUp calls while creating it, so
// the chosen way is in force before the first request. The files are megabytes long so that a
// transfer is still under way when a client stops reading or the server stops.
class FileBodiesTest : public ServingTest, public ::testing::WithParamInterface<FileBodies> {
 protected:
  ServerOptions options() const override {
    ServerOptions chosen;
    chosen.file_bodies = GetParam();
    return chosen;
  }

  static std::string patterned(std::size_t size) {
    std::string content(size, '\0');
    // Neighbouring bytes differ (0, 247, then 494 cut to 238), so a body shifted by one byte
    // compares unequal. The byte comes from bits 5 to 12 of the product, which wrap-around in a
    // 32-bit size_t leaves unchanged.
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7919) >> 5);
    return content;
  }
};

TEST_P(FileBodiesTest, ALargeFileArrivesWhole) {
  const std::string content = patterned(12 * 1024 * 1024 + 321);
  write_file(temp_ / "big.bin", content);
  const auto answer = http_get(port_, "/big.bin");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Length"), std::to_string(content.size()));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies, megabytes each, on
  // failure.
  EXPECT_TRUE(answer.body == content);
}

TEST_P(FileBodiesTest, ClientsThatStopReadingDelayNoOtherFile) {
  const std::string content = patterned(3 * 1024 * 1024);
  write_file(temp_ / "big.bin", std::string(32 * 1024 * 1024, 'b'));
  write_file(temp_ / "other.bin", content);
  std::vector<std::unique_ptr<HttpClient>> stalled;
  // Three stalled clients are one more than the two TransmitFile operations a client edition runs
  // at once.
  for (int i = 0; i < 3; ++i) {
    stalled.push_back(std::make_unique<HttpClient>(port_));
    ASSERT_TRUE(stalled.back()->send(get_request("/big.bin")));
    ASSERT_TRUE(stalled.back()->read_bytes(100));  // then reads nothing more
  }
  EXPECT_TRUE(http_get(port_, "/other.bin").body == content);
  EXPECT_EQ(http_get(port_, "/a.txt").body, "alpha");
}

TEST_P(FileBodiesTest, StopEndsATransferUnderWay) {
  write_file(temp_ / "big.bin", std::string(32 * 1024 * 1024, 'b'));
  HttpClient busy(port_);
  ASSERT_TRUE(busy.send(get_request("/big.bin")));
  ASSERT_TRUE(busy.read_bytes(100));
  stop();
  EXPECT_LT(busy.read_until_closed(), 32u * 1024 * 1024);
  // Binding the same port again succeeds only if stop() has released it.
  auto again = HttpServer::create("127.0.0.1:" + std::to_string(port_));
  EXPECT_TRUE(again) << (again ? "" : again.error().text);
}

INSTANTIATE_TEST_SUITE_P(Ways, FileBodiesTest,
                         ::testing::Values(FileBodies::transmitted, FileBodies::copied),
                         [](const auto& info) {
                           return info.param == FileBodies::transmitted ? "Transmitted" : "Copied";
                         });

}  // namespace
}  // namespace qlws::test
