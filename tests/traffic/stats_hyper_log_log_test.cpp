// The estimate of distinct clients and the hash it is fed: the estimate
// within three standard errors over a range of counts, its registers as
// text and back, and the hash one-to-one where the exact sets rely on it.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "main/traffic/stats/client_counter.hpp"
#include "main/traffic/stats/client_hash.hpp"
#include "main/traffic/stats/hyper_log_log.hpp"
#include "traffic/stats_fixture.hpp"

namespace qlws::test {
namespace {

PeerAddress v6_client(std::uint64_t prefix, std::uint64_t host) {
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(prefix >> (56 - 8 * i));
    bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(host >> (56 - 8 * i));
  }
  return PeerAddress::v6(bytes, 443);
}

TEST(StatsHyperLogLog, EstimateIsWithinThreeStandardErrors) {
  struct Case {
    const char* what;
    std::uint64_t distinct;
    PeerAddress (*address)(std::uint64_t);
  } cases[] = {
      {"IPv4 in order", 1'000, [](std::uint64_t n) { return client(static_cast<std::uint32_t>(n)); }},
      {"IPv4 in order", 10'000, [](std::uint64_t n) { return client(static_cast<std::uint32_t>(n)); }},
      {"IPv4 in order", 100'000, [](std::uint64_t n) { return client(static_cast<std::uint32_t>(n)); }},
      {"IPv4 in order", 1'000'000, [](std::uint64_t n) { return client(static_cast<std::uint32_t>(n)); }},
      {"one IPv6 /64", 100'000, [](std::uint64_t n) { return v6_client(0x20010db800000001ull, n); }},
      {"IPv6 /64s", 100'000, [](std::uint64_t n) { return v6_client(0x20010db800000000ull + (n << 16), 1); }},
  };
  for (const Case& c : cases) {
    HyperLogLog sketch;
    for (std::uint64_t n = 0; n < c.distinct; ++n) sketch.add(client_hash(c.address(n)));
    const double error = std::abs(sketch.estimate() - static_cast<double>(c.distinct)) / static_cast<double>(c.distinct);
    EXPECT_LE(error, 3 * HyperLogLog::kStandardError) << c.what << " " << c.distinct << ": " << sketch.estimate();
  }
}

TEST(StatsHyperLogLog, RepeatsDoNotCount) {
  HyperLogLog once, thrice;
  for (std::uint32_t n = 0; n < 5000; ++n) {
    once.add(client_hash(client(n)));
    for (int i = 0; i < 3; ++i) thrice.add(client_hash(client(n)));
  }
  EXPECT_EQ(once, thrice);
  EXPECT_EQ(HyperLogLog().estimate(), 0.0);
}

TEST(StatsHyperLogLog, RegistersAsTextAndBack) {
  HyperLogLog sketch;
  for (std::uint32_t n = 0; n < 50'000; ++n) sketch.add(client_hash(client(n)));
  sketch.add(0);  // index 0, all other bits zero: the largest rank
  const std::string text = sketch.registers_text();
  ASSERT_EQ(text.size(), HyperLogLog::kRegisters);
  EXPECT_EQ(text[0], '1');  // 53 in the base64 alphabet
  EXPECT_EQ(HyperLogLog::from_registers_text(text), sketch);

  std::string past_largest = text;
  past_largest[5] = '2';  // 54: no register reaches it
  std::string not_alphabet = text;
  not_alphabet[5] = '=';
  for (const std::string& bad : {text.substr(1), text + "A", past_largest, not_alphabet, std::string()}) {
    EXPECT_FALSE(HyperLogLog::from_registers_text(bad)) << bad.size();
  }
}

TEST(StatsClientHash, OneToOneForIpv4AndWithinAnIpv6Prefix) {
  std::unordered_set<std::uint64_t> v4, v6;
  for (std::uint32_t n = 0; n < (1u << 18); ++n) {
    v4.insert(client_hash(client(n)));
    v6.insert(client_hash(v6_client(0x20010db8aaaa0000ull, n)));
  }
  EXPECT_EQ(v4.size(), 1u << 18);
  EXPECT_EQ(v6.size(), 1u << 18);
  // A client is its address, whatever its port; an IPv6 address whose last 8 bytes
  // are those of an IPv4 address (::ffff:10.0.0.5) is another client.
  EXPECT_EQ(client_hash(client(5, 1)), client_hash(client(5, 2)));
  EXPECT_EQ(client_hash(client(5)), client_hash(v6_client(0, 0x0000ffff0a000005ull)));
  EXPECT_NE(client_hash(client(5)), client_hash(v6_client(0x20010db800000000ull, 0x0000ffff0a000005ull)));
}

TEST(StatsClientCounter, ExactUpToTheBoundThenAnEstimate) {
  ClientCounter counter(3);
  for (std::uint64_t c : {11u, 12u, 11u, 13u, 12u}) counter.add(c);
  EXPECT_FALSE(counter.estimated());
  EXPECT_EQ(counter.count(), 3u);
  EXPECT_EQ(counter.exact_sorted(), (std::vector<std::uint64_t>{11, 12, 13}));
  counter.add(13);
  EXPECT_FALSE(counter.estimated());
  counter.add(14);
  EXPECT_TRUE(counter.estimated());
  EXPECT_TRUE(counter.exact_sorted().empty());
  // Four clients were seen for certain, whatever the estimate says.
  EXPECT_GE(counter.count(), 4u);
  counter.clear();
  EXPECT_FALSE(counter.estimated());
  EXPECT_EQ(counter.count(), 0u);

  const std::vector<std::uint64_t> too_many = {1, 2, 3, 4};
  EXPECT_FALSE(counter.restore_exact(too_many));
  const std::vector<std::uint64_t> three = {1, 2, 3};
  EXPECT_TRUE(counter.restore_exact(three));
  EXPECT_EQ(counter.count(), 3u);
}

}  // namespace
}  // namespace qlws::test
