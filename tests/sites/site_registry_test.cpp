/*
 * Checks the path from a typed name to a new site: the name is validated and trimmed, a port is
 * chosen, then the directory, its index.html and finally the record are made. Tests in the fixture
 * share a temporary web directory, a configuration and a set of ports counted as taken. The
 * failure cases stop this path at different steps and check what is left on disk and in the list.
 * The page template is also compared on its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "main/sites/home_page.hpp"
#include "main/sites/site_registry.hpp"
#include "sites/file_faults.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// The defaults are what a newly created site has: automatic port, enabled.
SiteConfig site(std::string name, std::uint16_t port, PortMode mode = PortMode::Auto, bool enabled = true) {
  return SiteConfig{std::move(name), port, mode, enabled};
}

// The first page of a site named 博客, byte for byte.
constexpr std::string_view kBlogHomePage = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>博客</title>
  <style>
    body { font-family: "Microsoft YaHei UI", sans-serif; margin: 2rem; color: #1f2937; }
    h1 { margin-bottom: 0.5rem; }
    p { color: #6b7280; }
  </style>
</head>
<body>
  <h1>博客</h1>
  <p>这是本地网页站点首页。把 HTML / CSS / JS / 图片放到本目录即可访问。</p>
  <p>每个站点使用独立端口，不绑定域名也能同时托管多个站点。</p>
</body>
</html>
)";

class SiteRegistry : public ::testing::Test {
 protected:
  // Without a name this is the web directory itself, which is not created in advance.
  std::filesystem::path web(std::string_view name = "") const {
    return name.empty() ? dir_ / "网页目录" : dir_ / ("网页目录/" + std::string(name));
  }
  Result<SiteConfig> create(std::string_view typed) {
    return create_site(config_, web(), typed, [&](std::uint16_t p) { return !busy_.contains(p); });
  }
  Status set_port(std::string_view name, std::uint16_t port) {
    return set_site_port(config_, name, port, [&](std::uint16_t p) { return !busy_.contains(p); });
  }

  TempDir dir_;
  AppConfig config_;
  std::set<std::uint16_t> busy_;
};

TEST_F(SiteRegistry, HomePageTemplateHoldsTheNameTwiceUnescaped) {
  // 589 bytes with the placeholder (13 bytes) in two places.
  EXPECT_EQ(kBlogHomePage.size(), 589u - 2 * 13 + 2 * std::string_view("博客").size());
  EXPECT_EQ(home_page_template("博客"), kBlogHomePage);
  // The name contains the placeholder itself. It is 20 bytes long and replaces 13 bytes in two
  // places, so the page has 589 + 14 = 603 bytes. A second pass over text already filled in would
  // replace the inner placeholder again and change that size.
  const std::string page = home_page_template("A&B 's __SITE_NAME__");
  EXPECT_EQ(page.size(), 589u + 2 * (20 - 13));
  EXPECT_NE(page.find("<title>A&B 's __SITE_NAME__</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>A&B 's __SITE_NAME__</h1>"), std::string::npos);
}

TEST_F(SiteRegistry, CreateMakesTheDirectoryThePageAndTheRecord) {
  // Each of the first three candidates is ruled out for a different reason: 9589 is the list port,
  // 9590 belongs to `old` and 9591 is busy, which leaves 9592.
  config_.port = 9589;
  config_.sites = {site("old", 9590, PortMode::Manual)};
  busy_ = {9591};
  const auto created = create("  博客\u3000");
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(*created, site("博客", 9592));
  EXPECT_EQ(config_.sites, (std::vector<SiteConfig>{site("old", 9590, PortMode::Manual), site("博客", 9592)}));
  EXPECT_EQ(read_file(web("博客/index.html")), kBlogHomePage);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(web("博客"))) ++entries;
  EXPECT_EQ(entries, 1u) << "only index.html, no temporary file left";
}

// A name is taken by a record without a directory, by a plain file or by a directory. The message
// quotes the trimmed name, as the row with blanks shows.
TEST_F(SiteRegistry, CreateRefusesANameThatIsTaken) {
  config_.sites = {site("recorded", 9589)};
  write_file(web("file"), "a plain file");
  std::filesystem::create_directories(web("dir"));
  struct Case {
    const char* typed;
    const char* error;
  } cases[] = {
      {"recorded", "站点「recorded」已存在"},
      {"file", "站点「file」已存在"},
      {"dir", "站点「dir」已存在"},
      {" dir ", "站点「dir」已存在"},
  };
  for (const auto& c : cases) {
    const auto created = create(c.typed);
    ASSERT_FALSE(created) << c.typed;
    EXPECT_EQ(created.error(), c.error);
  }
  EXPECT_EQ(config_.sites, std::vector<SiteConfig>{site("recorded", 9589)});
  // The refusal comes before anything is made, so the recorded site does not gain a directory.
  EXPECT_FALSE(std::filesystem::exists(web("recorded")));
  EXPECT_EQ(read_file(web("file")), "a plain file");
}

TEST_F(SiteRegistry, CreateOfANameDifferingOnlyInCase) {
  ASSERT_TRUE(create("Demo"));
  const auto created = create("demo");
  // A third spelling asks the file system directly: only `Demo` and perhaps `demo` were created,
  // so `DEMO` is found only where letter case is ignored. Elsewhere both names are separate sites,
  // which means the records are compared exactly.
  if (std::filesystem::exists(web("DEMO"))) {
    // The file system ignores letter case: the directory check finds Demo.
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), "站点「demo」已存在");
    EXPECT_EQ(config_.sites.size(), 1u);
  } else {
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(config_.sites.size(), 2u);
  }
}

TEST_F(SiteRegistry, CreatePassesOnNameAndPortMessages) {
  const auto unnamed = create(" ");
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error(), "站点名不能为空");

  for (unsigned p = 9589; p <= 9999; ++p) busy_.insert(static_cast<std::uint16_t>(p));
  const auto no_port = create("blog");
  ASSERT_FALSE(no_port);
  EXPECT_EQ(no_port.error(), "无可用端口（范围 9589–9999 已满或均被占用）");
  // The port is chosen before the directory is made, so running out of ports leaves nothing on
  // disk.
  EXPECT_FALSE(std::filesystem::exists(web("blog")));
  EXPECT_TRUE(config_.sites.empty());
}

TEST_F(SiteRegistry, CreateReportsADirectoryThatCannotBeMade) {
  write_file(web(), "a file where the web directory should be");
  const auto created = create("blog");
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().starts_with("创建目录失败：")) << created.error();
  EXPECT_NE(created.error().find(" (os error "), std::string::npos) << created.error();
  EXPECT_TRUE(config_.sites.empty());
}

// `base`, whose host path is `from` bytes long, extended by directories until
// its host path is `length` bytes long.
std::filesystem::path deepen(std::filesystem::path base, std::size_t from, std::size_t length) {
  // `length` must not be smaller than `from`: the subtraction is unsigned and would wrap to a huge
  // number.
  std::size_t remaining = length - from;
  while (remaining > 0) {
    // Each level adds a separator and a name of up to 200 bytes; never leave
    // a single byte, which no level could fill.
    const std::size_t part = remaining <= 201 ? remaining - 1 : (remaining == 202 ? 199 : 200);
    base /= std::string(part, 'd');
    remaining -= part + 1;
  }
  return base;
}

// A web directory so deep that the new site's directory is just within the
// longest path the system takes and its index.html beyond it.
TEST_F(SiteRegistry, AFailedPageLeavesTheDirectoryAndNoRecord) {
  const auto base_length = test::host_path_length(dir_.path());
  if (!base_length) GTEST_SKIP() << "the host path length cannot be told here";
  const std::string name = "site";
  // The site's directory adds a separator and 4 bytes and so ends 5 bytes below the limit.
  // `/index.html` adds 11 more and goes 6 bytes beyond it, so making the directory works and
  // writing the page fails.
  const std::size_t web_length = test::kHostPathMax - 5 - 1 - name.size();
  const std::filesystem::path deep = deepen(dir_.path(), *base_length, web_length);
  std::error_code ec;
  std::filesystem::create_directories(deep, ec);
  if (ec) GTEST_SKIP() << "the deep web directory cannot be made: " << ec.message();
  // The calculation only holds if the host path really has this length, so it is measured again.
  ASSERT_EQ(test::host_path_length(deep).value_or(0), web_length);

  // The probe accepts every port, so a port cannot be what makes the call fail.
  const auto created = create_site(config_, deep, name, [](std::uint16_t) { return true; });
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().starts_with("写入首页失败：")) << created.error();
  EXPECT_NE(created.error().find(" (os error "), std::string::npos) << created.error();
  EXPECT_TRUE(std::filesystem::is_directory(deep / name));
  EXPECT_TRUE(config_.sites.empty());
}

}  // namespace
}  // namespace qlws
