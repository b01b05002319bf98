/*
 * Ties each command id to its menu item, console form and handler in one constant table, and
 * offers lookups over it. The target has to pass `fits` for the entry's kind before `run` is
 * called, because the handlers unpack it without a check of their own. Most handlers are instances
 * of four small templates that take a name or cloud item out of the target and pass it to an App
 * method; the others are written out where the call has another shape. The build fails when the
 * ids and the entries do not match one to one.
 */
#include "main/app/commands/command_table.hpp"

#include <algorithm>
#include <array>

#include "main/app/app.hpp"

namespace qlws {

namespace {

// Two variants are nested here: the target may hold a list row, and that row may be a local one.
// Null means no target, a site, or the other kind of row. The pointer leads into `target` and is
// good only as long as that lives.
const LocalListRow* local_of(const MenuTarget& target) {
  const auto* row = std::get_if<ListRow>(&target);
  return row ? std::get_if<LocalListRow>(row) : nullptr;
}

const CloudOnlyRow* cloud_of(const MenuTarget& target) {
  const auto* row = std::get_if<ListRow>(&target);
  return row ? std::get_if<CloudOnlyRow>(row) : nullptr;
}

// Handlers that hand the App method what the target holds.
template <Outcome (App::*Method)(std::string)>
Outcome on_local(App& app, const MenuTarget& target) {
  // Dereferenced unchecked, so the entry must be declared LocalList. The method gets its own copy
  // of the name, which stays the same when a tick rebuilds the rows during a dialog.
  return (app.*Method)(local_of(target)->rel_name);
}

// The method is a template argument, not a captured value, so each instance is a plain function
// that can be stored as a CommandHandler in a constexpr table.
template <Outcome (App::*Method)(RemoteListItem)>
Outcome on_cloud(App& app, const MenuTarget& target) {
  return (app.*Method)(cloud_of(target)->item);
}

template <Outcome (App::*Method)(std::string)>
Outcome on_site(App& app, const MenuTarget& target) {
  // With a target of another kind this throws std::bad_variant_access, where the row handlers
  // would dereference null.
  return (app.*Method)(std::get<std::string>(target));
}

template <Outcome (App::*Method)()>
Outcome on_app(App& app, const MenuTarget&) {
  return (app.*Method)();
}

Outcome show_window(App& app, const MenuTarget&) {
  app.show_main_window();
  return Outcome::done();
}

// Written out because exit_program takes an argument, which on_app cannot pass.
Outcome exit_by_operator(App& app, const MenuTarget&) {
  app.exit_program(ExitCause::Operator);
  return Outcome::done();
}

// A local file's cloud copy, or a list that is only in the cloud.
Outcome copy_either_cloud_address(App& app, const MenuTarget& target) {
  // The local row is tried first; what passed `fits` as AnyList and is not local is cloud-only, so
  // the second dereference holds. A local name is looked up in the cloud records, while a cloud
  // item brings its own address suffix.
  if (const auto* local = local_of(target)) return app.copy_cloud_address(local->rel_name);
  return app.copy_cloud_address(cloud_of(target)->item);
}

// The start button's port is what the port box holds; from the table (the
// console without a port) it is the port of now.
Outcome start_on_port_now(App& app, const MenuTarget&) {
  return app.on_start_button(std::to_string(app.list_port()));
}

using T = CommandTarget;
using P = PopupMenu;
using C = ConsoleForm;

// An empty third field keeps a command out of the popup menus, an empty fourth one out of the
// console. The closing 1 in some console forms is the number of words passed on as dialog answers:
// in `rename a.txt b.txt` the target is a.txt and b.txt answers the dialog, while `site-new blog`
// has no target, so blog is the answer.
constexpr std::array kCommands = {
    CommandSpec{CommandId::ShowMainWindow, T::None, MenuPlace{P::Tray, "显示主窗口"}, {}, show_window},
    // The console's "stats" names a file or a site itself (its own form).
    CommandSpec{CommandId::ShowListServiceStats, T::None, MenuPlace{P::Tray, "访问统计"},
                C{"stats", "stats [文件或站点] [--json]",
                  "访问统计：不带参数列出全部，给出文件或站点时显示其近 24 小时和近 30 天；--json 供脚本读取"},
                on_app<&App::show_list_service_stats>},
    CommandSpec{CommandId::CheckUpdate, T::None, MenuPlace{P::Tray, "检查更新"}, {}, on_app<&App::check_for_update>},
    CommandSpec{CommandId::Exit, T::None, MenuPlace{P::Tray, "退出"}, {}, exit_by_operator},

    CommandSpec{CommandId::Start, T::None, {},
                C{"start", "start [端口]", "以该端口（默认当前端口）重新启动列表服务和站点"}, start_on_port_now},
    CommandSpec{CommandId::Stop, T::None, {}, C{"stop", "stop", "停止列表服务和所有站点"},
                on_app<&App::on_stop_button>},

    CommandSpec{CommandId::CopyLocalAddress, T::LocalList, MenuPlace{P::List, "复制本地列表地址"},
                C{"address", "address <文件>", "显示列表文件的本地地址"}, on_local<&App::copy_local_address>},
    CommandSpec{CommandId::CopyCloudAddress, T::AnyList, MenuPlace{P::List, "复制云端列表地址"},
                C{"cloud-address", "cloud-address <文件或云端列表名>", "显示列表的云端地址"}, copy_either_cloud_address},
    CommandSpec{CommandId::DeleteListFile, T::LocalList, MenuPlace{P::List, "删除"},
                C{"delete", "delete <文件> [--yes]", "删除列表文件（及其云端副列表）"},
                on_local<&App::delete_list_file_command>},
    CommandSpec{CommandId::EditListFile, T::LocalList, MenuPlace{P::List, "编辑"},
                C{"edit", "edit <文件> [--editor]", "显示列表文件的位置；--editor 用 $VISUAL/$EDITOR 编辑"},
                on_local<&App::edit_list_file>},
    CommandSpec{CommandId::RenameListFile, T::LocalList, MenuPlace{P::List, "重命名"},
                C{"rename", "rename <文件> <新名>", "重命名列表文件", 1}, on_local<&App::rename_list_file_command>},
    CommandSpec{CommandId::DuplicateListFile, T::LocalList, MenuPlace{P::List, "复制到列表目录"},
                C{"duplicate", "duplicate <文件>", "在同一目录复制一份列表文件"},
                on_local<&App::duplicate_list_file_command>},
    CommandSpec{CommandId::ShowListFileStats, T::LocalList, MenuPlace{P::List, "访问统计"}, {},
                on_local<&App::show_list_file_stats>},

    CommandSpec{CommandId::CopyCloudListAddress, T::CloudList, MenuPlace{P::CloudList, "复制云端列表地址"}, {},
                copy_either_cloud_address},
    CommandSpec{CommandId::DownloadCloudList, T::CloudList, MenuPlace{P::CloudList, "下载到本地"},
                C{"download", "download <云端列表名>", "把云端列表下载到列表目录"},
                on_cloud<&App::download_cloud_list_command>},
    CommandSpec{CommandId::DeleteCloudList, T::CloudList, MenuPlace{P::CloudList, "删除云端"},
                C{"delete-cloud", "delete-cloud <云端列表名> [--yes]", "删除云端列表（加 --yes 不再询问）"},
                on_cloud<&App::delete_cloud_list_command>},

    CommandSpec{CommandId::NewSite, T::None, {}, C{"site-new", "site-new <名称>", "新建站点", 1},
                on_app<&App::new_site>},
    CommandSpec{CommandId::CopySiteAddress, T::Site, MenuPlace{P::Site, "复制站点地址"},
                C{"site-address", "site-address <站点>", "显示站点地址"}, on_site<&App::copy_site_address>},
    CommandSpec{CommandId::SetSitePort, T::Site, MenuPlace{P::Site, "设置端口"},
                C{"site-port", "site-port <站点> <端口>", "设置站点端口", 1}, on_site<&App::set_site_port_command>},
    CommandSpec{CommandId::OpenSiteFolder, T::Site, MenuPlace{P::Site, "打开站点目录"},
                C{"site-open", "site-open <站点>", "显示站点目录"}, on_site<&App::open_site_folder>},
    CommandSpec{CommandId::ToggleSite, T::Site, MenuPlace{P::Site, "启用或停用"},
                C{"site-toggle", "site-toggle <站点>", "启用或停用站点"}, on_site<&App::toggle_site>},
    CommandSpec{CommandId::DeleteSite, T::Site, MenuPlace{P::Site, "删除站点"},
                C{"site-delete", "site-delete <站点> [--yes]", "删除站点（目录及配置）"},
                on_site<&App::delete_site_command>},
    CommandSpec{CommandId::ShowSiteStats, T::Site, MenuPlace{P::Site, "访问统计"}, {}, on_site<&App::show_site_stats>},

    CommandSpec{CommandId::Login, T::None, {}, C{"login", "login [用户名]", "登录云端（随后输入密码）"},
                on_app<&App::on_login_button>},
    CommandSpec{CommandId::Logout, T::None, {}, C{"logout", "logout", "退出云端登录"}, on_app<&App::logout>},
    CommandSpec{CommandId::Sync, T::None, {}, C{"sync", "sync", "把本地列表同步到云端"},
                on_app<&App::start_sync_all>},
};

}  // namespace

bool fits(CommandTarget kind, const MenuTarget& target) {
  switch (kind) {
    // A command without a target accepts whatever is held, since its handler ignores it.
    case CommandTarget::None: return true;
    case CommandTarget::LocalList: return local_of(target) != nullptr;
    case CommandTarget::CloudList: return cloud_of(target) != nullptr;
    case CommandTarget::AnyList: return std::holds_alternative<ListRow>(target);
    case CommandTarget::Site: return std::holds_alternative<std::string>(target);
  }
  // Reached only with a value that is none of the enumerators.
  return false;
}

// Every id has its entry: a new id without one does not build.
constexpr bool every_id_has_an_entry() {
  // Walks the ids by number, which relies on the enumerators running from 0 without gaps and on
  // Count staying last.
  for (std::size_t id = 0; id < static_cast<std::size_t>(CommandId::Count); ++id) {
    if (std::ranges::find(kCommands, static_cast<CommandId>(id), &CommandSpec::id) == kCommands.end()) return false;
  }
  // The loop alone would let a duplicate pass. With 26 ids all found, a 27th entry could only
  // repeat an id or name something that is not a command, and the size comparison rejects it.
  return kCommands.size() == static_cast<std::size_t>(CommandId::Count);
}
static_assert(every_id_has_an_entry(), "a command id without its entry in kCommands");

// The span refers to the constant table itself, so it stays valid for the whole run of the
// program.
std::span<const CommandSpec> command_table() { return kCommands; }

// Searches by the id field, so an entry's place in the table need not match its number. Null comes
// back for Count or a value outside the enum.
const CommandSpec* find_command(CommandId id) {
  const auto entry = std::ranges::find(kCommands, id, &CommandSpec::id);
  return entry == kCommands.end() ? nullptr : &*entry;
}

}  // namespace qlws
