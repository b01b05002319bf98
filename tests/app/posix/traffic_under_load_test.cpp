// Every answered request reaches the access log file and the statistics
// exactly once, under a bounded load from clients of K distinct addresses
// (every 127.x.y.z is the loopback on Linux), with keep-alive connections
// served at once on the list service and a site. GoAccess reads the day file
// with no invalid line. The figures are checked against what the clients
// were answered, not against the program's own counts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/traffic_fixture.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "support/child_process.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

constexpr int kClients = 12;          // distinct addresses
constexpr int kRequestsEach = 150;    // per client, over one connection
constexpr const char* kGoAccess = "/usr/bin/goaccess";

struct Answered {
  int list = 0, site = 0, file_visits = 0, bad = 0;
};

// One client of address 127.0.0.{n}: keep-alive requests, a fifth of them to
// the site, some for a missing file and some HEAD, all answers read.
Answered run_client(int n, std::uint16_t list_port, std::uint16_t site_port) {
  Answered got;
  const std::string from = "127.0.0." + std::to_string(n);
  HttpClient list(list_port, 10s, 0, from);
  HttpClient site(site_port, 10s, 0, from);
  for (int i = 0; i < kRequestsEach; ++i) {
    const bool to_site = i % 5 == 4;
    const bool head = i % 7 == 3;
    const char* target = to_site ? "/" : (i % 6 == 1 ? "/missing.txt" : "/a.txt");
    HttpClient& client = to_site ? site : list;
    const std::string request = std::string(head ? "HEAD " : "GET ") + target +
                                " HTTP/1.1\r\nHost: x\r\nUser-Agent: load/" + std::to_string(n) + "\r\n\r\n";
    if (!client.send(request)) {
      ++got.bad;
      continue;
    }
    const auto answer = client.read_response(head);
    if (!answer) {
      ++got.bad;
      continue;
    }
    ++(to_site ? got.site : got.list);
    if (!to_site && answer->status == 200) ++got.file_visits;
  }
  return got;
}

std::vector<std::filesystem::path> day_files(const std::filesystem::path& program_dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(access_log_folder(program_dir))) {
    files.push_back(entry.path());
  }
  return files;
}

std::map<std::string, int> lines_by_vhost(const std::vector<std::filesystem::path>& files, int& total) {
  std::map<std::string, int> lines;
  total = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      ++total;
      ++lines[line.substr(0, line.find(':'))];
    }
  }
  return lines;
}

class TrafficUnderLoad : public TrafficFixture {};

TEST_F(TrafficUnderLoad, EveryAnswerIsInTheFileAndTheFiguresOnce) {
  App& app = start_serving();

  std::vector<Answered> answered(kClients);
  {
    std::atomic<int> done{0};
    std::vector<std::jthread> clients;
    for (int n = 0; n < kClients; ++n) {
      clients.emplace_back([&, n] {
        answered[n] = run_client(n + 1, list_port(), site_port());
        ++done;
      });
    }
    // The UI thread ticks meanwhile, as the program's does; every client
    // gives up within its time limits.
    while (done < kClients) {
      app.tick();
      std::this_thread::sleep_for(10ms);
    }
  }
  Answered sum;
  for (const Answered& a : answered) {
    EXPECT_EQ(a.bad, 0);
    sum.list += a.list;
    sum.site += a.site;
    sum.file_visits += a.file_visits;
  }
  ASSERT_EQ(sum.list + sum.site, kClients * kRequestsEach);

  const StatsReport list = app.traffic_report(StatsSubject::of_service(ServiceId::list()));
  EXPECT_EQ(list.total_requests, static_cast<std::uint64_t>(sum.list));
  EXPECT_EQ(list.per_day.back().clients, static_cast<std::uint64_t>(kClients));
  EXPECT_FALSE(list.per_day.back().clients_estimated);
  EXPECT_GE(list.per_day.back().peak_connections, 1u);
  const StatsReport file = app.traffic_report(StatsSubject::of_list_file(VisitKey("a.txt")));
  EXPECT_EQ(file.total_requests, static_cast<std::uint64_t>(sum.file_visits));
  EXPECT_EQ(app.traffic_report(StatsSubject::of_service(ServiceId::site_named("home"))).total_requests,
            static_cast<std::uint64_t>(sum.site));

  // The end writes what the access log holds.
  app.exit_program();
  app_.reset();
  const auto files = day_files(paths_.program_dir);
  ASSERT_FALSE(files.empty());
  int lines = 0;
  const auto by_vhost = lines_by_vhost(files, lines);
  EXPECT_EQ(lines, kClients * kRequestsEach);
  EXPECT_EQ(by_vhost.at("列表"), sum.list);
  EXPECT_EQ(by_vhost.at("网页/home"), sum.site);

  ASSERT_TRUE(std::filesystem::exists(kGoAccess)) << "goaccess is not installed (scripts/deps installs it)";
  std::vector<std::string> args;
  for (const auto& f : files) args.push_back(f.string());
  const auto report = dir_ / "report.json";
  args.insert(args.end(), {"--log-format=VCOMBINED", "--no-global-config", "-o", report.string()});
  auto goaccess = ChildProcess::start(kGoAccess, {args, {}, ChildInput::Null});
  const auto status = goaccess->wait(60s);
  ASSERT_TRUE(status.has_value()) << "goaccess did not end";
  ASSERT_EQ(*status, 0) << goaccess->output();
  const auto json = nlohmann::json::parse(read_file(report), nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << goaccess->output();
  EXPECT_EQ(json.at("general").at("total_requests").get<int>(), kClients * kRequestsEach);
  EXPECT_EQ(json.at("general").at("failed_requests").get<int>(), 0);
  EXPECT_EQ(json.at("general").at("unique_visitors").get<int>(), kClients) << "one visitor per address and agent";
}

}  // namespace
}  // namespace qlws::test
