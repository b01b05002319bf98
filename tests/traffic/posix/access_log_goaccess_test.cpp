// What the access log writes is what GoAccess reads: varied records of
// three services go through the real format and writer into day files, and
// Debian's goaccess, given --log-format=VCOMBINED and nothing else, must
// count every line valid and see the services as its virtual hosts. The
// test fails when goaccess is missing: scripts/deps installs it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/paths.hpp"
#include "main/traffic/access_log/access_line.hpp"
#include "main/traffic/access_log/access_log.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::read_file;
using test::TempDir;

constexpr const char* kGoAccess = "/usr/bin/goaccess";
constexpr std::int64_t kStart = 1798905600 - 3600;  // 2027-01-02 23:00 in UTC+8: the records cross midnight

struct Service {
  ServiceId id;
  std::uint16_t port;
  std::string vhost;  // as GoAccess shows it
};

PeerAddress client_of(int i) {
  if (i % 7 == 0) return PeerAddress{};  // not known
  if (i % 3 == 0) {
    std::array<std::uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8};
    v6[15] = static_cast<std::uint8_t>(i);
    return PeerAddress::v6(v6, 40000);
  }
  return PeerAddress::v4({198, 51, 100, static_cast<std::uint8_t>(i)}, 50000);
}

// The text a record's views point into.
struct RecordText {
  std::string target, referer, agent;
};

// The i-th record: every awkward field the format handles comes round.
RequestRecord record_of(int i, RecordText& text) {
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "GET", "OPTIONS"};
  static const unsigned kStatuses[] = {200, 206, 304, 404, 500, 403, 416};
  RequestRecord r;
  r.unix_seconds = kStart + i * 29;
  r.client = client_of(i);
  r.method = kMethods[i % 5];
  std::string& target = text.target;
  target = "/files/" + std::to_string(i) + (i % 4 == 0 ? "/中文 名.txt" : "/a%20b.txt?q=\"x\"\\y");
  if (i % 11 == 0) target += "\x01\x7f";
  // A target as long as a request line may be, of bytes that escape to four.
  if (i % 23 == 0) target += std::string(16000, '\x01');
  r.target = target;
  r.version = i % 6 == 0 ? 10 : 11;
  r.status = kStatuses[i % 7];
  r.body_bytes = r.method == std::string_view("HEAD") || i % 9 == 0 ? 0 : 1000u * static_cast<unsigned>(i);
  text.referer = "https://example.com/page?from=" + std::to_string(i % 10);
  if (i % 2 == 0) r.referer = text.referer;
  std::string& agent = text.agent;
  agent = i % 5 == 0 ? std::string() : "Mozilla/5.0 (\"测试\"; \\ \t) " + std::string(i % 13 == 0 ? 1500 : 0, 'u');
  if (i % 23 == 0) agent += std::string(3000, '\x02');
  r.user_agent = agent;
  if (i % 17 == 0) {  // a request that could not be read
    r.method = {};
    r.target = {};
    r.status = i % 2 == 0 ? 400 : 431;
    r.body_bytes = 0;
    r.referer = {};
    r.user_agent = {};
  }
  return r;
}

TEST(AccessLogGoAccess, ReadsEveryLineAsValidWithTheServicesAsVirtualHosts) {
  ASSERT_TRUE(std::filesystem::exists(kGoAccess)) << "goaccess is not installed (scripts/deps installs it)";
  TempDir dir;
  const auto folder = access_log_folder(dir.path());
  const std::vector<Service> services = {
      {ServiceId::list(), 9588, "列表"},
      {ServiceId::site_named("首页"), 9590, "网页/首页"},
      {ServiceId::site_named("my site:2"), 9591, "网页/my%20site%3A2"},
  };
  constexpr int kRecords = 300;
  std::map<std::string, int> expected_hits;
  {
    AccessLogOptions options;
    options.folder = folder;
    AccessLog log(std::move(options));
    std::vector<AccessLineFormat> formats;
    for (const Service& s : services) formats.emplace_back(s.id, s.port);
    RecordText text;
    for (int i = 0; i < kRecords; ++i) {
      const RequestRecord r = record_of(i, text);
      log.add(r.unix_seconds, formats[i % 3].line(r));
      ++expected_hits[services[i % 3].vhost];
    }
  }  // the stop writes everything

  std::vector<std::string> args;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) args.push_back(entry.path().string());
  ASSERT_EQ(args.size(), 2u) << "the records span two days of UTC+8";
  const auto report = dir.path() / "report.json";
  args.insert(args.end(), {"--log-format=VCOMBINED", "--no-global-config", "-o", report.string()});
  auto goaccess = test::ChildProcess::start(kGoAccess, {args, {}, test::ChildInput::Null});
  const auto status = goaccess->wait(60s);
  ASSERT_TRUE(status.has_value()) << "goaccess did not end";
  ASSERT_EQ(*status, 0) << goaccess->output();

  const auto json = nlohmann::json::parse(read_file(report), nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << goaccess->output();
  const auto& general = json.at("general");
  EXPECT_EQ(general.at("total_requests").get<int>(), kRecords);
  EXPECT_EQ(general.at("valid_requests").get<int>(), kRecords);
  EXPECT_EQ(general.at("failed_requests").get<int>(), 0) << goaccess->output();

  std::map<std::string, int> hits;
  for (const auto& vhost : json.at("vhosts").at("data")) {
    hits[vhost.at("data").get<std::string>()] = vhost.at("hits").at("count").get<int>();
  }
  EXPECT_EQ(hits, expected_hits);
}

}  // namespace
}  // namespace qlws
