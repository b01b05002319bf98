// Synchronising list files with the fake cloud service: what is uploaded,
// skipped, adopted or refused, and what the map in config.json says after.
#include <gtest/gtest.h>

#include "cloud/client/cloud_urls.hpp"
#include "cloud/content/fingerprint.hpp"
#include "cloud/sync/start_worker.hpp"
#include "cloud/sync/sync_file.hpp"
#include "cloud_worker_fixture.hpp"

namespace qlws::test {
namespace {

using CloudSync = CloudWorkerTest;

// The two list files count although their extensions differ in case, while notes.md is neither
// uploaded nor counted as a failure, so ok is 2 and not 3. The second run finds both contents
// unchanged and sends no upload, but still counts the files as ok.
TEST_F(CloudSync, SecondRunUploadsNothingAndCountsEveryFile) {
  put_list("a.txt", "[a]\n");
  put_list("分组/b.TXT", "[b]\n");
  put_list("notes.md", "not a list");
  const SyncFinished first = run_sync_all();
  EXPECT_EQ(first.ok, 2u);
  EXPECT_EQ(first.failed, 0u);
  EXPECT_FALSE(first.token_rejected);
  EXPECT_EQ(first.quota, (CloudQuota{2, 20}));
  EXPECT_EQ(cloud_.count("list_create"), 2u);

  // This copy is taken before the second run, so that the map can be compared with its state after
  // that run.
  const AppConfig after_first = config();
  ASSERT_EQ(after_first.cloud_map.size(), 2u);
  const CloudEntry& a = after_first.cloud_map.at("a.txt");
  EXPECT_EQ(a.content_hash, content_fingerprint("[a]\n"));
  EXPECT_GT(a.synced_at, 0u);
  EXPECT_EQ(after_first.cloud_map.at("分组/b.TXT").content_hash, content_fingerprint("[b]\n"));
  ASSERT_EQ(after_first.remote_cache.size(), 2u);
  std::vector<std::string> cloud_names;
  for (const auto& list : cloud_.lists()) cloud_names.push_back(list.name);
  EXPECT_EQ(cloud_names, (std::vector<std::string>{"a.txt", "分组/b.TXT"}));

  const SyncFinished second = run_sync_all();
  EXPECT_EQ(second.ok, 2u);
  EXPECT_EQ(second.failed, 0u);
  EXPECT_EQ(cloud_.count("list_create"), 2u);
  EXPECT_EQ(cloud_.count("list_update"), 0u);
  EXPECT_EQ(config().cloud_map, after_first.cloud_map);
}

// The first sync stores an id and the fingerprint of "one". The content "two" no longer matches
// that fingerprint, so the second sync sends list_update for the stored id. The cloud keeps one
// list under the same id, so its published address can stay the same.
TEST_F(CloudSync, ChangedFileIsUpdatedInPlace) {
  put_list("a.txt", "one");
  ASSERT_TRUE(run_sync_one("a.txt").ok);
  const std::uint64_t id = config().cloud_map.at("a.txt").id;
  put_list("a.txt", "two");
  const FileSynced synced = run_sync_one("a.txt");
  EXPECT_TRUE(synced.ok);
  EXPECT_EQ(synced.message, "已同步到云端");
  EXPECT_EQ(cloud_.count("list_update"), 1u);
  ASSERT_EQ(cloud_.lists().size(), 1u);
  EXPECT_EQ(cloud_.lists()[0].content, "two");
  EXPECT_EQ(config().cloud_map.at("a.txt").id, id);
}

// The address has two sources: after an upload it is the one in the service's answer, and for an
// unchanged file it is built from the settings and the stored suffix.
TEST_F(CloudSync, SyncOneReportsTheAddress) {
  put_list("a.txt", "[a]");
  const FileSynced first = run_sync_one("a.txt");
  ASSERT_TRUE(first.ok) << first.message;
  const FakeCloudList list = cloud_.lists().at(0);
  EXPECT_EQ(first.message, "已同步到云端");
  EXPECT_EQ(first.address, cloud_.cloud_base() + "/" + list.access_suffix + ".txt");  // the answer's cloud_url
  EXPECT_EQ(first.quota, (CloudQuota{1, 20}));

  settings_.cloud_base = "https://files.test/base/";
  const FileSynced second = run_sync_one("a.txt");
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.message, "云端已是最新");
  EXPECT_EQ(second.address, "https://files.test/base/" + list.access_suffix + ".txt");
}

// An adopted entry knows its list's id but has an empty content_hash, so it cannot match any file.
// The file is therefore sent once, even if the cloud holds the same bytes, and only then is its
// fingerprint stored.
TEST_F(CloudSync, AdoptedEntryIsUploadedEvenWhenUnchanged) {
  const std::uint64_t id = cloud_.add_list("a.txt", "[a]");
  const std::string suffix = cloud_.lists().at(0).access_suffix;
  ASSERT_TRUE(update_config_file(program_dir(), [&](AppConfig& c) { c.cloud_map["a.txt"] = {id, suffix, "", 0}; }));
  put_list("a.txt", "[a]");
  const SyncFinished done = run_sync_all();
  EXPECT_EQ(done.ok, 1u);
  EXPECT_EQ(cloud_.count("list_update"), 1u);
  EXPECT_EQ(cloud_.count("list_create"), 0u);
  EXPECT_EQ(config().cloud_map.at("a.txt").content_hash, content_fingerprint("[a]"));
}

// Clearing the map leaves the lists in the cloud. The next run has to find them by name and take
// over their ids, since creating them again would leave four lists and use up quota.
TEST_F(CloudSync, LostMapIsRecoveredByCloudName) {
  put_list("a.txt", "[a]");
  put_list("sub/b.txt", "[b]");
  ASSERT_EQ(run_sync_all().ok, 2u);
  const CloudMap before = config().cloud_map;
  ASSERT_TRUE(update_config_file(program_dir(), [](AppConfig& c) { c.cloud_map.clear(); }));

  const SyncFinished again = run_sync_all();
  EXPECT_EQ(again.ok, 2u);
  EXPECT_EQ(cloud_.count("list_create"), 2u);  // none more
  // The adopted entries have no fingerprint, so both unchanged files are sent again as updates.
  EXPECT_EQ(cloud_.count("list_update"), 2u);
  EXPECT_EQ(cloud_.lists().size(), 2u);
  const CloudMap after = config().cloud_map;
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after.at("a.txt").id, before.at("a.txt").id);
  EXPECT_EQ(after.at("sub/b.txt").id, before.at("sub/b.txt").id);
}

// The adoption is saved even though the upload that follows it is refused. The entry then holds
// the id without a fingerprint, so a later run goes straight to list_update.
TEST_F(CloudSync, AdoptedEntryStaysWhenItsUploadFails) {
  const std::uint64_t id = cloud_.add_list("a.txt", "old");
  put_list("a.txt", "new");
  cloud_.refuse_uploads(true);
  const FileSynced failed = run_sync_one("a.txt");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.message, FakeCloudService::kUploadRefused);
  const CloudMap map = config().cloud_map;
  ASSERT_EQ(map.count("a.txt"), 1u);
  EXPECT_EQ(map.at("a.txt").id, id);
  // A fingerprint stored here would make the next run take "new" as already uploaded, while the
  // cloud still holds "old".
  EXPECT_EQ(map.at("a.txt").content_hash, "");

  cloud_.refuse_uploads(false);
  EXPECT_TRUE(run_sync_one("a.txt").ok);
  EXPECT_EQ(cloud_.count("list_create"), 0u);
  EXPECT_EQ(cloud_.lists().at(0).content, "new");
}

// One bad file does not stop the others: a.txt is uploaded and the three refusals are listed in
// name order. The rejected-token flag must not come from searching the finished lines, because a
// line begins with the file's name, which may itself contain 令牌.
TEST_F(CloudSync, RefusedFilesAreOneLineEach) {
  put_list("a.txt", "fine");
  put_list("link.txt", "see www.example.com");
  put_list("empty.txt", "");
  put_list("令牌.txt", "");  // a file name with the word in it is no rejected token
  const SyncFinished done = run_sync_all();
  EXPECT_EQ(done.ok, 1u);
  EXPECT_EQ(done.failed, 3u);
  EXPECT_FALSE(done.token_rejected);
  EXPECT_EQ(done.failure_lines, (std::vector<std::string>{"empty.txt：文件内容为空", "link.txt：列表内容不允许包含外链",
                                                          "令牌.txt：文件内容为空"}));
  EXPECT_EQ(config().cloud_map.count("link.txt"), 0u);
}

// Each file still gets its own failure line when the token is refused. The quota stays unset
// because the service refuses list_mine as well.
TEST_F(CloudSync, RejectedTokenIsReported) {
  put_list("a.txt", "[a]");
  put_list("b.txt", "[b]");
  cloud_.reject_tokens(true);
  const SyncFinished done = run_sync_all();
  EXPECT_EQ(done.ok, 0u);
  EXPECT_EQ(done.failed, 2u);
  EXPECT_TRUE(done.token_rejected);
  EXPECT_EQ(done.failure_lines.at(0), "a.txt：" + std::string(FakeCloudService::kTokenRejected));
  EXPECT_FALSE(done.quota);
}

TEST_F(CloudSync, OtherServiceFailuresAreNoRejectedToken) {
  put_list("a.txt", "[a]");
  cloud_.set_fault(FakeCloudFault::http_500);
  const SyncFinished done = run_sync_all();
  EXPECT_EQ(done.failed, 1u);
  EXPECT_FALSE(done.token_rejected);
  EXPECT_TRUE(done.failure_lines.at(0).starts_with("a.txt：网络请求失败：")) << done.failure_lines.at(0);
}

// Twenty lists fill the quota of 20, so creating the twenty-first is refused. The service's text
// becomes the failure line unchanged after the file name, and the failed creation leaves no map
// entry.
TEST_F(CloudSync, ServiceRefusalIsTheFilesFailureLine) {
  for (int n = 0; n < 20; ++n) cloud_.add_list("old" + std::to_string(n) + ".txt", "x");
  put_list("new.txt", "[new]");
  const SyncFinished done = run_sync_all();
  EXPECT_EQ(done.failure_lines, (std::vector<std::string>{"new.txt：" + std::string(FakeCloudService::kQuotaFull)}));
  EXPECT_FALSE(done.token_rejected);
  EXPECT_EQ(done.quota, (CloudQuota{20, 20}));
  EXPECT_TRUE(config().cloud_map.empty());
}

// The missing token is noticed before any request, so the fake records no action, not even the
// list_mine that would fetch the quota.
TEST_F(CloudSync, WithoutTokenNothingIsSent) {
  put_list("a.txt", "[a]");
  settings_.list_token.clear();
  const FileSynced one = run_sync_one("a.txt");
  EXPECT_FALSE(one.ok);
  EXPECT_EQ(one.message, "未登录");
  EXPECT_FALSE(one.quota);
  EXPECT_EQ(run_sync_all().failure_lines, (std::vector<std::string>{"a.txt：未登录"}));
  EXPECT_TRUE(cloud_.actions().empty());
}

// No put_list call has created the directory here. The unreadable directory counts as one failure,
// and the quota is still fetched afterwards.
TEST_F(CloudSync, MissingListDirectoryIsOneFailure) {
  const SyncFinished done = run_sync_all();
  EXPECT_EQ(done.ok, 0u);
  EXPECT_EQ(done.failed, 1u);
  ASSERT_EQ(done.failure_lines.size(), 1u);
  EXPECT_FALSE(done.failure_lines[0].empty());
  EXPECT_EQ(done.quota, (CloudQuota{0, 20}));
}

TEST_F(CloudSync, MalformedMineItemLeavesTheCacheAlone) {
  cloud_.add_list("x.txt", "[x]");
  put_list("a.txt", "[a]");
  ASSERT_EQ(run_sync_all().ok, 1u);
  ASSERT_EQ(config().remote_cache.size(), 2u);
  cloud_.set_fault(FakeCloudFault::bad_mine_item);
  put_list("a.txt", "[a2]");
  const SyncFinished done = run_sync_all();
  EXPECT_EQ(done.ok, 1u);
  EXPECT_EQ(done.quota, (CloudQuota{2, 20}));  // the total still counts
  EXPECT_TRUE(config().remote_cache.empty());  // an empty list is a successful list_mine
}

TEST_F(CloudSync, TwoWorkersAtOnceKeepBothEntries) {
  put_list("a.txt", "[a]");
  put_list("b.txt", "[b]");
  // Both workers read the map before either answer arrives.
  cloud_.delay_answers(std::chrono::milliseconds(200));
  const SharedCloudRecords store = records();
  ASSERT_TRUE(start_worker("cloud-sync-one", sync_one, settings_, store, list_dir(), std::string("a.txt"), events_.sender()));
  ASSERT_TRUE(start_worker("cloud-sync-one", sync_one, settings_, store, list_dir(), std::string("b.txt"), events_.sender()));
  for (const auto& event : wait_for_events(2)) {
    ASSERT_TRUE(std::holds_alternative<FileSynced>(event));
    EXPECT_TRUE(std::get<FileSynced>(event).ok) << std::get<FileSynced>(event).message;
  }
  const CloudMap map = config().cloud_map;
  EXPECT_EQ(map.count("a.txt"), 1u);
  EXPECT_EQ(map.count("b.txt"), 1u);
}

}  // namespace
}  // namespace qlws::test
