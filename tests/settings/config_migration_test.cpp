// The one-time merge of cloud_map.json and cloud_remote_cache.json into
// config.json.
#ifndef _WIN32
#include <unistd.h>
#endif

#include "settings/config_fixture.hpp"

namespace qlws::test {
namespace {

// The legacy files wrap their records in "entries" and "items", and load_config moves them into
// config.json in a fixed order: it fills the empty members in memory, saves, and removes the old
// files only once the save has succeeded. The tests follow that path by checking both the returned
// AppConfig and the names left in the directory. A merge that finds nothing usable, or has no
// empty member to fill, leaves the directory alone. The second entry below omits its hash and time
// to exercise the defaults.
constexpr std::string_view kLegacyMap = R"({"entries": {
  "a.txt": {"id": 1, "access_suffix": "s1", "content_hash": "h1", "synced_at": 10},
  "sub/b.txt": {"id": 2, "access_suffix": "s2"}}})";
constexpr std::string_view kLegacyCache = R"({"items": [
  {"id": 1, "name": "a.txt", "access_suffix": "s1", "file_size": 9},
  {"id": 5, "name": "c.txt", "access_suffix": "s5"}]})";

// This must stay in step with kLegacyMap; the "" and 0 of sub/b.txt stand for the members its text
// omits.
CloudMap legacy_map() {
  return {{"a.txt", {1, "s1", "h1", 10}}, {"sub/b.txt", {2, "s2", "", 0}}};
}

// The numbers after the suffix are file_size, visit_count, updated_at and expire_at, so only the 9
// comes from kLegacyCache and the rest are defaults.
std::vector<RemoteListItem> legacy_items() {
  return {{1, "a.txt", "s1", 9, 0, 0, 0}, {5, "c.txt", "s5", 0, 0, 0, 0}};
}

class ConfigMigration : public ConfigDirTest {};

TEST_F(ConfigMigration, BothLegacyFilesAreMergedSavedAndRemoved) {
  put("config.json", R"({"port": 9600})");
  put("cloud_map.json", kLegacyMap);
  put("cloud_remote_cache.json", kLegacyCache);
  AppConfig expected;
  expected.port = 9600;
  expected.cloud_map = legacy_map();
  expected.remote_cache = legacy_items();

  // The expected port of 9600 shows that the merge adds to the settings already in the file
  // instead of starting from defaults.
  EXPECT_EQ(load_config(dir()), expected);
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
  const std::string saved = text_of("config.json");
  // The next load finds nothing to merge and writes nothing.
  EXPECT_EQ(load_config(dir()), expected);
  // Comparing the text, and not just the loaded values, shows that the file was not altered by the
  // second load.
  EXPECT_EQ(text_of("config.json"), saved);
}

TEST_F(ConfigMigration, WorksWithoutConfigJson) {
  put("cloud_map.json", kLegacyMap);
  AppConfig expected;
  expected.cloud_map = legacy_map();
  EXPECT_EQ(load_config(dir()), expected);
  // Here a load does create config.json, because there was something to merge.
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

// With a cloud map of its own, config.json takes only the cache; the legacy
// map beside it is removed without being read.
TEST_F(ConfigMigration, OnlyTheCacheIsTakenWhenTheMapIsNotEmpty) {
  put("config.json", R"({"cloud_map": {"own.txt": {"id": 7, "access_suffix": "o"}}})");
  put("cloud_map.json", kLegacyMap);
  put("cloud_remote_cache.json", kLegacyCache);
  AppConfig expected;
  expected.cloud_map["own.txt"] = {7, "o", "", 0};
  expected.remote_cache = legacy_items();
  // Each member is decided on its own: cloud_map holds own.txt and stays as it is, without a.txt
  // mixed in, while the empty remote_cache takes both legacy items.
  EXPECT_EQ(load_config(dir()), expected);
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigMigration, NothingHappensWhenBothMembersAreAlreadyFilled) {
  // This layout differs from what a save writes, so the text comparison below would reveal even a
  // rewrite with equal values.
  const std::string own = R"({"cloud_map": {"own.txt": {"id": 7, "access_suffix": "o"}},
    "remote_cache": [{"id": 7, "name": "own.txt", "access_suffix": "o"}]})";
  put("config.json", own);
  put("cloud_map.json", kLegacyMap);
  put("cloud_remote_cache.json", kLegacyCache);
  const AppConfig c = load_config(dir());
  EXPECT_EQ(c.cloud_map.size(), 1u);
  EXPECT_EQ(text_of("config.json"), own);
  EXPECT_EQ(names(),
            (std::vector<std::string>{"cloud_map.json", "cloud_remote_cache.json", "config.json"}));
}

// An invalid legacy file counts as absent: the other one is still merged, and
// then both are removed.
TEST_F(ConfigMigration, InvalidLegacyFileCountsAsAbsent) {
  // The repeated "id" is inside one record, which makes the whole legacy file invalid, so not even
  // a part of a.txt may reach the result.
  put("cloud_map.json", R"({"entries": {"a.txt": {"id": 1, "access_suffix": "s", "id": 2}}})");
  put("cloud_remote_cache.json", kLegacyCache);
  AppConfig expected;
  expected.remote_cache = legacy_items();
  EXPECT_EQ(load_config(dir()), expected);
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigMigration, TwoInvalidLegacyFilesChangeNothing) {
  // Both texts are well-formed JSON and fail on content alone: an array where the entries need an
  // object, and a negative id.
  put("cloud_map.json", R"({"entries": []})");
  put("cloud_remote_cache.json", R"({"items": [{"id": -1, "name": "n", "access_suffix": "s"}]})");
  EXPECT_EQ(load_config(dir()), AppConfig{});
  // With nothing merged there is no save, so config.json is not created and the old files are not
  // removed.
  EXPECT_EQ(names(), (std::vector<std::string>{"cloud_map.json", "cloud_remote_cache.json"}));
}

TEST_F(ConfigMigration, LegacyFilesWithAByteOrderMarkCountAsAbsent) {
  // The rest of each file is the valid text used above, so the byte order mark alone causes the
  // rejection.
  put("cloud_map.json", "\xEF\xBB\xBF" + std::string(kLegacyMap));
  put("cloud_remote_cache.json", "\xEF\xBB\xBF" + std::string(kLegacyCache));
  EXPECT_EQ(load_config(dir()), AppConfig{});
  EXPECT_EQ(names(), (std::vector<std::string>{"cloud_map.json", "cloud_remote_cache.json"}));
}

TEST_F(ConfigMigration, RepeatedLegacyEntryKeepsTheLaterValue) {
  // Here the map key is repeated, not a member of a record, so the file stays valid and the entry
  // with id 2 wins.
  put("cloud_map.json", R"({"entries": {"a.txt": {"id": 1, "access_suffix": "x"},
                                        "a.txt": {"id": 2, "access_suffix": "y"}}})");
  const AppConfig c = load_config(dir());
  ASSERT_EQ(c.cloud_map.size(), 1u);
  EXPECT_EQ(c.cloud_map.at("a.txt").id, 2u);
}

// A failed save keeps both legacy files, so that the next load merges again.
// config.json here is a directory that cannot be moved aside (its place is
// taken by another directory), which stops the save even for root.
TEST_F(ConfigMigration, FailedSaveKeepsTheLegacyFiles) {
  put("config.json/inside.txt", "x");
  // The directory needs a file inside, since POSIX lets a rename replace an empty directory.
  put("config.json.invalid/inside.txt", "y");
  put("cloud_map.json", kLegacyMap);
  put("cloud_remote_cache.json", kLegacyCache);
  const AppConfig c = load_config(dir());
  // The merged values are returned although they could not be saved, so the caller can work with
  // them in this run.
  EXPECT_EQ(c.cloud_map, legacy_map());
  EXPECT_EQ(c.remote_cache, legacy_items());
  EXPECT_TRUE(has("cloud_map.json"));
  EXPECT_TRUE(has("cloud_remote_cache.json"));
}

#ifndef _WIN32
TEST_F(ConfigMigration, ReadOnlyDirectoryKeepsTheLegacyFiles) {
  put("config.json", R"({"port": 9600})");
  put("cloud_map.json", kLegacyMap);
  // Read and execute still let the load list the directory and open files, but creating, renaming
  // or deleting an entry in it fails.
  std::filesystem::permissions(dir(), std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec);
  // Root passes this check in spite of the mode bits, and then the save would succeed and the test
  // would prove nothing.
  const bool enforced = ::access(dir().c_str(), W_OK) != 0;
  AppConfig c;
  if (enforced) c = load_config(dir());
  // The permissions come back before the skip and the assertions, both of which can leave the test
  // early; otherwise the temporary directory could not be emptied afterwards.
  std::filesystem::permissions(dir(), std::filesystem::perms::owner_all);
  if (!enforced) GTEST_SKIP() << "directory permissions are not enforced for this user (root)";
  EXPECT_EQ(c.cloud_map, legacy_map());
  EXPECT_EQ(text_of("config.json"), R"({"port": 9600})");
  // The list also rules out a temporary file left by the failed save.
  EXPECT_EQ(names(), (std::vector<std::string>{"cloud_map.json", "config.json"}));
}
#endif

}  // namespace
}  // namespace qlws::test
