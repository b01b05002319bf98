// The run's cloud records: read from memory, written through to config.json
// whole, a failed write carried by the next, and the cache kept to its
// session.
#include <gtest/gtest.h>

#include "cloud/sync/cloud_record_store.hpp"
#include "support/save_blocker.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

class CloudRecords_ : public ::testing::Test {
 protected:
  CloudRecords_() {
    EXPECT_TRUE(save_config(AppConfig{}, dir_.path()));
    write_file(dir_ / "a.txt", "a");
  }
  AppConfig file() const { return load_config(dir_.path()); }
  std::filesystem::path local(const char* name) const { return dir_ / name; }

  TempDir dir_;
  CloudRecordStore store_{dir_.path(), {}, "token"};
};

TEST_F(CloudRecords_, ReadsComeFromMemoryAndChangesGoToTheFile) {
  store_.put_entry("a.txt", {1, "s1", "h", 1}, local("a.txt"));
  store_.put_entry("gone.txt", {2, "s2", "h", 1}, local("gone.txt"));  // no such file: not recorded
  EXPECT_EQ(file().cloud_map, (CloudMap{{"a.txt", {1, "s1", "h", 1}}}));

  // Whatever else writes the file, the store's records stand.
  ASSERT_TRUE(update_config_file(dir_.path(), [](AppConfig& c) { c.cloud_map.clear(); }));
  EXPECT_EQ(store_.records().map.size(), 1u);
  ASSERT_TRUE(store_.move_entry("a.txt", "b.txt"));
  EXPECT_EQ(file().cloud_map, (CloudMap{{"b.txt", {1, "s1", "h", 1}}}));
}

TEST_F(CloudRecords_, AWriteThatFailedIsCarriedByTheNextOne) {
  {
    SaveBlocker blocker(dir_.path());
    if (!blocker.failure().empty()) GTEST_SKIP() << blocker.failure();
    store_.put_entry("a.txt", {1, "s1", "h", 1}, local("a.txt"));
    EXPECT_FALSE(store_.move_entry("a.txt", "b.txt"));
  }
  EXPECT_TRUE(file().cloud_map.empty());
  EXPECT_EQ(store_.entry("b.txt"), (CloudEntry{1, "s1", "h", 1}));
  store_.replace_cache("token", {{9, "云端", "s9", 1, 0, 0, 0}});
  const AppConfig now = file();
  EXPECT_EQ(now.cloud_map, (CloudMap{{"b.txt", {1, "s1", "h", 1}}}));
  EXPECT_EQ(now.remote_cache.size(), 1u);
}

TEST_F(CloudRecords_, OnlyTheSessionOfNowWritesTheCache) {
  const std::vector<RemoteListItem> lists = {{9, "云端", "s9", 1, 0, 0, 0}};
  store_.replace_cache("old token", lists);
  store_.replace_cache("", lists);
  EXPECT_TRUE(store_.records().cache.empty());
  store_.replace_cache("token", lists);
  EXPECT_EQ(store_.records().cache, lists);
  store_.set_session_token({});  // logged out
  ASSERT_TRUE(store_.clear_cache());
  store_.replace_cache("token", lists);  // a worker of the ended session
  EXPECT_TRUE(store_.records().cache.empty());
  EXPECT_TRUE(file().remote_cache.empty());
}

}  // namespace
}  // namespace qlws::test
