// The self-update in the window program: the download's progress dialog over
// the running window (its bar and text, the 300 ms tick going on, "取消",
// "退出"), the tray's "检查更新" with the hand-over to the new program, the
// check at start-up once the window serves, and the tray promotion after the
// icon is added.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <thread>

#include "common/background_work.hpp"

#include "main/update/update_info.hpp"
#include "main/win32/program_update.hpp"
#include "main/win32/progress_dialog.hpp"
#include "support/fake_http_server.hpp"
#include "update/update_fakes.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

const std::string kCheckTitle = "检查更新";
constexpr int kStart = 100;
constexpr int kLater = 101;
constexpr int kCancelButton = 100;

// Whether any window of the dialog shows this text (Wine builds a task
// dialog from ordinary child controls).
bool shows_text(HWND dialog, const std::string& text) {
  struct Search {
    std::wstring wanted;
    bool found = false;
  } search{win::wide(text)};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (win::window_text(child).find(win::narrow(s.wanted)) != std::string::npos) s.found = true;
        return !s.found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int bar_position(HWND dialog) {
  HWND bar = child_of_class(dialog, PROGRESS_CLASSW);
  return bar ? static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)) : -1;
}

bool mutex_exists(const wchar_t* name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

// Whether another handle could not take the directory's lock now.
bool directory_locked(const std::filesystem::path& dir) {
  return claim_program_directory(dir, InstanceEdition::Window).held_elsewhere;
}

std::string executable(std::size_t size) {
  std::string bytes("MZ");
  bytes.resize(size, 'x');
  return bytes;
}

const ProgressDialog kDownloadDialog{kCheckTitle, "正在下载新版本 V1.9", true};

class UpdateWindowTest : public WindowTest {
 protected:
  UpdateWindowTest() { write_file(exe_, "old program"); }

  // The program with the tray command wired to a ProgramUpdate over the
  // fake platform; the manifest says what `result_` says.
  // With `at_start`, the check at start-up says what `result_` says too.
  void start_with_update(bool at_start = false) {
    update_ = std::make_unique<win::ProgramUpdate>(
        guard_, platform_, [this] { return result_; }, [this] { events_.push_back("end"); });
    check_update_ = [this](DialogPort& dialogs) { update_->on_request(dialogs); };
    if (at_start) check_update_at_start_ = [this](HttpCancel&) { return result_; };
    offer_update_ = [this](DialogPort& dialogs, const UpdateInfo& info) { update_->offer(dialogs, info); };
    make_program();
    update_->attach(*program_);
    auto started = program_->start();
    ASSERT_TRUE(started) << started.error();
  }

  void offer(std::size_t size) {
    server_.answer("/new.exe", FakeResponse{200, executable(size)});
    UpdateInfo info;
    info.version = "1.9.1";
    info.url = https_address_of(server_.port(), "/new.exe");
    result_ = UpdateAvailable{info};
  }

  // At the moment the new program is started: what the old one still holds.
  struct HeldAtStart {
    bool list_service = true;
    bool tray_icon = true;
    bool lock = true;
  };
  void watch_start() {
    platform_.on_start = [this] {
      held_.list_service = app().services().list_running();
      held_.tray_icon = program_->window().tray().added();
      held_.lock = any_guard_held();
    };
  }

  // The single-instance mutex or the directory's lock; both are let go
  // before the new program starts, and both are taken back after a failed start.
  bool any_guard_held() const { return mutex_exists(kLock) || directory_locked(dir_.path()); }
  bool whole_guard_held() const { return mutex_exists(kLock) && directory_locked(dir_.path()); }

  static constexpr const wchar_t* kLock = L"Quorlo列表网站服务器-测试锁";
  std::filesystem::path exe_ = dir_ / "quorlo_list_web_server.exe";
  FakeUpdatePlatform platform_{exe_};
  FakeHttpServer server_;
  win::SingleInstance guard_{kLock, dir_.path()};
  UpdateCheckResult result_ = UpToDate{"1.9.0"};
  std::vector<std::string> events_;
  HeldAtStart held_;
  std::unique_ptr<win::ProgramUpdate> update_;
};

TEST_F(UpdateWindowTest, TheDownloadDialogShowsItsProgressWhileTheWindowTicks) {
  start();
  DownloadProgress progress;
  progress.start(4096);
  progress.add(1024);
  win::Win32ProgressDialog port;
  DialogAnswers answers;
  bool main_enabled = true, quarter = false, line_shown = false, full = false;
  int bar_at_quarter = -1, bar_at_full = -1;
  answers.act(kCheckTitle, [&](HWND dialog) {
    main_enabled = IsWindowEnabled(main());
    quarter = pump_until([&] { return shows_text(dialog, "已下载 1.0 KB / 4.0 KB（25%）"); });
    bar_at_quarter = bar_position(dialog);
    // A serving thread's line reaches the log on the window's tick.
    app().state().service_events.sender().send(
        ServiceLogLine{"下载期间的一行", LogLevel::Info, LogSource::Program});
    line_shown = pump_until([&] { return text(win::kLogPanel).find("下载期间的一行") != std::string::npos; });
    progress.add(3072);
    full = pump_until([&] { return shows_text(dialog, "已下载 4.0 KB / 4.0 KB（100%）"); });
    bar_at_full = bar_position(dialog);
    progress.finish();
  });
  port.show_progress(kDownloadDialog, progress);
  EXPECT_TRUE(answers.all_answered());
  EXPECT_FALSE(main_enabled);
  EXPECT_TRUE(quarter);
  EXPECT_EQ(bar_at_quarter, 25);
  EXPECT_TRUE(line_shown);
  EXPECT_TRUE(full);
  EXPECT_EQ(bar_at_full, 100);
  EXPECT_FALSE(progress.cancel_requested());
  EXPECT_TRUE(thread_windows_titled(kCheckTitle).empty());
  EXPECT_TRUE(IsWindowEnabled(main()));
}

TEST_F(UpdateWindowTest, CancelAsksTheDownloadToStopAndWaitsForIt) {
  start();
  const struct {
    const char* name;
    UINT message;
    WPARAM wparam;
  } ways[] = {{"取消", TDM_CLICK_BUTTON, kCancelButton}, {"close box", WM_CLOSE, 0}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    DownloadProgress progress;  // no size known: the bar moves without a percentage
    progress.add(2048);
    win::Win32ProgressDialog port;
    DialogAnswers answers;
    bool asked = false, says = false, stays = false;
    answers.act(kCheckTitle, [&](HWND dialog) {
      pump_until([&] { return shows_text(dialog, "已下载 2.0 KB"); });
      PostMessageW(dialog, way.message, way.wparam, 0);
      asked = pump_until([&] { return progress.cancel_requested(); });
      says = pump_until([&] { return shows_text(dialog, "正在取消…"); });
      pump_until([] { return false; }, std::chrono::milliseconds(500));
      stays = IsWindow(dialog) != FALSE;
      progress.finish();
    });
    port.show_progress(kDownloadDialog, progress);
    EXPECT_TRUE(answers.all_answered());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(says);
    EXPECT_TRUE(stays) << "the dialog stays until the download has stopped";
    EXPECT_TRUE(thread_windows_titled(kCheckTitle).empty());
  }
}

TEST_F(UpdateWindowTest, ExitFromTheTrayDuringTheDownloadCancelsIt) {
  start();
  DownloadProgress progress;
  win::Win32ProgressDialog port([this] { return app().exiting(); });
  std::jthread worker([&](std::stop_token stop) {
    while (!progress.cancel_requested() && !stop.stop_requested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    progress.finish();
  });
  DialogAnswers answers;
  answers.act(kCheckTitle, [&](HWND) { app().run_command(CommandId::Exit, std::monostate{}); });
  port.show_progress(kDownloadDialog, progress);
  worker.join();
  EXPECT_TRUE(progress.cancel_requested());
  EXPECT_TRUE(app().exiting());
  EXPECT_EQ(win::run_message_loop(), 0);
}

TEST_F(UpdateWindowTest, TrayCheckHandsOverAndTakesAllBackWhenTheNewProgramDoesNotStart) {
  start_with_update();
  offer(70000);
  const bool tray_before = program_->window().tray().added();
  ASSERT_TRUE(app().services().list_running());
  watch_start();
  platform_.fail_start = "系统找不到指定的文件。 (os error 2)";
  DialogAnswers answers;
  answers.press(kCheckTitle, kStart);
  answers.press("更新失败", kLater);
  app().run_command(CommandId::CheckUpdate, std::monostate{});
  EXPECT_TRUE(answers.all_answered());

  EXPECT_FALSE(held_.list_service);
  EXPECT_FALSE(held_.tray_icon);
  EXPECT_FALSE(held_.lock);
  // Taken back: the lock, the tray icon, the services.
  EXPECT_TRUE(whole_guard_held());
  EXPECT_EQ(program_->window().tray().added(), tray_before);
  EXPECT_TRUE(app().services().list_running());
  EXPECT_TRUE(events_.empty());
  // The program that ran is the executable again.
  EXPECT_EQ(read_file(exe_), "old program");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "quorlo_list_web_server.exe.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "quorlo_list_web_server.exe.new"));
  EXPECT_TRUE(pump_until([&] {
    const std::string log = text(win::kLogPanel);
    return log.find("正在检查更新（当前 V1.9）…") != std::string::npos &&
           log.find("发现新版本 V1.9") != std::string::npos;
  })) << text(win::kLogPanel);
}

TEST_F(UpdateWindowTest, TrayCheckEndsTheProgramOnceTheNewOneRuns) {
  start_with_update();
  offer(70000);
  watch_start();
  DialogAnswers answers;
  answers.press(kCheckTitle, kStart);
  app().run_command(CommandId::CheckUpdate, std::monostate{});
  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(platform_.started, std::vector<std::filesystem::path>{exe_});
  EXPECT_FALSE(held_.list_service);
  EXPECT_FALSE(held_.tray_icon);
  EXPECT_FALSE(held_.lock);
  EXPECT_EQ(events_, std::vector<std::string>{"end"});
}

TEST_F(UpdateWindowTest, TrayHandOverEndsTheAppAsAnExitDoes) {
  start_with_update();
  offer(70000);
  // A cloud worker between its request and the write that records it: it
  // ends soon once asked to, and not before.
  std::atomic<bool> worker_ended = false;
  std::jthread worker([&] {
    BackgroundWork work;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!background_stop_requested() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    worker_ended = true;
  });
  // A visit that reaches the queue after the last tick, while the download
  // is checked.
  platform_.on_hold = [this] { app().log_sender().send(ServiceVisit{ServiceId::list(), "a.txt"}); };
  bool ended_at_start = false;
  std::uint64_t saved_at_start = 0;
  platform_.on_start = [&] {
    ended_at_start = worker_ended;
    const auto counts = load_startup_config(paths_).config.visit_counts;
    saved_at_start = counts.contains("a.txt") ? counts.at("a.txt") : 0;
  };
  DialogAnswers answers;
  answers.press(kCheckTitle, kStart);
  app().run_command(CommandId::CheckUpdate, std::monostate{});
  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(events_, std::vector<std::string>{"end"});
  // The new copy finds config.json with all of it, and this one has ended as by "退出".
  EXPECT_TRUE(ended_at_start);
  EXPECT_EQ(saved_at_start, 1u);
  EXPECT_TRUE(app().exiting());
}

TEST_F(UpdateWindowTest, TrayCheckUpToDateAnswersInADialogOwnedByTheWindow) {
  start_with_update();
  HWND owner = nullptr;
  std::string content;
  DialogAnswers answers;
  answers.act(kCheckTitle, [&](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    content = shows_text(dialog, "当前已是最新版本（V1.9）。") ? "shown" : "missing";
    PostMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
  });
  app().run_command(CommandId::CheckUpdate, std::monostate{});
  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(owner, main());
  EXPECT_EQ(content, "shown");
  EXPECT_TRUE(pump_until([&] { return text(win::kLogPanel).find("已是最新版本（V1.9）") != std::string::npos; }));
}

TEST_F(UpdateWindowTest, BeforeTheWindowTheSideFilesOfAnEarlierUpdateGo) {
  write_file(dir_ / "quorlo_list_web_server.exe.bak", "older");
  write_file(dir_ / "quorlo_list_web_server.exe.new", "partial");
  win::ProgramUpdate update(guard_, platform_, [this] { return result_; }, [this] { events_.push_back("end"); });
  update.remove_leftovers();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "quorlo_list_web_server.exe.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "quorlo_list_web_server.exe.new"));
  EXPECT_EQ(read_file(exe_), "old program");
  EXPECT_TRUE(whole_guard_held());
}

// The check at start-up runs once the window serves: a failure is a line in
// the log panel and no dialog.
TEST_F(UpdateWindowTest, AFailedCheckAtStartIsALogLine) {
  result_ = UpdateCheckFailed{"更新获取失败：请求超时"};
  start_with_update(true);
  EXPECT_TRUE(app().services().list_running());
  EXPECT_TRUE(pump_until([&] { return text(win::kLogPanel).find("[警告] 更新获取失败：请求超时") != std::string::npos; }))
      << text(win::kLogPanel);
  EXPECT_TRUE(thread_windows_titled(kCheckTitle).empty());
  EXPECT_TRUE(IsWindowEnabled(main()));
}

// An update found at start-up is offered over the running window, owned by
// it, and the hand-over lets go of the services, the icon and the lock.
TEST_F(UpdateWindowTest, AnUpdateFoundAtStartIsOfferedOverTheServingWindow) {
  offer(70000);
  watch_start();
  HWND owner = nullptr;
  bool served_while_open = false;
  DialogAnswers answers;
  answers.act(kCheckTitle, [&](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    served_while_open = app().services().list_running() && shows_text(dialog, "当前版本 V1.9");
    PostMessageW(dialog, TDM_CLICK_BUTTON, kStart, 0);
  });
  start_with_update(true);
  EXPECT_TRUE(pump_until([&] { return !events_.empty(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(owner, main());
  EXPECT_TRUE(served_while_open);
  EXPECT_EQ(platform_.started, std::vector<std::filesystem::path>{exe_});
  EXPECT_FALSE(held_.list_service);
  EXPECT_FALSE(held_.tray_icon);
  EXPECT_FALSE(held_.lock);
  EXPECT_EQ(events_, std::vector<std::string>{"end"});
  EXPECT_EQ(read_file(exe_), executable(70000));
}

// An unsigned build with no trusted publisher: at start it asks nothing and
// shows nothing, its log says why once after the start-up lines, and the
// tray's "检查更新" says so again.
TEST_F(UpdateWindowTest, AnUnsignedBuildWithoutPublisherSaysOnceThatItDoesNotUpdate) {
  const std::string line = "自动更新已关闭：当前程序没有有效的数字签名，也未设定可信的发布者，无法确认新版本的来源";
  platform_.own_signer.reset();
  offer(70000);
  int checks = 0;
  update_ = std::make_unique<win::ProgramUpdate>(
      guard_, platform_,
      [this, &checks] {
        ++checks;
        return result_;
      },
      [this] { events_.push_back("end"); }, win::UpdateBuild{"1.9.0", "https://127.0.0.1:1/m", ""});
  update_->remove_leftovers();
  ASSERT_TRUE(update_->unavailable()) << "the program leaves the check at start out";
  EXPECT_TRUE(thread_windows_titled(kCheckTitle).empty());

  check_update_ = [this](DialogPort& dialogs) { update_->on_request(dialogs); };
  make_program();
  update_->attach(*program_);
  auto started = program_->start();
  ASSERT_TRUE(started) << started.error();
  const auto count = [this, &line] {
    const std::string log = text(win::kLogPanel);
    std::size_t n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_TRUE(pump_until([&] { return count() == 1; })) << text(win::kLogPanel);
  EXPECT_GT(text(win::kLogPanel).find(line), text(win::kLogPanel).find("云端模式：")) << "after the start-up lines";

  bool says = false;
  DialogAnswers answers;
  answers.act(kCheckTitle, [&](HWND dialog) {
    says = shows_text(dialog, line);
    PostMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
  });
  app().run_command(CommandId::CheckUpdate, std::monostate{});
  EXPECT_TRUE(answers.all_answered());
  EXPECT_TRUE(says);
  EXPECT_TRUE(pump_until([&] { return count() == 2; })) << text(win::kLogPanel);
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(platform_.downloads, 0);
  EXPECT_TRUE(events_.empty());
}

TEST_F(UpdateWindowTest, TheTrayIconsEntryIsPromotedOnceTheIconIsAdded) {
  const std::wstring key = L"Control Panel\\NotifyIconSettings\\qlws-window-test-" +
                           std::to_wstring(GetCurrentProcessId());
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  HKEY entry = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(entry, L"ExecutablePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(own),
                 static_cast<DWORD>((wcslen(own) + 1) * sizeof(wchar_t)));
  start();
  DWORD promoted = 0, size = sizeof promoted, type = 0;
  const LSTATUS read = RegQueryValueExW(entry, L"IsPromoted", nullptr, &type, reinterpret_cast<BYTE*>(&promoted), &size);
  RegCloseKey(entry);
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  if (!program_->window().tray().added()) GTEST_SKIP() << "no notification area on this desktop";
  ASSERT_EQ(read, ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(promoted, 1u);
}

}  // namespace
}  // namespace qlws::test
