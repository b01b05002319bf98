// The addresses of the cloud service's actions and of published lists.
#include <gtest/gtest.h>

#include "cloud/client/cloud_urls.hpp"

namespace qlws {
namespace {

// Trailing slashes are cut from the base first, and the action then follows with "?" or, if the
// base already has a query, with "&". Only list_mine gets a limit, and the id is added for
// list_get but not for list_delete, even when one is passed. The largest 64-bit id must be printed
// in full, without a sign.
TEST(ActionUrl, FollowsTheBaseAndTheAction) {
  struct Case {
    const char* base;
    const char* action;
    std::uint64_t id;
    const char* url;
  } cases[] = {
      {"https://h.test/api/api.php", "list_login", 0, "https://h.test/api/api.php?action=list_login"},
      {"https://h.test/api/api.php///", "list_mine", 0, "https://h.test/api/api.php?action=list_mine&limit=100"},
      {"https://h.test/api/api.php?v=2", "list_create", 0, "https://h.test/api/api.php?v=2&action=list_create"},
      {"https://h.test/api/api.php?v=2/", "list_mine", 0, "https://h.test/api/api.php?v=2&action=list_mine&limit=100"},
      {"https://h.test/api/api.php", "list_get", 42, "https://h.test/api/api.php?action=list_get&id=42"},
      {"https://h.test/api/api.php", "list_get", 18446744073709551615ull,
       "https://h.test/api/api.php?action=list_get&id=18446744073709551615"},
      {"https://h.test/api/api.php", "list_delete", 42, "https://h.test/api/api.php?action=list_delete"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(action_url(c.base, c.action, c.id), c.url) << c.base << " " << c.action;
  }
}

// However many slashes end the base, one remains before the suffix, and .txt is appended.
TEST(CloudListUrl, JoinsWithOneSlash) {
  EXPECT_EQ(cloud_list_url("https://h.test/files", "ab12"), "https://h.test/files/ab12.txt");
  EXPECT_EQ(cloud_list_url("https://h.test/files/", "ab12"), "https://h.test/files/ab12.txt");
  EXPECT_EQ(cloud_list_url("https://h.test/files///", "ab12"), "https://h.test/files/ab12.txt");
}

}  // namespace
}  // namespace qlws
