// What follows an update check: the offer of what the check at start-up
// found, and the tray's check with its lines and dialogs.
#include <gtest/gtest.h>

#include <atomic>

#include "main/update/update_flows.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_ui.hpp"
#include "support/temp_dir.hpp"
#include "update/update_fakes.hpp"

namespace qlws {
namespace {

using test::FakeUi;

class UpdateFlowsTest : public ::testing::Test {
 protected:
  UpdateFlowsTest() : platform_(dir_ / "program.exe") { log_.set_view(&ui_); }

  UpdateFlows flows(bool owned) {
    UpdateEnvironment env{ui_, progress_, platform_, {}, owned, "1.9.0", "", std::chrono::seconds(5)};
    return UpdateFlows(env, [this] {
      ++checks_;
      return result_;
    });
  }

  static UpdateCheckResult available(std::string version) {
    UpdateInfo info;
    info.version = std::move(version);
    return UpdateAvailable{info};
  }

  test::TempDir dir_;
  FakeUi ui_;
  test::FakeProgressPort progress_;
  test::FakeUpdatePlatform platform_;
  ActivityLog log_;
  UpdateCheckResult result_ = UpToDate{"1.9.0"};
  int checks_ = 0;
};

// An update that the check at start-up found: the offer owned by the main
// window, nothing asked again, nothing logged here (the App has said it).
TEST_F(UpdateFlowsTest, OfferOfWhatTheCheckAtStartFound) {
  auto f = flows(true);
  ui_.answers.push_back(FakeUi::Button{101});
  EXPECT_EQ(f.offer(std::get<UpdateAvailable>(available("1.9.1")).info), UpdateOutcome::Declined);
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  EXPECT_EQ(ui_.dialogs[0].title, "检查更新");
  EXPECT_EQ(ui_.dialogs[0].instruction, "发现新版本 V1.9");
  EXPECT_TRUE(ui_.dialogs[0].owned);
  EXPECT_EQ(checks_, 0);
  EXPECT_TRUE(ui_.line_texts().empty());

  // While the offer is open the tray's check does nothing.
  ui_.answers.push_back(FakeUi::Button{101});
  ui_.during_dialog = [&] { f.check_on_request(log_); };
  f.offer(std::get<UpdateAvailable>(available("1.9.1")).info);
  EXPECT_EQ(checks_, 0);
  EXPECT_EQ(ui_.dialogs.size(), 2u);
}

TEST_F(UpdateFlowsTest, OnRequest) {
  auto f = flows(true);
  f.check_on_request(log_);
  result_ = UpdateCheckFailed{"更新获取失败：版本号为空"};
  f.check_on_request(log_);
  result_ = available("V1.10");
  ui_.answers.push_back(FakeUi::Button{101});
  f.check_on_request(log_);

  EXPECT_EQ(ui_.line_texts(), (std::vector<std::string>{
                                  "正在检查更新（当前 V1.9）…",
                                  "已是最新版本（V1.9）",
                                  "正在检查更新（当前 V1.9）…",
                                  "[警告] 更新获取失败：版本号为空",
                                  "正在检查更新（当前 V1.9）…",
                                  "发现新版本 V1.10",
                              }));
  ASSERT_EQ(ui_.dialogs.size(), 3u);
  EXPECT_EQ(ui_.dialogs[0].content, "当前已是最新版本（V1.9）。");
  EXPECT_EQ(ui_.dialogs[0].icon, DialogIcon::Information);
  EXPECT_EQ(ui_.dialogs[1].content, "更新获取失败：版本号为空\n\n可继续使用当前版本。");
  EXPECT_EQ(ui_.dialogs[1].icon, DialogIcon::Warning);
  EXPECT_EQ(ui_.dialogs[2].instruction, "发现新版本 V1.10");
  for (const auto& d : ui_.dialogs) {
    EXPECT_EQ(d.title, "检查更新");
    EXPECT_TRUE(d.owned);
  }
}

// The tray menu is used again while the offer is open and again while the
// download runs: each time the log says why nothing new begins.
TEST_F(UpdateFlowsTest, ASecondRequestWhileOneRunsSaysWhyInTheLog) {
  std::atomic<bool> asked_during_download = false;
  test::FakeHttpServer server;
  test::FakeResponse package{200, "MZ too small"};  // the update fails after the download
  package.hold_while = [&] { return !asked_during_download.load(); };
  server.answer("/new.exe", package);
  UpdateInfo info;
  info.version = "1.9.1";
  info.url = test::https_address_of(server.port(), "/new.exe");
  result_ = UpdateAvailable{info};
  auto f = flows(true);
  ui_.during_dialog = [&] {
    if (ui_.dialogs.size() == 1) f.check_on_request(log_);  // the offer
  };
  progress_.while_open = [&] {
    if (asked_during_download) return;
    f.check_on_request(log_);
    asked_during_download = true;
  };
  ui_.answers.push_back(FakeUi::Button{100});  // "开始更新"
  ui_.answers.push_back(FakeUi::Button{101});  // "稍后再说" after the failure
  f.check_on_request(log_);
  EXPECT_EQ(checks_, 1);
  EXPECT_EQ(progress_.dialogs.size(), 1u);
  EXPECT_EQ(ui_.line_texts(), (std::vector<std::string>{
                                  "正在检查更新（当前 V1.9）…",
                                  "发现新版本 V1.9",
                                  "上一次检查更新尚未结束，请先处理已打开的更新对话框",
                                  "正在下载更新，请稍候…",
                              }));

  // Afterwards a request checks again.
  ui_.during_dialog = nullptr;
  result_ = UpToDate{"1.9.0"};
  f.check_on_request(log_);
  EXPECT_EQ(checks_, 2);
  EXPECT_EQ(ui_.line_texts().back(), "已是最新版本（V1.9）");
}

// A build without a valid signature of its own and without a trusted
// publisher could never accept a download: it asks no manifest and offers
// nothing; asked by the operator it says why.
TEST_F(UpdateFlowsTest, ABuildThatCannotUpdateItselfOffersNothing) {
  const std::string reason = "当前程序没有有效的数字签名，也未设定可信的发布者，无法确认新版本的来源";
  const std::string line = "自动更新已关闭：" + reason;
  platform_.own_signer.reset();
  result_ = available("1.9.1");
  auto at_start = flows(false);
  EXPECT_EQ(at_start.unavailable(), reason);
  EXPECT_EQ(at_start.offer(std::get<UpdateAvailable>(result_).info), UpdateOutcome::Declined);
  EXPECT_TRUE(ui_.dialogs.empty());

  auto on_request = flows(true);
  on_request.check_on_request(log_);
  on_request.check_on_request(log_);
  EXPECT_EQ(checks_, 0) << "no manifest is asked";
  EXPECT_EQ(platform_.downloads, 0);
  EXPECT_EQ(ui_.line_texts(), (std::vector<std::string>{line, line}));
  ASSERT_EQ(ui_.dialogs.size(), 2u);
  EXPECT_EQ(ui_.dialogs[0].title, "检查更新");
  EXPECT_EQ(ui_.dialogs[0].content, line + "。\n\n可继续使用当前版本。");
  EXPECT_EQ(ui_.dialogs[0].icon, DialogIcon::Information);
  EXPECT_TRUE(ui_.dialogs[0].owned);

  // With a trusted publisher the same unsigned build checks and offers.
  UpdateEnvironment env{ui_, progress_, platform_, {}, true, "1.9.0", "Quorlo", std::chrono::seconds(5)};
  UpdateFlows trusting(env, [this] {
    ++checks_;
    return result_;
  });
  EXPECT_EQ(trusting.unavailable(), std::nullopt);
  ui_.answers.push_back(FakeUi::Button{101});
  trusting.check_on_request(log_);
  EXPECT_EQ(checks_, 1);
  EXPECT_EQ(ui_.dialogs.back().instruction, "发现新版本 V1.9");
}

}  // namespace
}  // namespace qlws
