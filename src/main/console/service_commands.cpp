// The console's own commands for the services and the two views, and its
// form of "start".
#include "main/console/commands.hpp"
#include "main/console/table_text.hpp"
#include "main/traffic/stats/stats_json.hpp"
#include "main/traffic/stats/stats_text.hpp"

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

constexpr std::string_view kJsonOption = "--json";

// The texts end in a line break of their own; print adds one.
void print_text(ConsoleContext& c, std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  c.ui.print(text);
}

// What a word of "stats" names, as the other commands find it: a list file
// (by its name as "lists" shows it), else a site; the App's refusal for a
// file it has no statistics of, and one for neither.
Result<StatsSubject> stats_subject_named(ConsoleContext& c, const std::string& word) {
  if (const auto file = find_target(c, CommandTarget::LocalList, word)) {
    return c.app.list_file_stats_subject(std::get<LocalListRow>(std::get<ListRow>(*file)).rel_name);
  }
  if (const auto site = find_target(c, CommandTarget::Site, word)) {
    return c.app.site_stats_subject(std::get<std::string>(*site));
  }
  return fail("没有名为“" + word + "”的列表文件或站点（输入 lists、sites 查看）");
}

// "stats": every subject as a table, or one in full; --json for scripts.
Outcome stats(ConsoleContext& c, const CommandLine& command) {
  std::vector<std::string> args = command.args;
  const bool as_json = take_option(args, kJsonOption);
  if (args.size() > 1) return refuse(c, usage_line(CommandId::ShowListServiceStats));
  if (args.empty()) {
    std::vector<StatsReport> reports;
    for (const StatsSubject& subject : c.app.traffic_subjects()) reports.push_back(c.app.traffic_report(subject));
    // The list service is always there, counted or not.
    if (reports.empty()) reports.push_back(c.app.traffic_report(StatsSubject::of_service(ServiceId::list())));
    print_text(c, as_json ? stats_json_text(reports) : stats_table_text(reports));
    return Outcome::done();
  }
  const auto subject = stats_subject_named(c, args.front());
  if (!subject) return refuse(c, subject.error());
  const StatsReport report = c.app.traffic_report(*subject);
  print_text(c, as_json ? stats_report_json_text(report) : stats_detail_text(report));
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

std::vector<OwnForm> service_forms() { return {{CommandId::Start, start}, {CommandId::ShowListServiceStats, stats}}; }

}  // namespace qlws
