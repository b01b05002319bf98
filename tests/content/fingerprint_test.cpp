// SipHash-1-3 and the content fingerprint built on it.
//
// The expected values were computed once while writing these tests, outside
// this program: a small Python implementation of SipHash-1-3, itself checked
// against CPython's built-in hash of bytes (which is SipHash-1-3 with a zero
// key when run with PYTHONHASHSEED=0) for inputs of 1 to 39 bytes. The keyed
// values come from the Python implementation alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cloud/content/fingerprint.hpp"

namespace qlws {
namespace {

TEST(SipHash13, MatchesIndependentValuesForEveryTailLength) {
  std::string data;
  for (int i = 0; i < 16; ++i) data.push_back(static_cast<char>(i));
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  struct Case {
    std::size_t length;
    std::uint64_t zero_key, keyed;
  } cases[] = {
      {0, 0xd1fba762150c532cULL, 0xabac0158050fc4dcULL},  {1, 0x68a914128e01e473ULL, 0xc9f49bf37d57ca93ULL},
      {7, 0x2f098ab0c751325aULL, 0xd3927d989bb11140ULL},  {8, 0xead411e67ebe2eeaULL, 0x369095118d299a8eULL},
      {9, 0x75927f9d95124362ULL, 0x25a48eb36c063de4ULL},  {15, 0xf30eb725bb91c9eaULL, 0xd320d86d2a519956ULL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(siphash13(0, 0, data.substr(0, c.length)), c.zero_key) << c.length;
    EXPECT_EQ(siphash13(k0, k1, data.substr(0, c.length)), c.keyed) << c.length;
  }
}

TEST(ContentFingerprint, IsSixteenHexDigitsOfTheTextStream) {
  struct Case {
    std::string text, fingerprint;
  } cases[] = {
      {"abc", "088a1d759bdde8f5"},  // stream 61 62 63 FF 03 00 00 00 00 00 00 00
      {"", "8c2c67c27dc55de3"},
      {"中文列表", "87aa0b61a291efb4"},
      {"\uFEFF[server]\nname=一区\n", "bc7ceefb4d6b5543"},
      {"[server]\nname=一区\n", "70ac50a00287e9da"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_fingerprint(c.text), c.fingerprint) << c.text;
}

}  // namespace
}  // namespace qlws
