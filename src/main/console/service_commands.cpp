// The console's own commands for the services and the two views, and its
// form of "start".
#include "main/console/commands.hpp"
#include "main/console/table_text.hpp"

namespace qlws {

namespace {

// Where the address shown comes from, when it is not the public one.
std::string address_note(AddressSource source) {
  switch (source) {
    case AddressSource::Discovered: return "";
    case AddressSource::Typed: return "（手填）";
    case AddressSource::Stored: return "（已保存的服务器 IP，尚未获取到公网 IP）";
    case AddressSource::Provisional: return "（暂用，尚未获取到公网 IP）";
  }
  return "";
}

Outcome status(ConsoleContext& c, const CommandLine&) {
  const StatusSummary now = c.app.status_summary();
  c.ui.print("列表服务：" + std::string(now.listening ? "监听中" : "已停止") + "（端口 " + std::to_string(now.port) +
             "）");
  c.ui.print("本机地址：" + now.host_address + address_note(now.address_source));
  c.ui.print("站点：" + std::to_string(now.sites) + " 个，运行中 " + std::to_string(now.sites_running) + " 个");
  if (!c.ui.cloud_status().empty()) c.ui.print("云端：" + c.ui.cloud_status());
  return Outcome::done();
}

Outcome start(ConsoleContext& c, const CommandLine& command) {
  // The argument is what the operator would type into the port box.
  return c.app.on_start_button(command.args.empty() ? std::to_string(c.app.list_port()) : command.args.front());
}

// A local file shows the name that commands take (南区/一区.txt), not the bare
// file name the window's column shows: two files of one name in different
// folders must not look alike.
Outcome lists(ConsoleContext& c, const CommandLine&) {
  c.app.show_lists();
  const ListViewModel& view = c.app.list_view();
  std::vector<RowCells> rows = view.cells();
  const std::size_t name_column = index_of(list_columns(), ListColumn::FileName);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (const auto* local = std::get_if<LocalListRow>(&view.facts()[i].row)) rows[i][name_column] = local->rel_name;
  }
  c.ui.print(format_table(header_row(ViewMode::Lists), rows));
  return Outcome::done();
}

Outcome sites(ConsoleContext& c, const CommandLine&) {
  c.app.show_sites();
  c.ui.print(format_table(header_row(ViewMode::Sites), c.app.site_view().cells()));
  return Outcome::done();
}

}  // namespace

std::vector<ConsoleCommand> service_commands() {
  return {
      {"status", "status", "服务状态、本机地址与云端状态", status},
      {"lists", "lists", "显示列表文件", lists},
      {"sites", "sites", "显示网页站点", sites},
  };
}

std::vector<OwnForm> service_forms() { return {{CommandId::Start, start}}; }

}  // namespace qlws
