// The deletion, download and login workers against the fake cloud service,
// and the reading of list files before an upload.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "cloud/client/cloud_actions.hpp"
#include "cloud/content/fingerprint.hpp"
#include "cloud/sync/download_names.hpp"
#include "cloud/sync/prepare_upload.hpp"
#include "cloud_worker_fixture.hpp"
#include "common/product.hpp"

namespace qlws::test {
namespace {

using CloudDelete = CloudWorkerTest;

TEST_F(CloudDelete, CopyOfADeletedFileGoesWithItsEntry) {
  put_list("a.txt", "[a]");
  put_list("b.txt", "[b]");
  ASSERT_EQ(run_sync_all().ok, 2u);
  delete_cloud_copy(settings_, records(), "a.txt", events_.sender());
  const CloudDeleted done = only_event<CloudDeleted>();
  EXPECT_EQ(done.name, "a.txt");
  EXPECT_FALSE(done.failed) << done.error;
  EXPECT_EQ(done.quota, (CloudQuota{1, 20}));
  ASSERT_EQ(cloud_.lists().size(), 1u);
  EXPECT_EQ(cloud_.lists()[0].name, "b.txt");
  const AppConfig c = config();
  EXPECT_EQ(c.cloud_map.count("a.txt"), 0u);
  EXPECT_EQ(c.cloud_map.count("b.txt"), 1u);
  EXPECT_EQ(c.remote_cache.size(), 1u);
}

TEST_F(CloudDelete, FailedDeletionKeepsTheEntry) {
  put_list("a.txt", "[a]");
  ASSERT_EQ(run_sync_all().ok, 1u);
  const CloudMap before = config().cloud_map;
  cloud_.reject_tokens(true);
  delete_cloud_copy(settings_, records(), "a.txt", events_.sender());
  const CloudDeleted done = only_event<CloudDeleted>();
  EXPECT_TRUE(done.failed);
  EXPECT_EQ(done.error, FakeCloudService::kTokenRejected);
  EXPECT_EQ(config().cloud_map, before);
  EXPECT_EQ(cloud_.lists().size(), 1u);
}

TEST_F(CloudDelete, FileWithoutCopyNeedsNoRequest) {
  delete_cloud_copy(settings_, records(), "never.txt", events_.sender());
  const CloudDeleted done = only_event<CloudDeleted>();
  EXPECT_FALSE(done.failed);
  EXPECT_EQ(cloud_.count("list_delete"), 0u);
}

TEST_F(CloudDelete, CloudListTakesEveryEntryPointingAtIt) {
  const std::uint64_t shared = cloud_.add_list("a.txt", "[a]");
  const std::uint64_t other = cloud_.add_list("c.txt", "[c]");
  ASSERT_TRUE(update_config_file(program_dir(), [&](AppConfig& c) {
    c.cloud_map["a.txt"] = {shared, "s1", "", 0};
    c.cloud_map["copy/a.txt"] = {shared, "s1", "h", 5};
    c.cloud_map["c.txt"] = {other, "s2", "", 0};
  }));
  delete_cloud_list(settings_, records(), shared, "a.txt", events_.sender());
  const CloudDeleted done = only_event<CloudDeleted>();
  EXPECT_EQ(done.name, "a.txt");
  EXPECT_FALSE(done.failed) << done.error;
  const AppConfig c = config();
  EXPECT_EQ(c.cloud_map.size(), 1u);
  EXPECT_EQ(c.cloud_map.count("c.txt"), 1u);
  ASSERT_EQ(c.remote_cache.size(), 1u);
  EXPECT_EQ(c.remote_cache[0].id, other);
  EXPECT_EQ(done.quota, (CloudQuota{1, 20}));
}

TEST_F(CloudDelete, FailedCloudListDeletionChangesNothing) {
  ASSERT_TRUE(update_config_file(program_dir(), [&](AppConfig& c) { c.cloud_map["a.txt"] = {4242, "s", "", 0}; }));
  delete_cloud_list(settings_, records(), 4242, "a.txt", events_.sender());
  const CloudDeleted done = only_event<CloudDeleted>();
  EXPECT_TRUE(done.failed);
  EXPECT_EQ(done.error, "列表不存在");
  EXPECT_EQ(config().cloud_map.count("a.txt"), 1u);
}

// Backslashes count as separators, outer blanks are trimmed, and empty, "." and ".." parts are
// dropped. Thus "..\..\组\b" becomes 组/b, and .txt is added because it has no extension. The dot in
// "a." counts as an extension, but the leading dot of ".hidden" does not. If nothing is left, the
// name is cloud_list.txt. Depth is not limited here: x/y/z keeps both directories.
TEST(DownloadRelName, MakesAListNameSafe) {
  struct Case {
    const char* list_name;
    const char* rel_name;
  } cases[] = {
      {"../x", "x.txt"},
      {"  a.txt  ", "a.txt"},
      {"..\\..\\组\\b", "组/b.txt"},
      {"/./a//b.cfg", "a/b.cfg"},
      {"a.", "a."},
      {".hidden", ".hidden.txt"},
      {"", "cloud_list.txt"},
      {" ../../ ", "cloud_list.txt"},
      {"x/y/z", "x/y/z.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_rel_name(c.list_name), c.rel_name) << c.list_name;
}

using CloudDownload = CloudWorkerTest;

TEST_F(CloudDownload, EscapingNameLandsInTheListDirectory) {
  const std::uint64_t id = cloud_.add_list("../x", "[x]\n");
  const std::string suffix = cloud_.lists().at(0).access_suffix;
  download_cloud_list(settings_, records(), list_dir(), id, "../x", suffix, events_.sender());
  const Downloaded done = only_event<Downloaded>();
  EXPECT_EQ(done.name, "../x");
  EXPECT_FALSE(done.failed) << done.text;
  EXPECT_EQ(done.text, "x.txt");
  EXPECT_EQ(list_text("x.txt"), "[x]\n");
  EXPECT_FALSE(std::filesystem::exists(program_dir() / "x"));
  const CloudEntry entry = config().cloud_map.at("x.txt");
  EXPECT_EQ(entry.id, id);
  EXPECT_EQ(entry.access_suffix, suffix);
  EXPECT_EQ(entry.content_hash, content_fingerprint("[x]\n"));
  EXPECT_GT(entry.synced_at, 0u);
  EXPECT_EQ(done.quota, (CloudQuota{1, 20}));
}

TEST_F(CloudDownload, TakenNamesGetTheNextNumber) {
  put_list("a.txt", "mine");
  put_list("a_1.txt", "mine too");
  put_list("组/b.cfg", "mine three");
  const std::uint64_t a = cloud_.add_list("a.txt", "cloud a");
  const std::uint64_t b = cloud_.add_list("组/b.cfg", "cloud b");
  download_cloud_list(settings_, records(), list_dir(), a, "a.txt", "s", events_.sender());
  EXPECT_EQ(only_event<Downloaded>().text, "a_2.txt");
  download_cloud_list(settings_, records(), list_dir(), b, "组/b.cfg", "s", events_.sender());
  EXPECT_EQ(only_event<Downloaded>().text, "组/b_1.cfg");
  EXPECT_EQ(list_text("a.txt"), "mine");
  EXPECT_EQ(list_text("a_2.txt"), "cloud a");
  EXPECT_EQ(list_text("组/b_1.cfg"), "cloud b");
  EXPECT_EQ(config().cloud_map.count("组/b_1.cfg"), 1u);
}

TEST_F(CloudDownload, NewSubDirectoryIsCreated) {
  const std::uint64_t id = cloud_.add_list("新组/c", "");
  download_cloud_list(settings_, records(), list_dir(), id, "新组/c", "s", events_.sender());
  const Downloaded done = only_event<Downloaded>();
  EXPECT_FALSE(done.failed) << done.text;
  EXPECT_EQ(done.text, "新组/c.txt");
  EXPECT_TRUE(list_exists("新组/c.txt"));
}

TEST_F(CloudDownload, Refusals) {
  const std::uint64_t big = cloud_.add_list("big.txt", std::string(10241, 'x'));
  const std::uint64_t deep = cloud_.add_list("a/b/c.txt", "x");
  const std::uint64_t device = cloud_.add_list("aux", "x");  // the list service could not serve aux.txt
  struct Case {
    std::uint64_t id;
    const char* name;
    std::string error;
  } cases[] = {
      {big, "big.txt", "云端内容超过 10KB，无法落盘"},
      {deep, "a/b/c.txt", "非法文件名"},
      {device, "aux", "非法文件名"},
      {99999, "gone.txt", "列表不存在"},
  };
  for (const auto& c : cases) {
    download_cloud_list(settings_, records(), list_dir(), c.id, c.name, "s", events_.sender());
    const Downloaded done = only_event<Downloaded>();
    EXPECT_TRUE(done.failed) << c.name;
    EXPECT_EQ(done.text, c.error) << c.name;
  }
  EXPECT_FALSE(list_exists("big.txt"));
  EXPECT_TRUE(config().cloud_map.empty());

  settings_.list_token.clear();
  download_cloud_list(settings_, records(), list_dir(), big, "big.txt", "s", events_.sender());
  EXPECT_EQ(only_event<Downloaded>().text, "未登录");
}

TEST_F(CloudDownload, AllVariantsTaken) {
  put_list("a.txt", "x");
  for (int n = 1; n <= 999; ++n) put_list("a_" + std::to_string(n) + ".txt", "x");
  const std::uint64_t id = cloud_.add_list("a.txt", "cloud");
  download_cloud_list(settings_, records(), list_dir(), id, "a.txt", "s", events_.sender());
  const Downloaded done = only_event<Downloaded>();
  EXPECT_TRUE(done.failed);
  EXPECT_EQ(done.text, "无法生成可用文件名");
}

// Two downloads of one name at the same moment each get a file of their own:
// a file is created in one step with the check that its name is free.
TEST(WriteFreeListFile, WritersAtTheSameTimeNeverShareAFile) {
  TempDir dir;
  // Two writers with 60 files each need 120 names, far fewer than the 1000 candidates, so running
  // out of names cannot cause an error here.
  constexpr std::size_t kEach = 60;
  std::vector<std::string> names[2];
  std::vector<std::string> errors[2];
  std::thread writers[2];
  for (int w = 0; w < 2; ++w) {
    // The index w is captured by value because the loop changes it while the threads run. Each
    // thread appends only to its own vectors, so they need no lock.
    writers[w] = std::thread([&, w] {
      for (std::size_t i = 0; i < kEach; ++i) {
        auto written = write_free_list_file(dir.path(), "a.txt", "writer " + std::to_string(w));
        if (written) {
          names[w].push_back(*written);
        } else {
          errors[w].push_back(written.error());
        }
      }
    });
  }
  // Both threads must have ended before their vectors are read.
  for (auto& writer : writers) writer.join();
  std::set<std::string> all;
  for (int w = 0; w < 2; ++w) {
    EXPECT_EQ(errors[w], std::vector<std::string>{});
    for (const auto& name : names[w]) {
      // The text names its writer, so a file that the other thread had overwritten would show up
      // here.
      EXPECT_EQ(read_file(dir / name), "writer " + std::to_string(w)) << name;
      all.insert(name);
    }
  }
  // The set drops repeated names, so it reaches 120 only if no name was given out twice.
  EXPECT_EQ(all.size(), 2 * kEach);
}

using CloudLogin = CloudWorkerTest;

// The files address in the answer wins over the old one in the settings, and login needs no
// earlier token.
TEST_F(CloudLogin, SucceedsWithTheAnswersSession) {
  const CloudSettings s{cloud_.api_base(), "https://old.test/files", ""};
  login_worker(s, std::string(FakeCloudService::kUsername), std::string(FakeCloudService::kPassword),
               events_.sender());
  const LoginSucceeded done = only_event<LoginSucceeded>();
  EXPECT_FALSE(done.token.empty());
  EXPECT_EQ(done.username, FakeCloudService::kUsername);
  EXPECT_EQ(done.cloud_base, cloud_.cloud_base());
  EXPECT_GT(done.expire_at, 0u);
  // The token works.
  settings_.list_token = done.token;
  // A sync with the new token shows that the service accepts it, not just that it is non-empty.
  put_list("a.txt", "[a]");
  EXPECT_TRUE(run_sync_one("a.txt").ok);
}

// If the answer holds only a token, the user name is the typed one and the expiry is 0. The files
// address falls back to the program's default, not to the old address in the settings.
TEST_F(CloudLogin, MissingMembersTakeTheTypedNameAndTheDefaultFilesAddress) {
  cloud_.answer_login_with_token_only(true);
  const CloudSettings s{cloud_.api_base(), "https://old.test/files", ""};
  login_worker(s, std::string(FakeCloudService::kUsername), std::string(FakeCloudService::kPassword),
               events_.sender());
  const LoginSucceeded done = only_event<LoginSucceeded>();
  EXPECT_EQ(done.username, FakeCloudService::kUsername);
  EXPECT_EQ(done.cloud_base, default_cloud_base());
  EXPECT_EQ(done.expire_at, 0u);
}

// The answer's user name is shown in the log and the status, and its files
// address becomes the base of every public address: the name is made fit to
// show, and an address that is not https is not taken.
TEST_F(CloudLogin, TheAnswersNameAndFilesAddressAreTakenOnlyFitForUse) {
  struct Case {
    std::string username, cloud_base;
    std::string shown_name, files;
  } cases[] = {
      {"名", "https://files.test/f", "名", "https://files.test/f"},
      {R"(名\n[05-01 13:45:07] 登录成功\u001b[2J)", "http://files.test/f",
       "名 [05-01 13:45:07] 登录成功\xEF\xBF\xBD[2J", default_cloud_base()},
      {"", R"(https://files.test/a b\u0007)", "typed", default_cloud_base()},
  };
  // A plain HTTP server is used because the test has to write the whole login answer itself.
  FakeHttpServer service;
  const CloudSettings s{service.url("/api/api.php"), "https://old.test/files", ""};
  for (const auto& c : cases) {
    service.answer("/api/api.php", FakeResponse{200, R"({"success":true,"data":{"token":"t","username":")" +
                                                         c.username + R"(","cloud_base":")" + c.cloud_base +
                                                         R"("}})"});
    login_worker(s, "typed", "p", events_.sender());
    const LoginSucceeded done = only_event<LoginSucceeded>();
    EXPECT_EQ(done.username, c.shown_name) << c.username;
    EXPECT_EQ(done.cloud_base, c.files) << c.cloud_base;
  }
}

TEST_F(CloudLogin, Failures) {
  const CloudSettings s{cloud_.api_base(), cloud_.cloud_base(), ""};
  login_worker(s, std::string(FakeCloudService::kUsername), "wrong", events_.sender());
  EXPECT_EQ(only_event<LoginFailed>().message, FakeCloudService::kWrongPassword);

  // The server is gone at the end of the inner block, but its address stays in the settings.
  // Logging in there fails at the connection and not with an answer from the service.
  CloudSettings gone = s;
  {
    FakeHttpServer closed;
    gone.api_base = closed.url("/api/api.php");
  }
  login_worker(gone, "u", "p", events_.sender());
  const std::string message = only_event<LoginFailed>().message;
  // Only the beginning of the message is compared, since the rest depends on the cause of the
  // network error.
  EXPECT_TRUE(message.starts_with("网络请求失败：")) << message;
}

// The first fetch shows that the session was valid, so the later refusal is due to the logout.
TEST_F(CloudLogin, LogoutEndsTheSession) {
  ASSERT_TRUE(fetch_mine(settings_));
  ASSERT_TRUE(list_logout(settings_));
  const auto after = fetch_mine(settings_);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), FakeCloudService::kTokenRejected);
  // The answer of list_logout is not examined: a refusal is no failure.
  EXPECT_TRUE(list_logout(settings_));
}

using PrepareUpload = CloudWorkerTest;

// The ending and the path are checked before the disk is touched: ../a.txt gives a name error and
// not a read error. An empty file is noticed only after it has been read.
TEST_F(PrepareUpload, RefusesInItsOrder) {
  // This creates a directory called dir.txt, which passes the name checks and fails only when it
  // is read as a file.
  put_list("dir.txt/inner.txt", "x");
  put_list("a.txt.bak", "x");
  EXPECT_EQ(prepare_upload(list_dir(), "a.txt.bak").error(), "云端当前仅同步 .txt 列表文件");
  EXPECT_EQ(prepare_upload(list_dir(), "../a.txt").error(), "非法文件名");
  const std::string missing = prepare_upload(list_dir(), "missing.txt").error();
  EXPECT_TRUE(missing.starts_with("读取失败：")) << missing;
  // A read failure also carries the system's error number in its text.
  EXPECT_NE(missing.find(" (os error "), std::string::npos) << missing;
  const std::string directory = prepare_upload(list_dir(), "dir.txt").error();
  EXPECT_TRUE(directory.starts_with("读取失败：")) << directory;
  put_list("empty.txt", "");
  EXPECT_EQ(prepare_upload(list_dir(), "empty.txt").error(), "文件内容为空");
}

// The cloud name keeps the sub-directory and the slash, so lists with equal file names in
// different groups stay apart.
TEST_F(PrepareUpload, ReadsChineseNamesInSubDirectories) {
  put_list("分组/服务器.txt", "[一区]\n");
  const auto upload = prepare_upload(list_dir(), "分组/服务器.txt");
  ASSERT_TRUE(upload) << upload.error();
  EXPECT_EQ(upload->text, "[一区]\n");
  EXPECT_EQ(upload->cloud_name, "分组/服务器.txt");
  EXPECT_EQ(upload->fingerprint, content_fingerprint("[一区]\n"));
}

}  // namespace
}  // namespace qlws::test
