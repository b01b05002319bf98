// The dialogs of the real window: task dialogs answered by their button ids,
// the text dialog and what it returns, the owner chain of nested dialogs,
// and "退出" while a dialog is open.
#include <windows.h>
#include <commctrl.h>

#include "main/app/dialogs.hpp"
#include "common/product.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

const std::string kTitle(kProductTitle);

class DialogTest : public WindowTest {
 protected:
  bool exists(std::string_view rel) const { return std::filesystem::exists(list_file(rel)); }
};

TEST_F(DialogTest, ConfirmationsTakeTheirAnswerFromTheButtonPressed) {
  write_file(list_file("a.txt"), "x");
  start();
  DialogAnswers answers;
  answers.press(kTitle, 7);  // "否"
  app().delete_list_file_command("a.txt");
  EXPECT_TRUE(exists("a.txt"));
  // The close box counts as "否" as well.
  answers.act(kTitle, [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
  app().delete_list_file_command("a.txt");
  EXPECT_TRUE(exists("a.txt"));
  answers.press(kTitle, 6);  // "是"
  app().delete_list_file_command("a.txt");
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_TRUE(answers.all_answered());
  EXPECT_TRUE(IsWindowEnabled(main()));
}

TEST_F(DialogTest, TextDialogReturnsTheTrimmedTextOrNothing) {
  start();
  DialogAnswers answers;
  const auto ask = [&] { return program_->ui().ask_text("重命名", "请输入新文件名：", "a.txt"); };
  bool main_disabled = false;
  answers.act("重命名", [&](HWND dialog) {
    main_disabled = !IsWindowEnabled(main());
    HWND box = child_of_class(dialog, L"Edit");
    EXPECT_EQ(win::window_text(box), "a.txt");  // the initial text
    SetWindowTextW(box, L"\u3000 b  c.txt \t");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(ask(), std::optional<std::string>("b  c.txt"));
  EXPECT_TRUE(main_disabled);

  answers.type("重命名", "   ");
  EXPECT_EQ(ask(), std::nullopt);
  answers.type("重命名", "c.txt", DialogAnswers::Finish::Cancel);
  EXPECT_EQ(ask(), std::nullopt);
  answers.type("重命名", "c.txt", DialogAnswers::Finish::CloseBox);
  EXPECT_EQ(ask(), std::nullopt);
  EXPECT_TRUE(IsWindowEnabled(main()));
  EXPECT_TRUE(thread_windows_titled("重命名").empty());
}

TEST_F(DialogTest, ANoticeOverTheTextDialogKeepsEveryWindowBelowItDisabled) {
  start();
  DialogAnswers answers;
  bool main_during = true, dialog_during = true, dialog_after = false, main_after = true;
  answers.act("重命名", [&](HWND dialog) {
    answers.act(kTitle, [&](HWND shown) {
      main_during = IsWindowEnabled(main());
      dialog_during = IsWindowEnabled(dialog);
      PostMessageW(shown, TDM_CLICK_BUTTON, 1, 0);
    });
    notice(program_->ui(), "测试通知");  // as a tick's reaction would show it
    dialog_after = IsWindowEnabled(dialog);
    main_after = IsWindowEnabled(main());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(program_->ui().ask_text("重命名", "请输入新文件名：", "a.txt"), std::nullopt);
  EXPECT_FALSE(main_during);
  EXPECT_FALSE(dialog_during);
  EXPECT_TRUE(dialog_after);
  EXPECT_FALSE(main_after);  // still under the text dialog
  EXPECT_TRUE(IsWindowEnabled(main()));
}

TEST_F(DialogTest, QuitDuringTheTextDialogEndsTheProgram) {
  start();
  DialogAnswers answers;
  answers.act("新建站点", [](HWND) { PostQuitMessage(3); });
  click(win::kNewSiteButton);  // enabled or not, the posted click reaches the dispatcher
  EXPECT_EQ(win::run_message_loop(), 3);
  EXPECT_TRUE(answers.all_answered());
  EXPECT_TRUE(thread_windows_titled("新建站点").empty());
  EXPECT_TRUE(app().state().config.sites.empty());
}

TEST_F(DialogTest, ExitFromTheTrayWhileAConfirmationIsOpen) {
  write_file(list_file("a.txt"), "x");
  start();
  DialogAnswers answers;
  answers.act(kTitle, [&](HWND dialog) {
    app().run_command(CommandId::Exit, std::monostate{});  // "退出" from the tray menu
    PostMessageW(dialog, TDM_CLICK_BUTTON, 6, 0);           // and then "是"
  });
  app().delete_list_file_command("a.txt");
  EXPECT_TRUE(exists("a.txt"));
  EXPECT_TRUE(app().exiting());
  EXPECT_FALSE(app().services().list_running());
  // The loop ends at once.
  EXPECT_EQ(win::run_message_loop(), 0);
}

TEST_F(DialogTest, LoginDialogRefusesAnEmptyNameAndReturnsWhatWasTyped) {
  start();
  DialogAnswers answers;
  bool focus_on_name = false;
  answers.act("云端登录", [&](HWND dialog) {
    HWND name = GetDlgItem(dialog, 10);
    HWND password = GetDlgItem(dialog, 11);
    focus_on_name = GetFocus() == name;
    EXPECT_EQ(win::window_text(name), "旧账号");
    EXPECT_EQ(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), L'*');
    // Only spaces as the name: the dialog says so and stays open.
    SetWindowTextW(name, L"   ");
    SetWindowTextW(password, L" secret ");
    answers.press("云端登录", 1);
    answers.act("云端登录", [name](HWND still_open) {
      SetWindowTextW(name, L"  新账号 ");
      PostMessageW(still_open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const auto input = program_->ui().ask_login("旧账号");
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->username, "新账号");
  EXPECT_EQ(input->password, " secret ");  // as typed
  EXPECT_TRUE(focus_on_name);
  EXPECT_EQ(answers.answered(), 3u);

  answers.act("云端登录", [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
  EXPECT_EQ(program_->ui().ask_login(""), std::nullopt);
  EXPECT_TRUE(IsWindowEnabled(main()));
}

}  // namespace
}  // namespace qlws::test
