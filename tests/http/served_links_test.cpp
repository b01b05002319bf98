// Symbolic links and junctions in a served folder: followed while they stay
// inside it; what they lead out to is not found, whatever the program keeps
// in memory; a visit counts under the file's real name, so a loop makes no
// new names; the program's own files are never served, whatever the links.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "common/paths.hpp"
#include "handler_fixture.hpp"
#include "platform/real_path.hpp"
#include "support/links.hpp"

namespace qlws::test {
namespace {

namespace fs = std::filesystem;

struct Kind {
  LinkKind kind;
  bool absolute;  // the link holds the target's full name, not one relative to its folder
};

std::string kind_name(const Kind& k) { return link_kind_name(k.kind) + (k.absolute ? "Absolute" : "Relative"); }

std::vector<Kind> kinds(bool folders_only = false) {
  std::vector<Kind> all;
  for (const LinkKind kind : link_kinds()) {
    if (folders_only && !links_to_directory(kind)) continue;
    // A junction, and a link made by the host's ln under Wine, hold full names.
    const bool relative_too = kind == LinkKind::FileSymlink || kind == LinkKind::DirectorySymlink;
    all.push_back({kind, true});
    if (relative_too) all.push_back({kind, false});
  }
  return all;
}

struct LinkCase {
  std::string_view link;    // below the root
  std::string_view target;  // from the link's folder, as ln -s takes it
  bool directory;
  std::string_view request;
  unsigned status;
  std::optional<std::string_view> visit;
};

// Beside the root: config.json and the folder "outside".
constexpr LinkCase kCases[] = {
    {"cfg.txt", "../config.json", false, "/cfg.txt", 404, std::nullopt},
    {"etc", "../outside", true, "/etc/secret.txt", 404, std::nullopt},
    {"etc", "../outside", true, "/etc/", 404, std::nullopt},  // an index file out there
    {"loop", ".", true, "/loop/loop/loop/servers.txt", 200, "servers.txt"},
    {"alias.txt", "servers.txt", false, "/alias.txt", 200, "servers.txt"},
    {"sub/up.txt", "../servers.txt", false, "/sub/up.txt", 200, "servers.txt"},
    {"deep", "sub", true, "/deep/a.txt", 200, "sub/a.txt"},
};

class ServedLinks : public HandlerTest, public ::testing::WithParamInterface<Kind> {
 protected:
  ServedLinks() {
    write_file(temp_ / "outside/secret.txt", "secret");
    write_file(temp_ / "outside/index.html", "outside home");
    write_file(temp_ / "outside/a.txt", "outside a");
    // Old enough to be kept in memory.
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"servers.txt", "sub/a.txt"}) fs::last_write_time(root() / name, an_hour_ago);
    fs::last_write_time(temp_ / "outside/a.txt", an_hour_ago);
  }

  ~ServedLinks() override {
    for (const auto& link : made_) remove_host_link(link);
  }

  bool suits(bool directory) const { return links_to_directory(GetParam().kind) == directory; }

  // Makes `link` (a path) lead to `target` (from the link's folder); false
  // with the reason kept when this system cannot make it.
  bool make(const fs::path& link, std::string_view target) {
    if (fs::exists(fs::symlink_status(link))) return true;
    const fs::path relative = path_from_utf8(target);
    const fs::path full = (link.parent_path() / relative).lexically_normal();
    const std::string why = make_link(GetParam().kind, GetParam().absolute ? full : relative, link);
    if (!why.empty()) {
      skip_reason_ = kind_name(GetParam()) + " cannot be made here: " + why;
      return false;
    }
    made_.push_back(link);
    return true;
  }

  void unmake(const fs::path& link) {
    remove_host_link(link);
    std::error_code ec;
    fs::remove(link, ec);
    if (fs::is_directory(fs::symlink_status(link))) fs::remove(link, ec);  // a junction
  }

  std::string skip_reason_;
  std::vector<fs::path> made_;
};

TEST_P(ServedLinks, AreFollowedOnlyWhileTheyStayInsideTheRoot) {
  std::size_t tried = 0;
  HandlerMemory memory;
  for (const LinkCase& c : kCases) {
    if (!suits(c.directory)) continue;
    if (!make(root() / std::string(c.link), c.target)) GTEST_SKIP() << skip_reason_;
    ++tried;
    // Opened, then (with the memory) kept and found again without opening.
    for (const bool with_memory : {false, true, true}) {
      SCOPED_TRACE(std::string(c.request) + (with_memory ? " with memory" : ""));
      HandlerOptions options;
      if (with_memory) options.memory = &memory;
      HandledRequest handled = run("GET", c.request, options);
      EXPECT_EQ(handled.answer.status, c.status);
      EXPECT_EQ(handled.visit_path, c.visit);
      if (c.status == 404) {
        EXPECT_EQ(body_of(handled.answer), "文件不存在");
      }
    }
  }
  EXPECT_GT(tried, 0u);
}

// A file kept in memory is found by its path; a link changed to lead out of
// the root since then must not get its bytes or anything else served.
TEST_P(ServedLinks, ALinkChangedAfterItsFileWasKeptLeadsNowhere) {
  const bool directory = links_to_directory(GetParam().kind);
  const fs::path link = root() / (directory ? "swap" : "swap.txt");
  const std::string request = directory ? "/swap/a.txt" : "/swap.txt";
  if (!make(link, directory ? "sub" : "servers.txt")) GTEST_SKIP() << skip_reason_;
  HandlerMemory memory;
  HandlerOptions options;
  options.memory = &memory;
  for (int i = 0; i < 2; ++i) {
    HandledRequest handled = run("GET", request, options);
    EXPECT_EQ(handled.answer.status, 200);
    EXPECT_EQ(body_of(handled.answer), directory ? "in sub" : "server list");
  }
  EXPECT_GT(memory.files.bytes_kept(), 0u);

  unmake(link);
  ASSERT_FALSE(fs::exists(fs::symlink_status(link))) << "the link could not be removed";
  made_.clear();
  if (!make(link, directory ? "../outside" : "../config.json")) GTEST_SKIP() << skip_reason_;
  HandledRequest handled = run("GET", directory ? "/swap/a.txt" : "/swap.txt", options);
  EXPECT_EQ(handled.answer.status, 404);
  EXPECT_EQ(body_of(handled.answer), "文件不存在");
  EXPECT_FALSE(handled.visit_path);
}

// The same with links that lead to a folder.
class ServedFolderLinks : public ServedLinks {};

// A root that is itself a link serves where it leads; but should it lead to
// the program's folder, config.json and the program stay private.
TEST_P(ServedFolderLinks, TheProgramsOwnFilesAreNeverServed) {
  const fs::path served = temp_ / "served";
  if (!make(served, ".")) GTEST_SKIP() << skip_reason_;  // the program's folder
  const auto program_dir = real_path_of(temp_.path());
  ASSERT_TRUE(program_dir);
  const std::vector<fs::path> private_dirs{*program_dir};
  HandlerOptions options;
  options.private_dirs = private_dirs;
  const struct {
    std::string_view request;
    unsigned status;
    std::optional<std::string_view> visit;
  } cases[] = {
      {"/config.json", 404, std::nullopt},
      {"/列表目录/servers.txt", 200, "列表目录/servers.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.request));
    HandledRequest handled = handle_request({"GET", c.request, kClient}, served, "列表", options);
    EXPECT_EQ(handled.answer.status, c.status);
    EXPECT_EQ(handled.visit_path, c.visit);
  }
}

// A site keeps a folder named with a dot private also when a link with
// another name leads into it.
TEST_P(ServedFolderLinks, ADotFolderStaysPrivateBehindALink) {
  write_file(root() / ".git/config", "[core]");
  if (!make(root() / "public", ".git")) GTEST_SKIP() << skip_reason_;
  HandlerOptions site;
  site.serve_dot_names = false;
  EXPECT_EQ(run("GET", "/public/config", site).answer.status, 404);
  const HandledRequest listed = run("GET", "/public/config");
  EXPECT_EQ(listed.answer.status, 200);
  EXPECT_EQ(listed.visit_path, ".git/config");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServedLinks, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return kind_name(info.param); });
INSTANTIATE_TEST_SUITE_P(Kinds, ServedFolderLinks, ::testing::ValuesIn(kinds(true)),
                         [](const auto& info) { return kind_name(info.param); });

}  // namespace
}  // namespace qlws::test
