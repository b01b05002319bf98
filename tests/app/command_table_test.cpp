// The command table: every command has one entry, a menu item acts on the
// rows of its menu, console names are unique, and a command's outcome is
// what its handler says (done, failed with its line, declined), not what a
// front end makes of what it showed.
#include <gtest/gtest.h>

#include <set>

#include "app/app_fixture.hpp"
#include "app/command_helpers.hpp"
#include "main/app/commands/command_table.hpp"
#include "main/app/dialogs.hpp"
#include "main/app/menus.hpp"

namespace qlws::test {
namespace {

// The kind of target a menu's rows are.
CommandTarget target_of_menu(PopupMenu menu) {
  // The tray menu has no rows, so its commands must fit the empty target. The List menu is matched
  // with a local file and CloudList with a cloud row, so an AnyList command may sit in either of
  // them.
  switch (menu) {
    case PopupMenu::Tray: return CommandTarget::None;
    case PopupMenu::List: return CommandTarget::LocalList;
    case PopupMenu::CloudList: return CommandTarget::CloudList;
    case PopupMenu::Site: return CommandTarget::Site;
  }
  return CommandTarget::None;
}

// Builds one example target per kind for fits() to judge. AnyList gets a local row, as either sort
// of list row would do. The names need not exist on disk, since the samples serve only as values.
MenuTarget sample_of(CommandTarget kind) {
  switch (kind) {
    case CommandTarget::None: return std::monostate{};
    case CommandTarget::LocalList:
    case CommandTarget::AnyList: return ListRow{LocalListRow{"a.txt"}};
    case CommandTarget::CloudList: return ListRow{CloudOnlyRow{RemoteListItem{7, "c.txt", "abc"}}};
    case CommandTarget::Site: return std::string("demo");
  }
  return std::monostate{};
}

// Walks the table once and gathers ids and console names in sets, where an insert that reports
// false means a duplicate.
TEST(CommandTable, EachCommandOnceAndEveryMenuItemFitsItsRows) {
  std::set<CommandId> ids;
  std::set<std::string_view> names;
  for (const CommandSpec& command : command_table()) {
    EXPECT_TRUE(ids.insert(command.id).second) << static_cast<int>(command.id);
    // Compares addresses, so the lookup has to return the table's own entry and not a copy or an
    // earlier entry with the same id.
    EXPECT_EQ(find_command(command.id), &command);
    EXPECT_NE(command.run, nullptr);
    EXPECT_TRUE(command.menu || command.console) << "reachable from nowhere: " << static_cast<int>(command.id);
    if (command.menu) {
      // A command with target None fits any row and may stand in any menu, while a Site command in
      // the List menu fails here because its sample is a local file.
      EXPECT_TRUE(fits(command.target, sample_of(target_of_menu(command.menu->menu))))
          << command.menu->text << " cannot act on the rows of its menu";
    }
    if (command.console) {
      EXPECT_TRUE(names.insert(command.console->name).second) << command.console->name;
      EXPECT_TRUE(command.console->usage.starts_with(command.console->name)) << command.console->usage;
    }
  }
  // The ids run from the first to the last without a gap.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(CommandId::Count));
}

TEST(CommandTable, TargetsOfTheirKindOnly) {
  const MenuTarget none = std::monostate{};
  const MenuTarget local = sample_of(CommandTarget::LocalList);
  const MenuTarget cloud = sample_of(CommandTarget::CloudList);
  const MenuTarget site = sample_of(CommandTarget::Site);
  // One row per command kind, one column per target. AnyList, for instance, takes the local and
  // the cloud row but neither the empty target nor a site.
  struct Case {
    CommandTarget kind;
    bool none, local, cloud, site;
  } cases[] = {
      {CommandTarget::None, true, true, true, true},
      {CommandTarget::LocalList, false, true, false, false},
      {CommandTarget::CloudList, false, false, true, false},
      {CommandTarget::AnyList, false, true, true, false},
      {CommandTarget::Site, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(fits(c.kind, none), c.none);
    EXPECT_EQ(fits(c.kind, local), c.local);
    EXPECT_EQ(fits(c.kind, cloud), c.cloud);
    EXPECT_EQ(fits(c.kind, site), c.site);
  }
}

class CommandOutcomes : public AppFixture {};

TEST_F(CommandOutcomes, HandlersSayHowTheCommandWent) {
  App& app = make_app();
  write_file(list_file("a.txt"), "x");
  write_file(list_file("b.txt"), "y");
  // The files are written first, so this refresh brings them into the view that the commands work
  // from.
  app.refresh_views();
  const MenuTarget a = ListRow{LocalListRow{"a.txt"}};
  using Kind = Outcome::Kind;
  // The answers are given to the dialogs in order. The line stays empty unless the command failed,
  // so a declined command has nothing to report.
  struct Case {
    const char* what;
    CommandId id;
    MenuTarget target;
    std::vector<FakeUi::Answer> answers;
    Kind kind;
    std::string line;  // of a failure
  } cases[] = {
      {"a question answered no", CommandId::DeleteListFile, a, {FakeUi::Button{kNoId}}, Kind::Declined, ""},
      {"a text prompt cancelled", CommandId::RenameListFile, a, {FakeUi::Text{std::nullopt}}, Kind::Declined, ""},
      {"a failure in the log", CommandId::RenameListFile, a, {FakeUi::Text{"b.txt"}}, Kind::Failed,
       "重命名失败：目标文件名已存在"},
      {"a refusal in a notice", CommandId::CopyCloudAddress, a, {}, Kind::Failed,
       "请先登录云端后再复制云端地址。"},
      {"a target of another kind", CommandId::EditListFile, std::string("demo"), {}, Kind::Failed,
       "该命令不适用于所选的行"},
      {"done", CommandId::CopyLocalAddress, a, {}, Kind::Done, ""},
  };
  // The cases share one App and leave a.txt in place: the delete is declined, both renames come to
  // nothing, and the one command that succeeds only copies an address.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.answers.assign(c.answers.begin(), c.answers.end());
    const Outcome outcome = app.run_command(c.id, c.target);
    EXPECT_EQ(outcome.kind(), c.kind);
    // The failure line is the bare message, without the warning mark that the log puts in front of
    // it.
    EXPECT_EQ(outcome.line(), c.line);
    EXPECT_FALSE(outcome.started_job());
    // An answer left over means the command ended before it asked its question.
    EXPECT_TRUE(ui_.answers.empty()) << "a dialog expected was not shown";
  }
  // The login notice is still the last dialog, so the two cases after it, the wrong kind of row
  // and the successful copy, showed none.
  EXPECT_EQ(ui_.dialog_texts().back(), "请先登录云端后再复制云端地址。");
  EXPECT_TRUE(std::filesystem::exists(list_file("a.txt")));
}

TEST_F(CommandOutcomes, AStartedCloudJobStaysOpenUntilItsResultIsApplied) {
  FakeCloudService cloud;
  cloud.refuse_uploads(true);  // every sync of a.txt fails
  App& app = make_app(logged_in_config(cloud));
  write_file(list_file("a.txt"), "x");
  ASSERT_TRUE(tick_until(app, [&] { return !app.cloud_job_open(); }));  // a sync the start set going
  // The sync begun at the start may have failed as well, so the count is taken once it has ended
  // and the check below is relative to it.
  const std::size_t failures = app.cloud_job_failures();
  const Outcome outcome = app.run_command(CommandId::Sync, std::monostate{});
  // Success here means only that the job was started. The refused upload shows up later, in the
  // failure count.
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_TRUE(outcome.started_job());
  EXPECT_TRUE(app.cloud_job_open());
  // The job closes when a tick applies the worker's result, so waiting without ticking would never
  // see it end.
  ASSERT_TRUE(tick_until(app, [&] { return !app.cloud_job_open(); }));
  EXPECT_EQ(app.cloud_job_failures(), failures + 1);
}

}  // namespace
}  // namespace qlws::test
