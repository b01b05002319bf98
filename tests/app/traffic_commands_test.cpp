// The traffic statistics through the App: what the services answer is
// counted, the statistics window opens on a list file, a site or the list
// service and follows the figures while it is open, the figures move with a
// renamed file and outlive the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/traffic_fixture.hpp"
#include "main/http/http_limits.hpp"
#include "main/traffic/access_log/access_line.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "support/http_client.hpp"

namespace qlws::test {
namespace {

class TrafficCommands : public TrafficFixture {
 protected:
  std::uint64_t total(const StatsSubject& subject) const { return app_->traffic_report(subject).total_requests; }

  const StatsSubject list_ = StatsSubject::of_service(ServiceId::list());
  const StatsSubject file_a_ = StatsSubject::of_list_file(VisitKey("a.txt"));
  const StatsSubject site_ = StatsSubject::of_service(ServiceId::site_named("home"));
};

TEST_F(TrafficCommands, AnswersAreCountedAndTheWindowFollowsThemWhileOpen) {
  App& app = start_serving();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(http_get(list_port(), "/a.txt").status, 200);
  ASSERT_EQ(http_get(list_port(), "/missing.txt").status, 404);
  ASSERT_EQ(http_get(site_port(), "/").status, 200);
  // Counted on the serving thread before each answer went out.
  EXPECT_EQ(total(list_), 4u);
  EXPECT_EQ(total(file_a_), 3u);
  EXPECT_EQ(total(site_), 1u);

  ASSERT_TRUE(app.show_list_file_stats("a.txt").succeeded());
  ASSERT_EQ(ui_.stats_opened.size(), 1u);
  EXPECT_EQ(ui_.stats_opened[0].title(), "列表文件 a.txt");
  EXPECT_FALSE(ui_.stats_opened[0].is_service());
  EXPECT_EQ(ui_.stats_opened[0].per_day.back().clients, 1u);  // 127.0.0.1

  ASSERT_EQ(http_get(list_port(), "/a.txt").status, 200);
  app.tick();
  ASSERT_FALSE(ui_.stats_updates.empty());
  EXPECT_EQ(ui_.stats_updates.back().total_requests, 4u);

  ui_.stats_window_open = false;  // closed by the operator
  const std::size_t updates = ui_.stats_updates.size();
  app.tick();
  app.tick();
  EXPECT_EQ(ui_.stats_updates.size(), updates);

  ASSERT_TRUE(app.show_site_stats("home").succeeded());
  EXPECT_EQ(ui_.stats_opened.back().title(), "站点 home");
  ASSERT_TRUE(app.show_list_service_stats().succeeded());
  EXPECT_EQ(ui_.stats_opened.back().title(), "列表服务");
  EXPECT_EQ(ui_.stats_opened.back().total_requests, 5u);
  EXPECT_FALSE(app.show_site_stats("nowhere").succeeded());
  EXPECT_FALSE(app.show_list_file_stats("missing.txt").succeeded());
}

TEST_F(TrafficCommands, FiguresMoveWithARenamedFileAndOutliveTheRun) {
  App& app = start_serving();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(http_get(list_port(), "/a.txt").status, 200);
  ui_.answers.push_back(FakeUi::Text{"b.txt"});
  ASSERT_TRUE(app.rename_list_file_command("a.txt").succeeded());
  EXPECT_EQ(total(StatsSubject::of_list_file(VisitKey("b.txt"))), 2u);
  EXPECT_EQ(total(file_a_), 0u);

  app.exit_program();  // saves the figures with the visit counts
  app_.reset();
  App& again = make_app(stored_config());
  EXPECT_EQ(again.traffic_report(list_).total_requests, 2u);
  EXPECT_EQ(again.traffic_report(StatsSubject::of_list_file(VisitKey("b.txt"))).total_requests, 2u);
}

// Header values far longer than the server keeps reach the access log cut
// by the server; the line cuts them again to its own limits and marks the
// cut, so a cut value is never written as if it were whole.
TEST_F(TrafficCommands, AHeaderLongerThanTheServerKeepsIsMarkedCutInTheAccessLog) {
  start_serving();
  const std::size_t sent = http_limits::kKeptHeaderBytes + 1000;
  {
    HttpClient client(list_port());
    ASSERT_TRUE(client.send("GET /a.txt HTTP/1.1\r\nHost: x\r\nReferer: " + std::string(sent, 'r') +
                            "\r\nUser-Agent: " + std::string(sent, 'u') + "\r\n\r\n"));
    const auto answer = client.read_response();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
  }
  app_->exit_program();  // writes what the access log holds
  app_.reset();
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(access_log_folder(paths_.program_dir))) {
    text += read_file(entry.path());
  }
  ASSERT_EQ(std::ranges::count(text, '\n'), 1) << text;
  const auto field = [](char fill, std::size_t limit) {
    return "\"" + std::string(limit - kCutMark.size(), fill) + std::string(kCutMark) + "\"";
  };
  EXPECT_TRUE(text.ends_with(" " + field('r', kAccessRefererLimit) + " " + field('u', kAccessAgentLimit) + "\n"))
      << text.substr(text.find('"'));
}

// A disk the access log cannot write to (here a file where its folder
// would be) is one warning line; the services serve on, and the figures
// count on.
TEST_F(TrafficCommands, AnAccessLogThatCannotBeWrittenLeavesServingAlone) {
  write_file(dir_ / "访问日志", "in the way");
  App& app = start_serving();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(http_get(list_port(), "/a.txt").status, 200);
  const auto warned = [&] {
    return std::ranges::count_if(ui_.line_texts(), [](const std::string& line) {
      return line.starts_with("[警告] 写入访问日志失败：");
    });
  };
  ASSERT_TRUE(tick_until(app, [&] { return warned() > 0; }, std::chrono::seconds(20)));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(http_get(list_port(), "/a.txt").status, 200);
  EXPECT_EQ(total(file_a_), 6u);
  app.tick();
  EXPECT_EQ(warned(), 1);
}

}  // namespace
}  // namespace qlws::test
