// run_update over a fake platform with real files: the offer, every failure
// with the files it leaves, the retry, and the hand-over to the new program.
#include <gtest/gtest.h>

#include "main/update/self_replacement.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_ui.hpp"
#include "support/temp_dir.hpp"
#include "update/update_fakes.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::FakeUi;
using test::read_file;

// The start button of the offer and the retry button of the failure dialog share the id 100, and
// kLater serves both dialogs. What an answer means therefore depends on the dialog that takes it.
constexpr int kStart = 100;
constexpr int kLater = 101;
constexpr int kRetry = 100;
const std::string kOld = "old program";

// Gives exactly size bytes with start counted in: executable(65535) is MZ followed by 65,533 times
// x. Only the length and the first bytes look like a program; signer and version are set on the
// fake platform.
std::string executable(std::size_t size, std::string_view start = "MZ") {
  std::string bytes(start);
  bytes.resize(size, 'x');
  return bytes;
}

// The order of the members matters: the three paths are built from dir_, and platform_ is
// constructed from exe_, so both must be declared after what they use. Dialogs, requests and
// events pile up over several runs within one test, which is why the looping tests clear or count
// them.
class SelfReplacementTest : public ::testing::Test {
 protected:
  SelfReplacementTest() : platform_(exe_) {
    test::write_file(exe_, kOld);
    info_.version = "1.9.1";
    // The blanks around the address make the successful runs also show that run_update trims it.
    info_.url = "  " + test::https_address_of(server_.port(), "/new.exe") + " ";
  }

  // Runs one update and notes the hand-over steps in events_ as they happen. The start is noted by
  // the platform and the other three by the hand-over callbacks, so a single list shows their
  // order across both objects.
  UpdateOutcome run() {
    ProgramHandOver hand_over;
    hand_over.release = [this] { events_.push_back("release"); };
    hand_over.resume = [this] { events_.push_back("resume"); };
    hand_over.end_process = [this] { events_.push_back("end"); };
    platform_.on_start = [this] { events_.push_back("start"); };
    // The bare false is what the dialogs report as owned; TheSignerThatIsAccepted passes true and
    // sees it there.
    UpdateEnvironment env{ui_, progress_, platform_, hand_over, false, "1.9.0", "", 10s};
    return run_update(env, info_);
  }

  // The failure dialogs' first lines, in order.
  std::vector<std::string> failures() const {
    std::vector<std::string> out;
    for (const auto& d : ui_.dialogs) {
      // The offer is recorded in the same list and is skipped by its title.
      if (d.title != "更新失败") continue;
      EXPECT_TRUE(d.content.ends_with("\n\n可重试，或稍后继续使用当前版本。")) << d.content;
      // Keeps what stands before the first blank line, so the shared closing advice, checked just
      // above, need not be repeated in the expected texts.
      out.push_back(d.content.substr(0, d.content.find("\n\n")));
    }
    return out;
  }

  // Can be called again during a run: the next request then gets the new body, which the retry
  // test relies on.
  void serve(std::string body) { server_.answer("/new.exe", FakeResponse{200, std::move(body)}); }
  // Answers are appended to those still queued, so a test that loops has to script as many as one
  // run uses, or clear the rest.
  void answer(std::initializer_list<int> buttons) {
    for (int id : buttons) ui_.answers.push_back(FakeUi::Button{id});
  }
  bool exists(const std::filesystem::path& p) const { return std::filesystem::exists(p); }

  test::TempDir dir_;
  std::filesystem::path exe_ = dir_ / "quorlo_list_web_server.exe";
  std::filesystem::path new_ = dir_ / "quorlo_list_web_server.exe.new";
  std::filesystem::path bak_ = dir_ / "quorlo_list_web_server.exe.bak";
  FakeHttpServer server_;
  FakeUi ui_;
  test::FakeProgressPort progress_;
  test::FakeUpdatePlatform platform_;
  UpdateInfo info_;
  std::vector<std::string> events_;
};

TEST_F(SelfReplacementTest, TheOfferAndItsTwoContents) {
  answer({kLater});
  EXPECT_EQ(run(), UpdateOutcome::Declined);
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  const TaskDialog& offer = ui_.dialogs[0];
  EXPECT_EQ(offer.title, "检查更新");
  // Only the first two numbers of a version are shown, so going from 1.9.0 to 1.9.1 reads V1.9 on
  // both sides. The second half uses V1.10 to show that a V already present is not doubled.
  EXPECT_EQ(offer.instruction, "发现新版本 V1.9");
  EXPECT_EQ(offer.content,
            "当前版本 V1.9\n\n建议尽快更新。\n点击「开始更新」将自动下载并替换本程序；"
            "也可稍后再说，继续使用当前版本。");
  EXPECT_EQ(offer.icon, DialogIcon::Information);
  ASSERT_EQ(offer.buttons.size(), 2u);
  EXPECT_EQ(offer.buttons[0].id, kStart);
  EXPECT_EQ(offer.buttons[0].text, "开始更新");
  EXPECT_EQ(offer.buttons[1].id, kLater);
  EXPECT_EQ(offer.buttons[1].text, "稍后再说");
  // The default is to wait, so pressing Enter without reading does not start a replacement.
  EXPECT_EQ(offer.default_button, kLater);
  EXPECT_FALSE(offer.owned);
  // Nothing may be downloaded before the user agrees.
  EXPECT_TRUE(server_.requests().empty());

  info_.version = "V1.10";
  // The blanks and the line break come back unchanged in the content: notes are not trimmed, and
  // their presence selects the shorter advice text.
  info_.notes = "  修复问题\n";
  ui_.answers.push_back(FakeUi::Button{kDialogCancelId});  // Esc declines too
  EXPECT_EQ(run(), UpdateOutcome::Declined);
  EXPECT_EQ(ui_.dialogs[1].instruction, "发现新版本 V1.10");
  EXPECT_EQ(ui_.dialogs[1].content,
            "当前版本 V1.9\n\n建议尽快更新。点击「开始更新」将自动下载并替换；也可稍后再说。\n\n"
            "  修复问题\n");
  EXPECT_EQ(read_file(exe_), kOld);
}

TEST_F(SelfReplacementTest, ASignedExecutableReplacesTheProgram) {
  // 65,536 bytes is the smallest size that passes; the next test has one byte less refused.
  const std::string fresh = executable(65536);
  serve(fresh);
  answer({kStart});
  EXPECT_EQ(run(), UpdateOutcome::Replaced);
  EXPECT_EQ(read_file(exe_), fresh);
  EXPECT_EQ(read_file(bak_), kOld);
  EXPECT_FALSE(exists(new_));
  ASSERT_EQ(platform_.started.size(), 1u);
  EXPECT_EQ(platform_.started[0], exe_);
  // The old program lets go before the new one starts, then ends.
  EXPECT_EQ(events_, (std::vector<std::string>{"release", "start", "end"}));
  // The download was held open through both renames, and the file that went
  // in is the one that was checked: it moved through its handle.
  EXPECT_EQ(platform_.renames_while_held,
            (std::vector<std::string>{"quorlo_list_web_server.exe -> quorlo_list_web_server.exe.bak",
                                      "quorlo_list_web_server.exe.new => quorlo_list_web_server.exe"}));
  // The hold must be given back by the end of the run, here and after the failures below.
  EXPECT_EQ(platform_.held_open, 0);

  const auto requests = server_.requests();
  // A single request: the file that was checked is the one installed, not a second download.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
  EXPECT_TRUE(requests[0].header("User-Agent").value_or("").starts_with("Quorlo-ListWebServer/"));
  ASSERT_EQ(progress_.dialogs.size(), 1u);
  EXPECT_EQ(progress_.dialogs[0].instruction, "正在下载新版本 V1.9");
  EXPECT_FALSE(progress_.dialogs[0].owned);
  ASSERT_FALSE(progress_.seen.empty());
  // The last snapshot must show the complete size, so the dialog does not close on a stale count.
  EXPECT_EQ(progress_.seen.back().received, 65536u);
  EXPECT_EQ(progress_.seen.back().total, 65536u);
  EXPECT_TRUE(failures().empty());
}

TEST_F(SelfReplacementTest, RefusedDownloadsLeaveTheProgramAlone) {
  // Equal to the signer the running program has in the fake platform. The whole subject is
  // compared, not just the name: C=US instead of C=CN is refused. Since both names read Quorlo in
  // that case, the message quotes the subjects instead.
  const CodeSigner ours{"Quorlo", "CN=Quorlo, O=Quorlo, C=CN"};
  // Each case spoils one property and keeps the others good, so the failure text shows which check
  // refused the file. The signer and version fields can hold an error in place of a value, which
  // stands for a file whose signature or version cannot be read.
  struct Case {
    const char* what;
    std::string body;
    Result<CodeSigner> signer;
    Result<std::string> version;
    std::string failure;
  } cases[] = {
      {"65,535 bytes", executable(65535), ours, "1.9.1", "下载文件过小，可能不是有效的安装包"},
      {"no MZ header", executable(70000, "PK"), ours, "1.9.1", "下载文件不是有效的 Windows 程序（缺少 MZ 头）"},
      {"signature refused", executable(70000), fail("文件没有数字签名 (os error 0x800B0100)"), "1.9.1",
       "无法校验下载文件：文件没有数字签名 (os error 0x800B0100)"},
      {"another signer", executable(70000), CodeSigner{"Someone Else", "CN=Someone Else"}, "1.9.1",
       "无法校验下载文件：新版本的签名者（Someone Else）与当前程序的发布者（Quorlo）不一致"},
      {"the same name from someone else", executable(70000), CodeSigner{"Quorlo", "CN=Quorlo, O=Quorlo, C=US"},
       "1.9.1",
       "无法校验下载文件：新版本的签名者（CN=Quorlo, O=Quorlo, C=US）与当前程序的发布者（CN=Quorlo, "
       "O=Quorlo, C=CN）不一致"},
      // The same signer's build is no update unless it is newer.
      {"the running version", executable(70000), ours, "1.9.0",
       "下载文件的版本 1.9.0 不比当前版本 1.9.0 新，不会用它替换当前程序"},
      {"an older build", executable(70000), ours, "1.8.12",
       "下载文件的版本 1.8.12 不比当前版本 1.9.0 新，不会用它替换当前程序"},
      {"no version record", executable(70000), ours, fail("找不到映像文件中指定的资源类型。 (os error 1813)"),
       "无法读取下载文件的版本信息：找不到映像文件中指定的资源类型。 (os error 1813)"},
  };
  for (const auto& c : cases) {
    serve(c.body);
    platform_.new_signer = c.signer;
    platform_.new_version = c.version;
    // Without this, failures() would also return the dialogs of the earlier cases.
    ui_.dialogs.clear();
    // The first answer accepts the offer, the second leaves the failure dialog without a retry,
    // which makes the outcome GaveUp.
    answer({kStart, kLater});
    EXPECT_EQ(run(), UpdateOutcome::GaveUp) << c.what;
    EXPECT_EQ(failures(), std::vector<std::string>{c.failure}) << c.what;
    EXPECT_EQ(read_file(exe_), kOld) << c.what;
    EXPECT_FALSE(exists(new_)) << c.what << ": the refused download is removed";
    EXPECT_FALSE(exists(bak_)) << c.what;
    EXPECT_TRUE(platform_.started.empty()) << c.what;
    EXPECT_EQ(platform_.held_open, 0) << c.what;
  }
  // No case got as far as release, so the running program never had to let go of anything.
  EXPECT_TRUE(events_.empty());
}

TEST_F(SelfReplacementTest, TheSignerThatIsAccepted) {
  serve(executable(70000));
  answer({kStart});
  platform_.own_signer.reset();  // an unsigned build: the build's publisher, by name
  // Without a signature of its own the program has only a publisher name to compare, so the
  // unrelated O=Anyone in the subject does not matter.
  platform_.new_signer = CodeSigner{"Build Setting", "CN=Build Setting, O=Anyone"};
  // No callback is set here, and the replacement must still run to its end.
  ProgramHandOver hand_over;
  UpdateEnvironment env{ui_, progress_, platform_, hand_over, true, "1.9.0", "Build Setting", 10s};
  EXPECT_EQ(run_update(env, info_), UpdateOutcome::Replaced) << testing::PrintToString(failures());

  // Unsigned, and no publisher set: refused before anything is downloaded.
  test::write_file(exe_, kOld);
  // The first half has put a new program in place and left a request in the log, so the old
  // content is restored and the count taken before the second run.
  const auto asked = server_.requests().size();
  env.trusted_publisher.clear();
  answer({kStart, kLater});
  EXPECT_EQ(run_update(env, info_), UpdateOutcome::GaveUp);
  EXPECT_EQ(failures(), std::vector<std::string>{
                            "当前程序没有有效的数字签名，也未设定可信的发布者，无法确认新版本的来源，"
                            "已停止自动更新"});
  EXPECT_EQ(server_.requests().size(), asked);
  EXPECT_TRUE(ui_.dialogs.back().owned);
}

// Separates failures before the file exists from those while it is written. The write case breaks
// after 20,000 of 70,000 bytes and leaves the partial file behind; remove_update_leftovers is what
// clears such a file. A 404 is reported with its address, a 304 by its status alone.
TEST_F(SelfReplacementTest, DownloadFailures) {
  struct Case {
    const char* what;
    FakeResponse answer;
    std::string fail_create;
    std::optional<std::size_t> fail_write_after;
    std::string failure;
    bool partial_file_stays;
  } cases[] = {
      {"404", {404, "no"}, "", {}, "下载失败：" + server_.url("/new.exe") + " 返回 HTTP 404", false},
      {"304", {304, ""}, "", {}, "下载失败：HTTP 304", false},
      {"create", {200, executable(70000)}, "拒绝访问。 (os error 5)", {},
       "创建临时文件失败：拒绝访问。 (os error 5)", false},
      {"write", {200, executable(70000)}, "", 20000, "写入下载文件失败：磁盘已满 (os error 112)", true},
  };
  for (const auto& c : cases) {
    server_.answer("/new.exe", c.answer);
    // Both faults are assigned in each round, so one case's fault does not carry over into the
    // next.
    platform_.fail_create = c.fail_create;
    platform_.fail_write_after = c.fail_write_after;
    ui_.dialogs.clear();
    answer({kStart, kLater});
    EXPECT_EQ(run(), UpdateOutcome::GaveUp) << c.what;
    EXPECT_EQ(failures(), std::vector<std::string>{c.failure}) << c.what;
    EXPECT_EQ(read_file(exe_), kOld) << c.what;
    EXPECT_EQ(exists(new_), c.partial_file_stays) << c.what;
    // Clears the partial file of the write case; removing a file that is not there is no error.
    std::filesystem::remove(new_);
  }

  // A body that breaks off is a failure to write the download.
  FakeResponse cut{200, executable(70000)};
  // The connection ends after 30,000 of 70,000 bytes.
  cut.cut_after = 30000;
  server_.answer("/new.exe", cut);
  // The last case left a write fault at 20,000 bytes. It would strike before the cut at 30,000 and
  // give a message with the same beginning, so the test would pass for the wrong reason.
  platform_.fail_write_after.reset();
  ui_.dialogs.clear();
  answer({kStart, kLater});
  EXPECT_EQ(run(), UpdateOutcome::GaveUp);
  ASSERT_EQ(failures().size(), 1u);
  // Only the beginning is compared, because the rest is the reason given for the broken transfer.
  EXPECT_TRUE(failures()[0].starts_with("写入下载文件失败：")) << failures()[0];
  EXPECT_EQ(read_file(exe_), kOld);
}

// The package comes over https and its redirects keep to https; nothing is
// asked of an address that is not https.
TEST_F(SelfReplacementTest, AddressesThatAreRefused) {
  // The first address is https, but its redirect leads to the plain one, which the refusal must
  // catch after one request.
  server_.answer("/down", test::redirect_to(server_.url("/new.exe")));
  serve(executable(70000));
  // requests counts what one attempt may send. An address of blanks is trimmed to nothing and has
  // its own message, and the scheme is still recognised as plain when written HTTP.
  struct Case {
    std::string url;
    std::string failure;
    std::size_t requests;
  } cases[] = {
      {"   ", "更新包地址为空", 0},
      {" " + server_.url("/new.exe"), "更新包地址不是 https 地址，不会从它下载：" + server_.url("/new.exe"), 0},
      {"HTTP://127.0.0.1:1/new.exe", "更新包地址不是 https 地址，不会从它下载：HTTP://127.0.0.1:1/new.exe", 0},
      {test::https_address_of(server_.port(), "/down"),
       "下载失败：" + server_.url("/down") + " 重定向到 " + server_.url("/new.exe") + "，未跟随", 1},
  };
  for (const auto& c : cases) {
    info_.url = c.url;
    ui_.dialogs.clear();
    const auto asked = server_.requests().size();
    // Three answers make two attempts: accept, retry, then give up.
    answer({kStart, kRetry, kLater});
    EXPECT_EQ(run(), UpdateOutcome::GaveUp) << c.url;
    // "重试" tries the whole attempt again, with the same end.
    EXPECT_EQ(failures(), (std::vector<std::string>{c.failure, c.failure})) << c.url;
    // The redirect case allows 2 requests for its two attempts; following the redirect would make
    // it 4.
    EXPECT_EQ(server_.requests().size() - asked, 2 * c.requests) << c.url;
    EXPECT_EQ(read_file(exe_), kOld) << c.url;
  }
}

TEST_F(SelfReplacementTest, FailedBackupLeavesTheProgramInPlace) {
  serve(executable(70000));
  // Makes the first of the two renames fail, so the program has not moved and there is nothing to
  // put back.
  platform_.failing_renames.insert({exe_, bak_});
  answer({kStart, kLater});
  EXPECT_EQ(run(), UpdateOutcome::GaveUp);
  EXPECT_EQ(failures(), std::vector<std::string>{
                            "无法备份旧程序（请检查目录写权限，勿放在受保护目录）：拒绝访问。 (os error 5)"});
  EXPECT_EQ(read_file(exe_), kOld);
  EXPECT_FALSE(exists(bak_));
  EXPECT_EQ(platform_.held_open, 0);
  EXPECT_TRUE(events_.empty());
}

TEST_F(SelfReplacementTest, FailedSwapPutsTheBackupBack) {
  serve(executable(70000));
  // The backup rename succeeds and the second one fails, so for a moment there is no executable at
  // its path. The run has to rename the backup back and remove the download before it reports the
  // failure.
  platform_.failing_renames.insert({new_, exe_});
  answer({kStart, kLater});
  EXPECT_EQ(run(), UpdateOutcome::GaveUp);
  EXPECT_EQ(failures(), std::vector<std::string>{"无法写入新程序：拒绝访问。 (os error 5)"});
  EXPECT_EQ(read_file(exe_), kOld);
  EXPECT_FALSE(exists(bak_));
  EXPECT_FALSE(exists(new_));
  EXPECT_EQ(platform_.held_open, 0);
  // Release comes only after both renames have succeeded, so a failed swap needs no resume.
  EXPECT_TRUE(events_.empty());
}

TEST_F(SelfReplacementTest, RetryDownloadsAgain) {
  serve(executable(100));
  answer({kStart, kRetry});
  // The second attempt finds a good build.
  ui_.during_dialog = [this] {
    // The hook also runs for the offer, where dialogs.back() has another title. Serving the good
    // build there would make the first attempt succeed and leave nothing to retry.
    if (ui_.dialogs.back().title == "更新失败") serve(executable(70000));
  };
  EXPECT_EQ(run(), UpdateOutcome::Replaced);
  // Two requests show that a retry starts over and does not reuse the refused file.
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(platform_.downloads, 2);
  EXPECT_EQ(failures(), std::vector<std::string>{"下载文件过小，可能不是有效的安装包"});
  EXPECT_EQ(read_file(exe_), executable(70000));
}

TEST_F(SelfReplacementTest, FailedStartPutsTheOldProgramBack) {
  serve(executable(70000));
  platform_.fail_start = "找不到指定的文件。 (os error 2)";
  answer({kStart, kLater});
  EXPECT_EQ(run(), UpdateOutcome::GaveUp);
  EXPECT_EQ(failures(), std::vector<std::string>{"新版本启动失败：找不到指定的文件。 (os error 2)"});
  // The start is noted even though it fails. By then release has run, so resume must follow, and
  // end must not: this process goes on as the current version.
  EXPECT_EQ(events_, (std::vector<std::string>{"release", "start", "resume"}));
  // The program that ran is the executable again; the one that did not start is gone.
  EXPECT_EQ(read_file(exe_), kOld);
  EXPECT_FALSE(exists(bak_));
  EXPECT_FALSE(exists(new_));
}

TEST_F(SelfReplacementTest, RetryAfterAFailedStartKeepsTheOldProgramAsTheBackup) {
  serve(executable(70000));
  platform_.fail_start = "拒绝访问。 (os error 5)";
  answer({kStart, kRetry});
  ui_.during_dialog = [this] {
    // The start fails once and works on the retry, after the user has seen the failure.
    if (ui_.dialogs.back().title == "更新失败") platform_.fail_start.clear();
  };
  EXPECT_EQ(run(), UpdateOutcome::Replaced);
  EXPECT_EQ(events_, (std::vector<std::string>{"release", "start", "resume", "release", "start", "end"}));
  EXPECT_EQ(read_file(exe_), executable(70000));
  // This holds only if the first attempt was undone before the second began. Otherwise the retry
  // would back up the build that failed to start, and the old program would be lost.
  EXPECT_EQ(read_file(bak_), kOld);
  EXPECT_FALSE(exists(new_));
}

TEST_F(SelfReplacementTest, FailedStartWhoseSwapBackFailsKeepsAnExecutable) {
  // Each of the two renames back fails in turn: the directory still has an
  // executable, and the old program is either it or the backup.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "new → download file" : "backup → executable");
    // The round before leaves the new build at this path, so the old program is written again.
    test::write_file(exe_, kOld);
    // Undoing takes two renames: the new program back to the download file, then the backup to the
    // executable. If the first fails, nothing has moved. If the second fails, the new program has
    // to return to its place, so both rounds end with the same files.
    platform_.failing_renames = {first ? std::pair{exe_, new_} : std::pair{bak_, exe_}};
    serve(executable(70000));
    platform_.fail_start = "拒绝访问。 (os error 5)";
    // Drops answers an earlier round may have left, so that this one starts with the offer's.
    ui_.answers.clear();
    answer({kStart, kLater});
    EXPECT_EQ(run(), UpdateOutcome::GaveUp);
    EXPECT_EQ(read_file(exe_), executable(70000));
    EXPECT_EQ(read_file(bak_), kOld);
    EXPECT_FALSE(exists(new_));
  }
}

TEST_F(SelfReplacementTest, ProgressAndCancel) {
  // The answer comes late, so the dialog is open before any byte arrives.
  // (The body fits the loopback's buffers: under Wine the scripted server
  // could not end while a write to a client that stopped reading is pending.)
  const std::string big = executable(96 * 1024);
  FakeResponse late{200, big};
  late.delay = 300ms;
  server_.answer("/new.exe", late);
  answer({kStart});
  // Asks for the cancel at once, while the 300 ms delay still holds the answer back.
  progress_.cancel_after = 0;
  EXPECT_EQ(run(), UpdateOutcome::Cancelled);
  EXPECT_FALSE(exists(new_));
  EXPECT_EQ(read_file(exe_), kOld);
  // A cancel is the user's choice, so it ends the run without a failure dialog.
  EXPECT_TRUE(failures().empty());
  EXPECT_TRUE(events_.empty());

  // Without a cancel the dialog keeps running until the bytes have arrived.
  progress_.cancel_after.reset();
  progress_.seen.clear();
  int ticks = 0;
  // Counts turns of the dialog's loop. It refers to a local, which outlives the run below.
  progress_.while_open = [&] { ++ticks; };
  answer({kStart});
  EXPECT_EQ(run(), UpdateOutcome::Replaced);
  ASSERT_FALSE(progress_.seen.empty());
  for (const auto& s : progress_.seen) {
    // Before the first bytes the total may still be unknown, so it is compared only once something
    // has arrived.
    if (s.received > 0) {
      EXPECT_EQ(s.total, big.size());
    }
  }
  EXPECT_EQ(progress_.seen.back().received, big.size());
  EXPECT_GT(ticks, 0) << "the dialog's loop ran while the worker downloaded";
}

TEST_F(SelfReplacementTest, LeftoversAreRemoved) {
  test::write_file(new_, "partial");
  test::write_file(bak_, "older");
  remove_update_leftovers(platform_);
  EXPECT_FALSE(exists(new_));
  EXPECT_FALSE(exists(bak_));
  // The clean-up takes the two side files and leaves the program itself.
  EXPECT_EQ(read_file(exe_), kOld);
  remove_update_leftovers(platform_);  // nothing there: no complaint
}

TEST(DownloadProgressTest, PercentAndText) {
  // A total of 0 is treated like an unknown one, which avoids a division by zero. 7000 of 5000
  // would be 140 percent and is capped at 100, while 1 of 3 is cut to 33. Sizes change unit at
  // 1024: 1536 bytes read 1.5 KB, and 512 stay in bytes.
  struct Case {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    std::optional<int> percent;
    const char* text;
  } cases[] = {
      {0, std::nullopt, std::nullopt, "已下载 0 B"},
      {512, std::nullopt, std::nullopt, "已下载 512 B"},
      {1536, 3072, 50, "已下载 1.5 KB / 3.0 KB（50%）"},
      {3 << 20, 6 << 20, 50, "已下载 3.0 MB / 6.0 MB（50%）"},
      {100, 0, std::nullopt, "已下载 100 B"},
      {7000, 5000, 100, "已下载 6.8 KB / 4.9 KB（100%）"},
      {1, 3, 33, "已下载 1 B / 3 B（33%）"},
  };
  for (const auto& c : cases) {
    ProgressSnapshot s;
    s.received = c.received;
    s.total = c.total;
    EXPECT_EQ(progress_percent(s), c.percent) << c.text;
    EXPECT_EQ(progress_text(s), c.text);
  }
}

}  // namespace
}  // namespace qlws
