// Events of the real window reaching the App: the close box and the close
// choice, minimising to the tray and back, files dropped on the window, a
// popup menu on a list row, and the autostart check box.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <set>
#include <thread>

#include "common/product.hpp"
#include "main/win32/stats_window.hpp"
#include "support/http_client.hpp"
#include "support/save_blocker.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

const std::string kTitle(kProductTitle);

void tray_event(HWND window, UINT event) { SendMessageW(window, win::kTrayMessage, 0, MAKELPARAM(event, 0)); }

// A drop handle as Explorer makes it: a DROPFILES header, then the paths,
// each ending in a zero, and one more zero.
HDROP drop_of(const std::vector<std::filesystem::path>& paths) {
  std::wstring names;
  for (const auto& path : paths) names += path.wstring() + L'\0';
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST_F(WindowTest, CloseChoiceMinimiseAndTheTrayIcon) {
  start();
  DialogAnswers answers;
  // "最小化到托盘": the window hides, the services go on.
  answers.press(kTitle, 101);
  PostMessageW(main(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(pump_until([&] { return answers.all_answered() && !IsWindowVisible(main()); }));
  EXPECT_TRUE(app().services().list_running());
  // A left click on the icon brings it back.
  tray_event(main(), WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(main()));
  // The minimise box hides it again.
  ShowWindow(main(), SW_MINIMIZE);
  ASSERT_TRUE(pump_until([&] { return !IsWindowVisible(main()); }));
  tray_event(main(), WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(main()));
  // "取消" leaves everything as it was.
  answers.press(kTitle, 2);
  PostMessageW(main(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(pump_until([&] { return answers.all_answered(); }));
  EXPECT_TRUE(IsWindowVisible(main()));
  EXPECT_FALSE(app().exiting());
  // "退出程序": the services stop and the loop ends.
  answers.press(kTitle, 100);
  PostMessageW(main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(win::run_message_loop(), 0);
  EXPECT_TRUE(app().exiting());
  EXPECT_FALSE(app().services().list_running());
}

// A serving thread whose traffic batch filled up asks for a tick: the window
// posts itself a message, and that message applies what is queued without
// waiting for the timer.
TEST_F(WindowTest, AWakeForTrafficTicksBeforeTheTimer) {
  win::WindowProgram& program = start();
  KillTimer(main(), win::kRefreshTimer);  // only the wake may tick now
  const auto visits = [this] {
    const auto& counts = app().state().config.visit_counts;
    const auto found = counts.find("a.txt");
    return found == counts.end() ? std::uint64_t{0} : found->second;
  };
  const std::uint64_t before = visits();
  app().log_sender().send(ServiceVisit{ServiceId::list(), "a.txt"});
  std::thread([&ui = program.ui()] { ui.wake_for_traffic(); }).join();
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, main(), win::kTickNowMessage, win::kTickNowMessage, PM_REMOVE));
  EXPECT_EQ(visits(), before);
  DispatchMessageW(&message);
  EXPECT_EQ(visits(), before + 1);
}

// The port box under the message loop's dialog handling asks for no more
// keys than a single-line box: Tab moves on, Esc does nothing (a multi-line
// box would make the window close and ask how), and Enter starts the service
// on the port typed, as "启动" does.
TEST_F(WindowTest, PortBoxKeysActAsInASingleLineBox) {
  start();
  HWND box = control(win::kPortBox);
  const auto press = [&](WPARAM key) {
    MSG message{box, WM_KEYDOWN, key, 1, 0, {}};
    win::handle_message(message);
  };
  for (WPARAM key : {VK_TAB, VK_ESCAPE, VK_RETURN}) {
    MSG message{box, WM_KEYDOWN, key, 1, 0, {}};
    const LRESULT wanted = SendMessageW(box, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message));
    EXPECT_EQ(wanted & DLGC_WANTALLKEYS, 0) << key;
    EXPECT_NE(wanted & DLGC_WANTCHARS, 0) << key;
  }

  // Listening: "启动" is off, so Tab goes on to "停止".
  SetFocus(box);
  ASSERT_EQ(GetFocus(), box);
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), control(win::kStopButton));

  SetFocus(box);
  const std::string port_text = text(win::kPortBox);
  press(VK_ESCAPE);
  MSG close{};
  EXPECT_FALSE(PeekMessageW(&close, main(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "Esc asked the window to close";
  EXPECT_EQ(GetFocus(), box);
  EXPECT_EQ(text(win::kPortBox), port_text);
  EXPECT_FALSE(app().exiting());

  // Enter while listening: "启动" cannot be clicked, so nothing happens.
  const std::uint16_t running = app().state().config.port;
  const std::uint16_t typed = free_service_port({running});
  SetWindowTextW(box, win::wide(std::to_string(typed)).c_str());
  press(VK_RETURN);
  EXPECT_EQ(app().state().config.port, running);
  // Stopped: Enter starts the service on the port typed.
  app().on_stop_button();
  ASSERT_FALSE(app().services().list_running());
  SetFocus(box);
  press(VK_RETURN);
  ASSERT_TRUE(pump_until([&] { return app().services().list_running(); }));
  EXPECT_EQ(app().state().config.port, typed);
  EXPECT_EQ(text(win::kPortBox), std::to_string(typed));
}

// The visits of a run whose last save failed are lost at the exit, and the
// window's log goes with it: after the operator's own "退出" a notice says so
// before the window goes.
TEST_F(WindowTest, VisitsLostAtTheOperatorsExitAreShownInANotice) {
  start();
  std::string shown;
  DialogAnswers answers;
  answers.act(kTitle, [&](HWND dialog) {
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM texts) -> BOOL {
          *reinterpret_cast<std::string*>(texts) += win::window_text(child) + "\n";
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    PostMessageW(dialog, TDM_CLICK_BUTTON, 1, 0);
  });
  {
    SaveBlocker blocker(paths_.program_dir);
    ASSERT_EQ(blocker.failure(), "");
    app().log_sender().send(ServiceVisit{ServiceId::list(), "a.txt"});
    app().run_command(CommandId::Exit, std::monostate{});  // "退出" from the tray menu
  }
  EXPECT_TRUE(answers.all_answered());
  EXPECT_NE(shown.find("保存访问计数失败："), std::string::npos) << shown;
  EXPECT_NE(shown.find("1 次访问的计数未能保存，退出后将丢失"), std::string::npos) << shown;
  EXPECT_TRUE(app().exiting());
  EXPECT_EQ(win::run_message_loop(), 0);
}

// Windows ends the process once WM_ENDSESSION returns: the program exits
// first, and the visits not yet saved reach config.json.
TEST_F(WindowTest, TheEndOfTheSessionExitsAndSavesTheVisits) {
  steady_now_ = [] { return std::chrono::steady_clock::time_point{}; };  // the save interval never passes
  start();
  for (int i = 0; i < 2; ++i) {
    app().log_sender().send(ServiceVisit{ServiceId::list(), "a.txt"});
    app().tick();
  }
  ASSERT_EQ(load_config(paths_.program_dir).visit_counts.at("a.txt"), 1u);  // the first went at once
  SendMessageW(main(), WM_ENDSESSION, FALSE, 0);  // the session goes on
  EXPECT_FALSE(app().exiting());
  SendMessageW(main(), WM_ENDSESSION, TRUE, 0);
  EXPECT_TRUE(app().exiting());
  EXPECT_FALSE(app().services().list_running());
  EXPECT_EQ(load_config(paths_.program_dir).visit_counts.at("a.txt"), 2u);
  EXPECT_EQ(win::run_message_loop(), 0);
}

TEST_F(WindowTest, DroppedFilesAreImported) {
  write_file(dir_ / "outside/新列表.txt", "127.0.0.1:7000\n");
  write_file(dir_ / "outside/b.txt", "x");
  start();
  PostMessageW(main(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(drop_of({dir_ / "outside/新列表.txt", dir_ / "outside/b.txt"})), 0);
  ASSERT_TRUE(pump_until([&] { return win::row_count(control(win::kListView)) == 2; }));
  EXPECT_TRUE(std::filesystem::exists(list_file("新列表.txt")));
  EXPECT_EQ(read_file(list_file("b.txt")), "x");
  const std::set<std::string> shown = {cell_text(control(win::kListView), 0, 1),
                                       cell_text(control(win::kListView), 1, 1)};
  EXPECT_EQ(shown, (std::set<std::string>{"新列表.txt", "b.txt"}));
}

TEST_F(WindowTest, RightClickBelowTheRowsOpensTheMenuOfTheSelectedRow) {
  write_file(list_file("a.txt"), "x");
  write_file(list_file("b.txt"), "x");
  start();
  HWND view = control(win::kListView);
  win::select_row(view, 1);
  // The first item, "复制本地列表地址", chosen with the keyboard: the menu's
  // loop takes the keys waiting in the queue.
  NMITEMACTIVATE click{};
  click.hdr = {view, static_cast<UINT_PTR>(win::kListView), static_cast<UINT>(NM_RCLICK)};
  click.iItem = 7;  // below the last row
  PostMessageW(view, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(view, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(main(), WM_NOTIFY, win::kListView, reinterpret_cast<LPARAM>(&click));
  ASSERT_TRUE(OpenClipboard(main()));
  std::string copied;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    copied = win::narrow(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  EXPECT_TRUE(copied.ends_with("/b.txt")) << copied;
}

// "访问统计", the last item of a list row's menu, opens the statistics
// window on that file, and the window follows the requests that come.
TEST_F(WindowTest, TheStatisticsItemOfARowOpensItsWindowWhichFollowsTheFigures) {
  write_file(list_file("a.txt"), "x");
  win::WindowProgram& program = start();
  ASSERT_EQ(http_get(app().list_port(), "/a.txt").status, 200);
  HWND view = control(win::kListView);
  NMITEMACTIVATE click{};
  click.hdr = {view, static_cast<UINT_PTR>(win::kListView), static_cast<UINT>(NM_RCLICK)};
  click.iItem = 0;
  PostMessageW(view, WM_KEYDOWN, VK_UP, 0);  // from no item up: the last one
  PostMessageW(view, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(main(), WM_NOTIFY, win::kListView, reinterpret_cast<LPARAM>(&click));

  HWND stats = program.ui().stats_window().handle();
  ASSERT_TRUE(stats);
  EXPECT_EQ(win::window_text(stats), "访问统计 - 列表文件 a.txt");
  const auto total_text = [&] { return win::window_text(GetDlgItem(stats, win::kStatsFigureValue + 4)); };
  EXPECT_TRUE(total_text().starts_with("1（")) << total_text();
  ASSERT_EQ(http_get(app().list_port(), "/a.txt").status, 200);
  EXPECT_TRUE(pump_until([&] { return total_text().starts_with("2（"); })) << total_text();
}

// The tray's "访问统计" while the window is in the tray brings the window
// back with the statistics of the list service.
TEST_F(WindowTest, TheTraysStatisticsItemBringsTheWindowBack) {
  win::WindowProgram& program = start();
  program.ui().hide_to_tray();
  ASSERT_FALSE(IsWindowVisible(main()));
  EXPECT_TRUE(app().run_command(CommandId::ShowListServiceStats, MenuTarget{}).succeeded());
  EXPECT_TRUE(IsWindowVisible(main()));
  HWND stats = program.ui().stats_window().handle();
  ASSERT_TRUE(stats);
  EXPECT_TRUE(IsWindowVisible(stats));
  EXPECT_EQ(win::window_text(stats), "访问统计 - 列表服务");
}

TEST_F(WindowTest, AutostartBoxAsksThePlatformAndLogs) {
  start();
  EXPECT_EQ(SendMessageW(control(win::kAutostartBox), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageW(control(win::kAutostartBox), BM_CLICK, 0, 0);  // toggles, then reports the click
  ASSERT_TRUE(pump_until([&] { return autostart_on_; }));
  EXPECT_EQ(SendMessageW(control(win::kAutostartBox), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(load_config(paths_.program_dir).auto_start_with_windows);
  SendMessageW(control(win::kAutostartBox), BM_CLICK, 0, 0);
  ASSERT_TRUE(pump_until([&] { return !autostart_on_; }));
}

}  // namespace
}  // namespace qlws::test
