// The cloud session on the App: login, login failure, the account dialog,
// logout and a token that the service stops accepting, against the fake
// cloud service.
#include <gtest/gtest.h>

#include <algorithm>

#include "cloud_app_fixture.hpp"
#include "common/product.hpp"
#include "platform/secret_store.hpp"

namespace qlws::test {
namespace {

using Strings = std::vector<std::string>;
using CloudSession = CloudAppTest;

// Copies both texts, so the scripted answer does not depend on the caller's views.
LoginInput login_input(std::string_view user, std::string_view password) {
  return LoginInput{std::string(user), std::string(password)};
}

// One click leads through login, storage of the session and a first synchronisation, with no
// further command from the test. The local file is written beforehand so that this synchronisation
// has something to upload.
TEST_F(CloudSession, LoginStoresTheSessionAndSynchronises) {
  App& app = make_app(cloud_config(false));
  write_file(list_file("一区.txt"), "[一区]\n");
  ui_.answers.push_back(FakeUi::Login{login_input(kUser, kPassword)});
  app.on_login_button();
  EXPECT_EQ(ui_.login_prompts, Strings{""});
  EXPECT_EQ(last_cloud_status(), "云端同步中");  // busy from the click on

  // This is the last line of the sequence, so once it appears both the login and the
  // synchronisation have been applied.
  ASSERT_TRUE(tick_until_line("云端同步完成"));
  EXPECT_EQ(ui_.line_texts(), (Strings{"正在登录云端…", "登录成功（测试账号），开始同步本地列表到云端…",
                                       "云端同步完成：成功 1 个，已用 1/20"}));
  EXPECT_EQ(ui_.login_buttons.back(), "已登录");
  EXPECT_EQ(last_cloud_status(), "云端同步成功 · 已用 1/20");
  EXPECT_EQ(ui_.cloud_statuses.back().second, (Rgb{0, 140, 0}));
  EXPECT_EQ(ui_.brought_to_front, 2);  // the login applied, the sync finished
  EXPECT_TRUE(ui_.dialogs.empty());

  const AppConfig stored = stored_config();
  EXPECT_TRUE(stored.cloud_mode);
  EXPECT_EQ(stored.cloud_username, kUser);
  EXPECT_EQ(stored.cloud_base, cloud_.cloud_base());
  // The exact time is up to the service, so the test asks for no more than that one was stored.
  EXPECT_NE(stored.token_expire_at, 0u);
  // Needed for the search in the file below: an empty text is found at position 0, and that check
  // would then fail for the wrong reason.
  ASSERT_FALSE(stored.list_token.empty());
  EXPECT_EQ(stored.list_token, app.state().config.list_token);
  // On disk the token is in protected form only, and the password nowhere.
  const std::string on_disk = read_file(paths_.program_dir / "config.json");
  // stored_config() gives the token back in readable form, which is what makes it possible to look
  // for it in the raw file.
  EXPECT_EQ(on_disk.find(stored.list_token), std::string::npos);
  EXPECT_NE(on_disk.find(kNativeSecretPrefix), std::string::npos);
  EXPECT_EQ(on_disk.find(kPassword), std::string::npos);

  // The file began as local only; after the upload the same single row stands for both copies.
  ASSERT_EQ(ui_.list_rows.size(), 1u);
  EXPECT_EQ(ui_.list_rows[0][0], "本地&云端");
  EXPECT_EQ(ui_.list_rows[0][5], "已同步");
}

TEST_F(CloudSession, LoginDialogStartsWithTheStoredUserName) {
  AppConfig config = cloud_config(false);
  config.cloud_username = "老账号";
  App& app = make_app(config);
  // An empty login stands for a cancelled dialog. The command must then end before it logs, sets
  // the busy label or sends a request.
  ui_.answers.push_back(FakeUi::Login{std::nullopt});  // cancelled
  app.on_login_button();
  EXPECT_EQ(ui_.login_prompts, Strings{"老账号"});
  EXPECT_TRUE(ui_.line_texts().empty());
  EXPECT_TRUE(ui_.cloud_statuses.empty());
  EXPECT_TRUE(cloud_.actions().empty());
}

TEST_F(CloudSession, FailedLoginIsLoggedAndShownAndChangesNothing) {
  App& app = make_app(cloud_config(false));
  // Compared as a whole at the end, so a failed login may not alter any stored setting that takes
  // part in the comparison, not even the user name that was typed.
  const AppConfig before = stored_config();
  ui_.answers.push_back(FakeUi::Login{login_input(kUser, "错误的密码")});
  // No real count is negative, so the check for 0 below also fails if the dialog never opened.
  int front_at_notice = -1;
  ui_.during_dialog = [&] { front_at_notice = ui_.brought_to_front; };
  app.on_login_button();
  ASSERT_TRUE(tick_until_line("[警告] 云端登录失败"));

  EXPECT_EQ(ui_.line_texts(), (Strings{"正在登录云端…", "[警告] 云端登录失败：用户名或密码错误"}));
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  const TaskDialog& shown = ui_.dialogs[0];
  EXPECT_EQ(shown.title, kProductTitle);
  EXPECT_EQ(shown.content, "云端登录失败：\n用户名或密码错误");
  EXPECT_EQ(shown.icon, DialogIcon::Warning);
  ASSERT_EQ(shown.buttons.size(), 1u);
  EXPECT_EQ(shown.buttons[0].text, "确定");
  EXPECT_EQ(front_at_notice, 0);  // brought to the front after the notice
  EXPECT_EQ(ui_.brought_to_front, 1);
  // The busy label set by the click must be taken back, otherwise the window would go on showing a
  // synchronisation that never started.
  EXPECT_EQ(last_cloud_status(), "登录后可用云端");
  EXPECT_EQ(ui_.login_buttons.back(), "登录");
  EXPECT_EQ(stored_config(), before);
  EXPECT_FALSE(app.logged_in());
}

// The button pressed in the account dialog and what must follow from it. With both flags false the
// dialog must have no effect.
struct AccountChoice {
  int button;
  bool syncs;
  bool logs_out;
};

class AccountDialog : public CloudAppTest, public ::testing::WithParamInterface<AccountChoice> {};

// With a session in place the login button opens this dialog instead of the login prompt. The
// dialog must look the same whichever button is pressed, so its checks run for all the choices
// before the test looks at the effects.
TEST_P(AccountDialog, OffersSyncLogoutAndCancel) {
  const AccountChoice choice = GetParam();
  App& app = make_app(cloud_config(true));
  write_file(list_file("一区.txt"), "[一区]\n");
  ui_.answers.push_back(FakeUi::Button{choice.button});
  app.on_login_button();

  ASSERT_EQ(ui_.dialogs.size(), 1u);
  const TaskDialog& shown = ui_.dialogs[0];
  EXPECT_EQ(shown.title, "云端账号");
  EXPECT_EQ(shown.instruction, "当前已登录云端");
  EXPECT_EQ(shown.content, "请选择要进行的操作。");
  EXPECT_EQ(shown.icon, DialogIcon::Information);
  ASSERT_EQ(shown.buttons.size(), 3u);
  EXPECT_EQ(shown.buttons[0].id, 100);
  EXPECT_EQ(shown.buttons[0].text, "同步列表");
  EXPECT_EQ(shown.buttons[1].id, 101);
  EXPECT_EQ(shown.buttons[1].text, "退出登录");
  EXPECT_EQ(shown.buttons[2].id, 2);
  EXPECT_EQ(shown.buttons[2].text, "取消");
  EXPECT_EQ(shown.default_button, 100);
  EXPECT_TRUE(ui_.login_prompts.empty());

  // Waits for the worker's summary, so that the worker is done before the directory and the
  // service go away.
  if (choice.syncs) {
    ASSERT_TRUE(tick_until_line("云端同步完成"));
  }
  app.tick();
  // One local file without a cloud copy means one list created when synchronising and none
  // otherwise. The service has to receive the logout request for button 101 alone.
  EXPECT_EQ(cloud_.count("list_create"), choice.syncs ? 1u : 0u);
  EXPECT_EQ(cloud_.count("list_logout"), choice.logs_out ? 1u : 0u);
  EXPECT_EQ(has_line_starting("已退出云端登录"), choice.logs_out);
  EXPECT_EQ(app.logged_in(), !choice.logs_out);
  if (!choice.syncs && !choice.logs_out) {
    EXPECT_TRUE(ui_.line_texts().empty());
    EXPECT_TRUE(cloud_.actions().empty());
  }
}

// 100 and 101 are the ids the test expects on the first two buttons; the last choice cancels.
INSTANTIATE_TEST_SUITE_P(Buttons, AccountDialog,
                         ::testing::Values(AccountChoice{100, true, false}, AccountChoice{101, false, true},
                                           AccountChoice{kDialogCancelId, false, false}));

// Cloud lists in the cache and a map entry for the local file 一区.txt, as
// the session's workers write them.
void seed_cloud_data(CloudAppTest& test) {
  test.put_cloud_entry("一区.txt", {11, "s11", "h", 1});
  test.put_remote_cache({{11, "一区.txt", "s11", 10, 0, 1, 0}, {12, "别处.txt", "s12", 20, 3, 2, 0}});
}


TEST_F(CloudSession, LogoutWithTheServiceUnreachableStillLogsOut) {
  AppConfig config = cloud_config(true);
  config.api_base = "http://127.0.0.1:1/api/api.php";  // nothing listens there
  App& app = make_app(config);
  write_file(list_file("一区.txt"), "[一区]\n");
  seed_cloud_data(*this);
  send_from_worker(app, FileSynced{"云端已是最新", std::nullopt, true, CloudQuota{2, 20}});
  app.tick();
  ASSERT_EQ(last_cloud_status(), "云端同步成功 · 已用 2/20");
  ASSERT_EQ(ui_.list_rows.size(), 2u);  // the local file and the other cloud list

  app.logout();
  EXPECT_EQ(ui_.line_texts().back(), "已退出云端登录");
  const AppConfig stored = stored_config();
  EXPECT_FALSE(stored.cloud_mode);
  EXPECT_TRUE(stored.list_token.empty());
  EXPECT_TRUE(stored.cloud_username.empty());
  EXPECT_EQ(stored.token_expire_at, 0u);
  EXPECT_TRUE(stored.remote_cache.empty());
  EXPECT_EQ(stored.cloud_map.size(), 1u);  // the map outlives the session
  EXPECT_FALSE(app.cloud_session().quota());
  EXPECT_EQ(last_cloud_status(), "登录后可用云端");
  EXPECT_EQ(ui_.login_buttons.back(), "登录");
  ASSERT_EQ(ui_.list_rows.size(), 1u);
  EXPECT_EQ(ui_.list_rows[0][0], "本地");
  EXPECT_EQ(ui_.list_rows[0][5], "未登录");
}

TEST_F(CloudSession, LogoutTellsTheServiceWithTheToken) {
  App& app = make_app(cloud_config(true));
  // Copied before the logout, which clears the token in the working settings.
  const std::string token = app.state().config.list_token;
  app.logout();
  // Read without waiting, so the request has to be complete when logout returns. It must carry the
  // old token, which means it has to be built before the token is cleared.
  const auto actions = cloud_.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].action, "list_logout");
  EXPECT_EQ(actions[0].token, token);
  EXPECT_EQ(ui_.line_texts(), Strings{"已退出云端登录"});
}

TEST_F(CloudSession, RejectedTokenDuringSyncEndsTheSessionWithoutSummary) {
  App& app = make_app(cloud_config(true));
  write_file(list_file("一区.txt"), "[一区]\n");
  write_file(list_file("二区.txt"), "[二区]\n");
  seed_cloud_data(*this);
  cloud_.reject_tokens(true);
  app.start_sync_all();
  ASSERT_TRUE(tick_until_line("[警告] 云端令牌失效"));

  EXPECT_EQ(ui_.line_texts(), Strings{"[警告] 云端令牌失效，请重新登录"});
  EXPECT_EQ(ui_.brought_to_front, 1);
  EXPECT_FALSE(app.logged_in());
  const AppConfig stored = stored_config();
  EXPECT_FALSE(stored.cloud_mode);
  EXPECT_TRUE(stored.list_token.empty());
  EXPECT_TRUE(stored.remote_cache.empty());
  EXPECT_EQ(last_cloud_status(), "登录后可用云端");
  EXPECT_EQ(ui_.login_buttons.back(), "登录");
  ASSERT_EQ(ui_.list_rows.size(), 2u);
  EXPECT_EQ(ui_.list_rows[0][5], "未登录");
  EXPECT_EQ(cloud_.count("list_logout"), 0u);  // the service already dropped the session
}

// One good file and seven with a link in their content. The log holds the summary and five of the
// seven failures, so six lines in all, while the summary still counts 7.
TEST_F(CloudSession, SyncWithFailuresLogsTheSummaryAndFiveLines) {
  App& app = make_app(cloud_config(true));
  write_file(list_file("好.txt"), "[好]\n");
  for (int i = 1; i <= 7; ++i) {
    write_file(list_file("链" + std::to_string(i) + ".txt"), "[链]\nhttp://example.com/\n");
  }
  app.start_sync_all();
  ASSERT_TRUE(tick_until_line("[警告] 云端同步完成"));

  const Strings lines = ui_.line_texts();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "[警告] 云端同步完成：成功 1，失败 7");
  // The checks match the start and end of a line and leave the number open, so they do not depend
  // on the order in which the files are handled.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("[警告] 链")) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(".txt：列表内容不允许包含外链")) << lines[i];
  }
  EXPECT_EQ(last_cloud_status(), "云端同步失败 · 已用 1/20");
  EXPECT_EQ(ui_.cloud_statuses.back().second, (Rgb{200, 30, 30}));
  // The seven refused files caused no list to be created; the one request belongs to the good
  // file, which also explains the quota of 1/20.
  EXPECT_EQ(cloud_.count("list_create"), 1u);
  // Refused content is a matter of single files and must not end the session as a rejected token
  // does.
  EXPECT_TRUE(app.logged_in());
}

// The stored login is used as it is: the button changes once, no prompt appears in the script, and
// the synchronisation begins without a click.
TEST_F(CloudSession, StartUpResumesTheStoredSession) {
  App& app = make_app(cloud_config(true));
  write_file(list_file("一区.txt"), "[一区]\n");
  app.write_startup_lines();
  EXPECT_EQ(ui_.login_buttons, Strings{"已登录"});
  // Kept as a named copy because the iterator found next points into it.
  const Strings lines = ui_.line_texts();
  const auto cloud_line = std::ranges::find(lines, "云端模式：已登录（测试账号）");
  ASSERT_NE(cloud_line, lines.end());
  // Set while the start-up lines are written. The worker may already be finished, but its events
  // wait for a tick, so the label cannot have moved on yet.
  EXPECT_EQ(last_cloud_status(), "云端同步中");
  ASSERT_TRUE(tick_until_line("云端同步完成"));
  EXPECT_EQ(ui_.line_texts().back(), "云端同步完成：成功 1 个，已用 1/20");
}

}  // namespace
}  // namespace qlws::test
