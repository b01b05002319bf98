// The list service and the sites as the UI thread runs them: the start and
// stop buttons, and what a tick does with the serving threads' events.
#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "main/app/dialogs.hpp"
#include "main/http/http_server.hpp"
#include "support/app_ticks.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"

namespace qlws::test {
namespace {

// Gives the App its commands directly and checks the outcome over real HTTP on free ports, in what
// the fake UI recorded and in the stored config. The serving threads report starts, requests and
// stops as events that take effect when the App ticks, so a test ticks until the expected line or
// count is there before it compares. Some tests queue such events by hand through log_sender(), to
// play a stop that comes late. Tests that depend on a retry or a save interval switch on the test
// clock before make_app and then move test_now_ themselves.
class ServiceCommands : public AppFixture {
 protected:
  // The test:: is needed: the member hides the free function of the same name, and an unqualified
  // call would find only this one-argument version.
  bool tick_until(const std::function<bool()>& done) { return test::tick_until(*app_, done); }
  bool has_line_like(std::string_view prefix, std::string_view suffix) const {
    for (const auto& line : ui_.line_texts()) {
      if (line.starts_with(prefix) && line.ends_with(suffix)) return true;
    }
    return false;
  }
  bool has_line(std::string_view text) const {
    for (const auto& line : ui_.line_texts()) {
      if (line == text) return true;
    }
    return false;
  }
};

TEST_F(ServiceCommands, StartButtonChecksThePortText) {
  AppConfig config;
  config.port = free_service_port();
  App& app = make_app(config);
  const std::string format = "端口格式不正确，请输入 9588 到 9999 之间的数字";
  const std::string range = "端口必须在 9588–9999 之间（避开系统敏感端口）";
  // Two notices for two kinds of refusal. Text that gives no 16-bit number is a format error:
  // spaces are not trimmed, a lone "+" has no digits, and 65536 is one too many. 80 and 65535 do
  // parse, and fail only against 9588–9999.
  struct Case {
    std::string text;
    std::string notice;
  } cases[] = {{" 9600", format}, {"9600 ", format}, {"abc", format}, {"", format},
               {"65536", format}, {"+", format},     {"80", range},    {"65535", range}};
  for (const auto& c : cases) {
    // Each case compares the whole list of dialogs, so one left from the case before would fail
    // it.
    ui_.dialogs.clear();
    app.on_start_button(c.text);
    ASSERT_EQ(ui_.dialog_texts(), std::vector<std::string>{c.notice}) << "[" << c.text << "]";
    EXPECT_EQ(ui_.dialogs[0].icon, DialogIcon::Information);
  }
  EXPECT_EQ(stored_config().port, config.port);  // nothing was saved
  EXPECT_FALSE(app.services().list_running());
}

TEST_F(ServiceCommands, StartButtonSavesThePortAndServesThere) {
  App& app = make_app();
  const std::uint16_t first = free_service_port();
  // The first port is excluded, or the check that the old port no longer answers could be asking
  // the new one.
  const std::uint16_t second = free_service_port({first});
  write_file(list_file("servers.txt"), "list");

  // A plus sign before digits is accepted, though "+" alone is refused.
  app.on_start_button("+" + std::to_string(first));
  ASSERT_TRUE(app.services().list_running());
  EXPECT_EQ(stored_config().port, first);
  EXPECT_EQ(http_get(first, "/servers.txt").body, "list");

  // A leading zero is still a number; the old port is given up.
  app.on_start_button("0" + std::to_string(second));
  EXPECT_EQ(stored_config().port, second);
  EXPECT_EQ(http_get(second, "/servers.txt").status, 200);
  // http_get gives status 0 when nothing answers on the port, as opposed to an HTTP error status
  // from a live service.
  EXPECT_EQ(http_get(first, "/servers.txt").status, 0);
  EXPECT_TRUE(ui_.service_states.back());
  // The start line comes from an event, so it may not be in the log yet when the new port already
  // answers.
  ASSERT_TRUE(tick_until([&] { return has_line("[列表] HTTP 已启动 http://203.0.113.9:" +
                                               std::to_string(second) + "（列表服务）"); }));
  const auto lines = ui_.line_texts();
  // The change of port ends the first run, and that stop is told once; the second run must not add
  // a stop of its own.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "HTTP 服务已停止"), 1);
  EXPECT_TRUE(has_line("端口已修改为 " + std::to_string(second) + "，正在启动服务…"));
}

TEST_F(ServiceCommands, PortHeldByAnotherProgram) {
  AppConfig config;
  config.port = free_service_port();
  // Takes the port on all addresses before the App tries it. The holder has to stay alive until
  // the attempts are over, since its end would free the port.
  auto holder = HttpServer::create("0.0.0.0:" + std::to_string(config.port));
  ASSERT_TRUE(holder);
  App& app = make_app(config);
  app.start_list_service();  // about 2.1 s of retries
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  EXPECT_EQ(ui_.dialogs[0].content,
            "HTTP 服务启动失败：端口已被其他程序占用，请在设置中修改监听端口\n\n请修改监听端口后点击“启动”。");
  EXPECT_EQ(ui_.dialogs[0].icon, DialogIcon::Warning);
  // Exactly one report to the UI, and it says not running: the failed start never showed the
  // service as up, not even for a moment.
  EXPECT_EQ(ui_.service_states, std::vector<bool>{false});
  EXPECT_FALSE(app.services().list_running());
}

// At start nobody may be there: a held list port is a warning line, the
// sites serve all the same, and the list service binds once the port is free.
TEST_F(ServiceCommands, UnattendedStartServesTheSitesAndRetriesTheListPort) {
  AppConfig config;
  config.port = free_service_port();
  const std::uint16_t site_port = free_service_port({config.port});
  config.sites.push_back({"demo", site_port, PortMode::Manual, true});
  write_file(dir_ / "网页目录/demo/index.html", "demo");
  auto holder = HttpServer::create("0.0.0.0:" + std::to_string(config.port));
  ASSERT_TRUE(holder);
  use_test_clock_ = true;
  App& app = make_app(config);
  write_file(list_file("servers.txt"), "list");

  app.start_services_unattended();
  EXPECT_TRUE(ui_.dialogs.empty());
  EXPECT_FALSE(app.services().list_running());
  EXPECT_TRUE(app.list_service_retry_pending());
  EXPECT_TRUE(has_line("[警告] HTTP 服务启动失败：端口已被其他程序占用，请在设置中修改监听端口；"
                       "每 30 秒自动重试，也可修改端口后点击“启动”"));
  EXPECT_EQ(http_get(site_port, "/").body, "demo");

  // Not yet due, then due while the port is still held: nothing new is said.
  const std::size_t lines_before = ui_.line_texts().size();
  // The clock has not moved since the failed start, so this tick must not try again.
  app.tick();
  test_now_ += kListRetryInterval;
  app.tick();
  EXPECT_FALSE(app.services().list_running());
  EXPECT_TRUE(app.list_service_retry_pending());

  (*holder)->stop();
  // The arrow reaches through the result to the pointer in it, so this destroys the server. The
  // port has to be free before the next retry falls due.
  holder->reset();
  // The retry before this one failed and stayed pending, so one more interval brings the next
  // attempt.
  test_now_ += kListRetryInterval;
  app.tick();
  ASSERT_TRUE(app.services().list_running());
  EXPECT_FALSE(app.list_service_retry_pending());
  EXPECT_EQ(http_get(config.port, "/servers.txt").body, "list");
  EXPECT_TRUE(ui_.service_states.back());
  ASSERT_TRUE(tick_until([&] { return has_line("[列表] HTTP 已启动 http://203.0.113.9:" +
                                               std::to_string(config.port) + "（列表服务）"); }));
  // Starts after the lines of the unattended start, whose own warning is expected. Neither the
  // retry that failed nor the one that worked may add another.
  for (std::size_t i = lines_before; i < ui_.line_texts().size(); ++i) {
    EXPECT_FALSE(ui_.line_texts()[i].starts_with("[警告]")) << ui_.line_texts()[i];
  }
  EXPECT_TRUE(ui_.dialogs.empty());
}

// Stopping the services on purpose ends the retries.
TEST_F(ServiceCommands, StopButtonEndsTheListPortRetries) {
  AppConfig config;
  config.port = free_service_port();
  auto holder = HttpServer::create("0.0.0.0:" + std::to_string(config.port));
  ASSERT_TRUE(holder);
  use_test_clock_ = true;
  App& app = make_app(config);
  app.start_services_unattended();
  ASSERT_TRUE(app.list_service_retry_pending());
  // Pressed while the port is still held, so that the retry is pending and there is something to
  // cancel.
  app.on_stop_button();
  (*holder)->stop();
  holder->reset();
  // The port is free and the interval has passed, so a retry still pending would succeed at the
  // next tick. The list service staying down therefore shows that the retry was dropped, not that
  // the port was refused.
  test_now_ += kListRetryInterval;
  app.tick();
  EXPECT_FALSE(app.list_service_retry_pending());
  EXPECT_FALSE(app.services().list_running());
}

TEST_F(ServiceCommands, VisitsAreCountedShownInTheirRowAndSaved) {
  AppConfig config;
  config.port = free_service_port();
  use_test_clock_ = true;
  App& app = make_app(config);
  write_file(list_file("a.txt"), "a");
  write_file(list_file("南区/b.txt"), "b");
  app.start_list_service();
  app.refresh_list_view();
  ASSERT_EQ(app.list_view().size(), 2u);

  // %5C decodes to a backslash, and the visit still counts under "南区/b.txt", the same key as the
  // request with a slash below. The query there is left out of the key too, which makes two visits
  // to one file.
  EXPECT_EQ(http_get(config.port, "/%E5%8D%97%E5%8C%BA%5Cb.txt").status, 200);  // a backslash
  EXPECT_EQ(http_get(config.port, "/南区/b.txt?x=1").status, 200);
  EXPECT_EQ(http_get(config.port, "/missing.txt").status, 404);
  // contains() comes first because at() throws while no visit has been taken in yet.
  ASSERT_TRUE(tick_until([&] { return app.state().config.visit_counts.contains("南区/b.txt") &&
                                      app.state().config.visit_counts.at("南区/b.txt") == 2; }));
  test_now_ += kVisitSaveInterval;  // the second may have come after the first was saved
  app.tick();
  // Comparing the whole map also shows that the 404 for /missing.txt left no entry.
  EXPECT_EQ(stored_config().visit_counts, (std::map<std::string, std::uint64_t>{{"南区/b.txt", 2}}));
  // The row of 南区/b.txt (ordered by its folder's name, after a.txt's own stem).
  std::size_t row = 0;
  for (; row < app.list_view().size(); ++row) {
    if (std::get<LocalListRow>(*app.list_view().row_at(row)).rel_name == "南区/b.txt") break;
  }
  // Cell 4 of a list row is the visit count. If the loop found no such row, the index is the size
  // of the view, and at() throws instead of reading past the rows.
  EXPECT_EQ(ui_.list_rows.at(row)[4], "2");
  EXPECT_TRUE(has_line_like("[警告] [列表] 127.0.0.1:", " 请求 /missing.txt（/missing.txt），返回 404"));
  // A file that was found is named without its folder, followed by the target as it was sent,
  // query included. The missing one above has no file to name, so its path stands in both places.
  EXPECT_TRUE(has_line_like("[列表] 127.0.0.1:", " 请求 b.txt（/南区/b.txt?x=1），返回 200"));
}

// The request lines as the serving thread writes them: a file whose name
// holds a failure word is still a success, and a missing one whose name
// holds a success word is still a failure.
TEST_F(ServiceCommands, RequestLinesAreColouredByTheAnswerNotTheFileName) {
  AppConfig config;
  config.port = free_service_port();
  App& app = make_app(config);
  write_file(list_file("已停止.txt"), "a");
  app.start_list_service();
  EXPECT_EQ(http_get(config.port, "/已停止.txt").status, 200);
  EXPECT_EQ(http_get(config.port, "/导入成功.txt").status, 404);
  // Empty as long as no line has that ending. An empty optional equals no colour, so a line that
  // never came fails the comparisons below as well.
  const auto colour_of = [&](std::string_view ending) -> std::optional<Rgb> {
    for (const LoggedLine& line : ui_.lines()) {
      if (line.text.ends_with(ending)) return line.colour;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(tick_until([&] { return colour_of("），返回 404").has_value(); }));
  EXPECT_EQ(colour_of(" 请求 已停止.txt（/已停止.txt），返回 200"), kLogBlue);
  EXPECT_EQ(colour_of(" 请求 /导入成功.txt（/导入成功.txt），返回 404"), kLogRed);
}

TEST_F(ServiceCommands, StoppedOfAnOldListenerLeavesTheNewOneAlone) {
  AppConfig config;
  config.port = free_service_port();
  const std::uint16_t site_port = free_service_port({config.port});
  config.sites.push_back({"demo", site_port, PortMode::Manual, true});
  write_file(dir_ / "网页目录/demo/index.html", "demo");
  App& app = make_app(config);
  app.start_list_service();
  ASSERT_TRUE(app.services().list_running());
  ASSERT_TRUE(app.services().site_running("demo"));
  // Forgets the report of the start, so that whatever is recorded from here on comes from the late
  // stops.
  ui_.service_states.clear();

  // Late stops of earlier runs: the list service and the site keep running.
  app.log_sender().send(ServiceStopped{ServiceId::list(), 0});
  // Serial 0 is not that of the current run, so the event must not touch it. A stop is matched by
  // service and serial together; by service alone, the late end of an old listener would take down
  // its successor.
  app.log_sender().send(ServiceStopped{ServiceId::site_named("demo"), 0});
  app.tick();
  EXPECT_TRUE(ui_.service_states.empty());
  EXPECT_FALSE(has_line("HTTP 服务已停止"));
  EXPECT_TRUE(app.services().site_running("demo"));
  EXPECT_EQ(http_get(site_port, "/").body, "demo");

  // The stop of the site's own run takes it out.
  const std::uint64_t serial = *app.services().serial_of(ServiceId::site_named("demo"));
  // The same event as before with the serial of the current run, read while the site is still up:
  // now it counts, and the site is removed.
  app.log_sender().send(ServiceStopped{ServiceId::site_named("demo"), serial});
  app.tick();
  EXPECT_FALSE(app.services().site_running("demo"));
}

TEST_F(ServiceCommands, ListenerStoppingOnItsOwnTurnsTheStatusRed) {
  App& app = make_app();
  // No list service was started here, so there is no newer run that this stop could be mistaken
  // for, and it is reported whatever its serial.
  app.log_sender().send(ServiceStopped{ServiceId::list(), 7});
  app.tick();
  EXPECT_EQ(ui_.service_states, std::vector<bool>{false});
  EXPECT_TRUE(has_line("HTTP 服务已停止"));
}

TEST_F(ServiceCommands, StopButtonStopsEverythingAndDropsQueuedVisits) {
  AppConfig config;
  config.port = free_service_port();
  const std::uint16_t a = free_service_port({config.port});
  const std::uint16_t b = free_service_port({config.port, a});
  config.sites = {{"a", a, PortMode::Auto, true}, {"b", b, PortMode::Auto, true}};
  write_file(dir_ / "网页目录/a/index.htm", "a");
  write_file(dir_ / "网页目录/b/index.htm", "b");
  App& app = make_app(config);
  app.start_list_service();
  // Starting the list service brings up the enabled sites too.
  ASSERT_EQ(app.services().running_site_count(), 2u);
  EXPECT_EQ(http_get(a, "/").body, "a");
  EXPECT_EQ(http_get(b, "/index.htm").body, "b");

  app.on_stop_button();  // the two visits are still queued
  app.tick();
  EXPECT_TRUE((app.services().running_site_count() == 0));
  EXPECT_FALSE(app.services().list_running());
  EXPECT_EQ(http_get(a, "/").status, 0);
  const auto lines = ui_.line_texts();
  // Three listeners end, the list service and two sites, but the operator reads one line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "HTTP 服务已停止"), 1);
  // Both pages were served, yet neither visit is stored: the stop came before a tick could take
  // them from the queue.
  EXPECT_TRUE(stored_config().visit_counts.empty());
  EXPECT_EQ(ui_.site_rows.at(0)[2], "已停止");
}

TEST_F(ServiceCommands, SiteVisitsUpdateTheSiteRowWhenShown) {
  AppConfig config;
  config.port = free_service_port();
  const std::uint16_t site_port = free_service_port({config.port});
  config.sites.push_back({"demo", site_port, PortMode::Auto, true});
  write_file(dir_ / "网页目录/demo/index.html", "demo");
  write_file(dir_ / "网页目录/demo/css/a.css", "a");
  App& app = make_app(config);
  app.start_list_service();
  // The rows are refreshed by visits while the sites are shown, so this has to come before the
  // requests.
  app.show_sites();
  EXPECT_EQ(ui_.site_rows.at(0),
            (RowCells{"demo", std::to_string(site_port), "运行中", "index.html", "0", "是"}));
  EXPECT_EQ(http_get(site_port, "/css/a.css").status, 200);
  EXPECT_EQ(http_get(site_port, "/").status, 200);
  // The row adds up the whole site: one visit to the stylesheet and one to the home page make "2".
  // The config keeps them apart by file, where "/" counts as index.html, the page that answered
  // it.
  ASSERT_TRUE(tick_until([&] { return ui_.site_rows.at(0)[4] == "2"; }));
  EXPECT_EQ(stored_config().visit_counts,
            (std::map<std::string, std::uint64_t>{{"site:demo/css/a.css", 1}, {"site:demo/index.html", 1}}));
}

TEST_F(ServiceCommands, AHandEditedSiteNameCannotServeOutsideTheWebDirectory) {
  AppConfig config;
  config.port = free_service_port();
  App& app = make_app(config);
  const std::uint16_t port = free_service_port({config.port});
  // Joined to the web directory, ".." would name its parent, and the site would serve the files
  // there. The name is refused before anything listens, so the request below gets no answer at
  // all.
  EXPECT_FALSE(app.start_site("..", port));
  EXPECT_TRUE(has_line("[警告] 站点「..」启动失败：站点名不合法"));
  EXPECT_EQ(http_get(port, "/config.json").status, 0);
}

}  // namespace
}  // namespace qlws::test
