// handle_request against a small list directory: status, body, content type,
// log line and visit of every kind of request.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>

#include "handler_fixture.hpp"
#include "main/http/file_cache.hpp"
#include "main/program_icon.hpp"

namespace qlws::test {
namespace {

// Sends single requests through the fixture's run() and compares the answer, the log line and the
// visit path with what is expected. Rows of this type cover the ordinary replies; an empty log or
// visit in a row means that none may be produced. Later tests have tables of their own for cut log
// text, clients, index files, path tricks and dot names. Options given to run() put in a failing
// opener, lower the in-memory limit, share a memory between requests or hide dot names. One test
// works on FileCache directly, without a request.
struct Case {
  std::string_view method;
  std::string_view target;
  unsigned status;
  std::string_view body;
  std::string_view content_type;
  std::optional<std::string_view> log;  // the text after "[列表] "
  LogLevel level;
  std::optional<std::string_view> visit;
};

// The type of the handler's own error texts, which are UTF-8 Chinese. A .txt file from the disk is
// declared as plain "text/plain" without a charset, so the two must not be merged.
constexpr std::string_view kText = "text/plain; charset=UTF-8";

TEST_F(HandlerTest, AnswersEachKindOfRequest) {
  // On a 200 the log gives the bare file name and then the target as sent, query and escapes
  // included. On a 404 or 400 there is no file to name, so the path stands in both places. A
  // backslash sent as %5C separates folders: "/sub%5Ca.txt" is counted as sub/a.txt. Methods are
  // compared with case, so "get" is refused with 405.
  const Case cases[] = {
      {"GET", "/servers.txt", 200, "server list", "text/plain",
       "127.0.0.1:5000 请求 servers.txt（/servers.txt），返回 200", LogLevel::Info, "servers.txt"},
      {"GET", "/servers.txt?x=1&y=/..", 200, "server list", "text/plain",
       "127.0.0.1:5000 请求 servers.txt（/servers.txt?x=1&y=/..），返回 200", LogLevel::Info, "servers.txt"},
      {"GET", "/sub/a.txt", 200, "in sub", "text/plain",
       "127.0.0.1:5000 请求 a.txt（/sub/a.txt），返回 200", LogLevel::Info, "sub/a.txt"},
      {"GET", "/sub%5Ca.txt", 200, "in sub", "text/plain",
       "127.0.0.1:5000 请求 a.txt（/sub%5Ca.txt），返回 200", LogLevel::Info, "sub/a.txt"},
      {"GET", "/./sub//a.txt", 200, "in sub", "text/plain",
       "127.0.0.1:5000 请求 a.txt（/./sub//a.txt），返回 200", LogLevel::Info, "sub/a.txt"},
      {"GET", "/%E5%88%97%E8%A1%A8.txt", 200, "中文", "text/plain",
       "127.0.0.1:5000 请求 列表.txt（/%E5%88%97%E8%A1%A8.txt），返回 200", LogLevel::Info, "列表.txt"},
      {"GET", "/page.HTML", 200, "<p>hi</p>", "text/html",
       "127.0.0.1:5000 请求 page.HTML（/page.HTML），返回 200", LogLevel::Info, "page.HTML"},
      {"GET", "/style.css", 200, "p{}", "text/css",
       "127.0.0.1:5000 请求 style.css（/style.css），返回 200", LogLevel::Info, "style.css"},
      {"GET", "/data.JSON", 200, "{}", "application/json",
       "127.0.0.1:5000 请求 data.JSON（/data.JSON），返回 200", LogLevel::Info, "data.JSON"},
      {"GET", "/noext", 200, "raw", "application/octet-stream",
       "127.0.0.1:5000 请求 noext（/noext），返回 200", LogLevel::Info, "noext"},
      {"GET", "/file.unknownext", 200, "raw", "application/octet-stream",
       "127.0.0.1:5000 请求 file.unknownext（/file.unknownext），返回 200", LogLevel::Info,
       "file.unknownext"},
      {"HEAD", "/servers.txt", 200, "", "text/plain",
       "127.0.0.1:5000 请求 servers.txt（/servers.txt），返回 200", LogLevel::Info, "servers.txt"},
      {"GET", "/missing.txt", 404, "文件不存在", kText,
       "127.0.0.1:5000 请求 /missing.txt（/missing.txt），返回 404", LogLevel::Warning, std::nullopt},
      {"GET", "/emptydir/", 404, "文件不存在", kText,
       "127.0.0.1:5000 请求 /emptydir/（/emptydir/），返回 404", LogLevel::Warning, std::nullopt},
      {"GET", "/", 404, "文件不存在", kText, "127.0.0.1:5000 请求 /（/），返回 404", LogLevel::Warning,
       std::nullopt},
      {"HEAD", "/missing.txt", 404, "", kText,
       "127.0.0.1:5000 请求 /missing.txt（/missing.txt），返回 404", LogLevel::Warning, std::nullopt},
      {"GET", "/../config.json", 400, "非法访问路径", kText,
       "127.0.0.1:5000 请求 /../config.json（/../config.json），返回 400", LogLevel::Warning, std::nullopt},
      {"GET", "/%FF", 400, "非法访问路径", kText, "127.0.0.1:5000 请求 /%FF（/%FF），返回 400",
       LogLevel::Warning, std::nullopt},
      {"POST", "/servers.txt", 405, "仅支持 GET 和 HEAD 请求", kText,
       "客户端 127.0.0.1:5000 使用了不支持的方法 POST，已拒绝", LogLevel::Warning, std::nullopt},
      {"get", "/servers.txt", 405, "仅支持 GET 和 HEAD 请求", kText,
       "客户端 127.0.0.1:5000 使用了不支持的方法 get，已拒绝", LogLevel::Warning, std::nullopt},
      {"BREW", "/", 405, "仅支持 GET 和 HEAD 请求", kText,
       "客户端 127.0.0.1:5000 使用了不支持的方法 BREW，已拒绝", LogLevel::Warning, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::string(c.target));
    HandledRequest handled = run(c.method, c.target);
    EXPECT_EQ(handled.answer.status, c.status);
    EXPECT_EQ(body_of(handled.answer), c.body);
    EXPECT_EQ(handled.answer.content_type, c.content_type);
    // Presence is compared first, and fatally, because the checks below dereference the log.
    ASSERT_EQ(handled.log.has_value(), c.log.has_value());
    if (c.log) {
      EXPECT_EQ(handled.log->text, "[列表] " + std::string(*c.log));
      EXPECT_EQ(handled.log->level, c.level);
    }
    EXPECT_EQ(handled.visit_path, c.visit);
  }
}

// What a client sends is logged up to 512 bytes, cut at a character and
// marked; the answer and the visit are those of the whole request.
TEST_F(HandlerTest, LongRequestTextIsCutInTheLog) {
  // With the leading "/" this makes exactly 512 bytes, the longest text that is logged uncut.
  const std::string a511(511, 'a');
  const std::string query(20'000, 'q');
  const std::string cut = "…（已截断）";
  // The limit applies to the text as logged. "/servers.txt?" is 13 bytes, so 499 of the query's
  // characters fit; "/" is one byte, so 511 fit. The mark comes on top of the 512 bytes. The row
  // of 511 "b" reaches the limit exactly and must carry no mark, and the method is cut by the same
  // rule as the target.
  struct CutCase {
    std::string method, target;
    unsigned status;
    std::string log;  // after "[列表] "
  } cases[] = {
      {"GET", "/servers.txt?" + query, 200,
       "127.0.0.1:5000 请求 servers.txt（/servers.txt?" + query.substr(0, 499) + cut + "），返回 200"},
      {"GET", "/" + query, 404,
       "127.0.0.1:5000 请求 /" + query.substr(0, 511) + cut + "（/" + query.substr(0, 511) + cut + "），返回 404"},
      // "列" (three bytes) would end past byte 512: it goes whole.
      {"GET", "/" + a511 + "列表", 404,
       "127.0.0.1:5000 请求 /" + a511 + cut + "（/" + a511 + cut + "），返回 404"},
      {"GET", "/" + std::string(511, 'b'), 404,
       "127.0.0.1:5000 请求 /" + std::string(511, 'b') + "（/" + std::string(511, 'b') + "），返回 404"},
      {std::string(600, 'M'), "/", 405, "客户端 127.0.0.1:5000 使用了不支持的方法 " + std::string(512, 'M') + cut + "，已拒绝"},
  };
  for (const auto& c : cases) {
    // Only the start of the target goes into the trace, as some targets here are over 20,000 bytes
    // long.
    SCOPED_TRACE(c.target.substr(0, 20));
    const HandledRequest handled = run(c.method, c.target);
    EXPECT_EQ(handled.answer.status, c.status);
    ASSERT_TRUE(handled.log);
    EXPECT_EQ(handled.log->text, "[列表] " + c.log);
    // Cutting touches the log alone: the long query still finds servers.txt and counts as a visit.
    EXPECT_EQ(handled.visit_path.has_value(), c.status == 200);
  }
}

TEST_F(HandlerTest, HeadDeclaresTheFileSizeWithoutABody) {
  // The size must come from the file itself, since a HEAD answer has no body to measure. A HEAD
  // counts as a visit just as a GET does.
  write_file(root() / "big.txt", std::string(100'000, 'x'));
  HandledRequest handled = run("HEAD", "/big.txt");
  EXPECT_EQ(handled.answer.status, 200);
  EXPECT_TRUE(handled.answer.head);
  EXPECT_EQ(handled.answer.content_length, 100'000u);
  EXPECT_EQ(handled.visit_path, "big.txt");
}

TEST_F(HandlerTest, TheLogNamesTheClientByAddressAndPort) {
  // The bytes not named here are zero, so setting the last one to 1 gives 2001:db8::1.
  std::array<std::uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8};
  v6[15] = 1;
  std::array<std::uint8_t, 16> mapped{};
  // Ten zero bytes and then two of 0xff make the mapped form; the last four bytes are the IPv4
  // address 192.0.2.9.
  mapped[10] = mapped[11] = 0xff;
  mapped[12] = 192, mapped[13] = 0, mapped[14] = 2, mapped[15] = 9;
  const struct {
    PeerAddress client;
    std::string_view named;
  } cases[] = {
      {PeerAddress{}, "未知来源"},
      {PeerAddress::v6(v6, 443), "[2001:db8::1]:443"},
      {PeerAddress::v6(mapped, 8), "192.0.2.9:8"},  // IPv4 through a dual-stack socket
  };
  for (const auto& c : cases) {
    // The empty braces stand for default options, needed here only to reach the client argument
    // after them.
    const HandledRequest handled = run("GET", "/servers.txt", {}, c.client);
    ASSERT_TRUE(handled.log);
    EXPECT_EQ(handled.log->text, "[列表] " + std::string(c.named) + " 请求 servers.txt（/servers.txt），返回 200");
    // A refused method is logged with a different sentence, so the naming of the client is checked
    // there too.
    const HandledRequest refused = run("POST", "/servers.txt", {}, c.client);
    ASSERT_TRUE(refused.log);
    EXPECT_EQ(refused.log->text, "[列表] 客户端 " + std::string(c.named) + " 使用了不支持的方法 POST，已拒绝");
  }
}

// The rows fix the order of preference: index.htm, then index.html, then default.htm. A directory
// that bears one of these names is passed over and the search goes on, as the fourth row shows;
// with none of the three the answer is 404.
TEST_F(HandlerTest, DirectoriesServeTheFirstIndexFileThatIsARegularFile) {
  struct IndexCase {
    std::vector<std::string_view> files;  // a name ending in "/" is a directory
    std::optional<std::string_view> served;
  };
  const IndexCase cases[] = {
      {{"index.html", "default.htm"}, "index.html"},
      {{"default.htm"}, "default.htm"},
      {{"index.htm", "index.html", "default.htm"}, "index.htm"},
      {{"index.htm/", "default.htm"}, "default.htm"},
      {{"other.html"}, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new folder for each row, so that index files of earlier rows cannot be found by later
    // ones.
    const std::string dir = "site" + std::to_string(n++);
    for (const auto name : c.files) {
      if (name.ends_with('/')) {
        std::filesystem::create_directories(root() / (dir + "/" + std::string(name)));
      } else {
        // The content repeats the name, so the body tells which of several index files was chosen.
        write_file(root() / (dir + "/" + std::string(name)), "this is " + std::string(name));
      }
    }
    // Both spellings get the same direct answer; the one without the slash is not redirected.
    for (const std::string& target : {"/" + dir + "/", "/" + dir}) {
      SCOPED_TRACE(target);
      HandledRequest handled = run("GET", target);
      if (c.served) {
        EXPECT_EQ(handled.answer.status, 200);
        EXPECT_EQ(body_of(handled.answer), "this is " + std::string(*c.served));
        EXPECT_EQ(handled.answer.content_type, "text/html");
        // The visit names the index file and not the folder, so asking for the folder and asking
        // for its index file count as one thing.
        EXPECT_EQ(handled.visit_path, dir + "/" + std::string(*c.served));
        ASSERT_TRUE(handled.log);
        EXPECT_EQ(handled.log->text, "[列表] 127.0.0.1:5000 请求 " + std::string(*c.served) + "（" +
                                         target + "），返回 200");
      } else {
        EXPECT_EQ(handled.answer.status, 404);
        EXPECT_FALSE(handled.visit_path);
      }
    }
  }
}

TEST_F(HandlerTest, RootIndexIsCountedByItsName) {
  write_file(root() / "index.html", "home");
  const HandledRequest handled = run("GET", "/");
  EXPECT_EQ(handled.answer.status, 200);
  // The path is relative to the root, with no leading slash even for a file at the top.
  EXPECT_EQ(handled.visit_path, "index.html");
}

TEST_F(HandlerTest, TheIconIsAlwaysTheProgramsOwn) {
  // A file of that name is present on purpose: an answer that came from the disk would have this
  // body and fail the checks.
  write_file(root() / "favicon.ico", "the site's own icon");
  for (const std::string_view target :
       {"/favicon.ico", "/FAVICON.ICO/", "/Favicon.Ico//", "/favicon.ico?v=2"}) {
    for (const std::string_view method : {"GET", "HEAD"}) {
      SCOPED_TRACE(std::string(method) + " " + std::string(target));
      HandledRequest handled = run(method, target);
      EXPECT_EQ(handled.answer.status, 200);
      EXPECT_EQ(handled.answer.content_type, "image/x-icon");
      EXPECT_EQ(handled.answer.content_length, program_icon_bytes().size());
      // HEAD has no body but declares the icon's full length, checked just above.
      EXPECT_EQ(body_of(handled.answer), method == "GET" ? program_icon_bytes() : "");
      // Icon requests leave neither a log line nor a visit, though they answer 200. Code that
      // expects a log for each answer must allow for this.
      EXPECT_FALSE(handled.log);
      EXPECT_FALSE(handled.visit_path);
    }
  }
  // Not the icon path: ordinary files of the root.
  HandledRequest doubled = run("GET", "//favicon.ico");
  // Case, slashes at the end and a query are ignored when the icon path is recognised, but a
  // doubled slash in front is not. That request goes on to the ordinary lookup, which skips the
  // empty part and finds the root's own file.
  EXPECT_EQ(body_of(doubled.answer), "the site's own icon");
  EXPECT_TRUE(doubled.log);
  EXPECT_EQ(run("GET", "/favicon.icox").answer.status, 404);
  // Only the icon path at the top is special; in a folder the name is looked up like any other,
  // and here it does not exist.
  EXPECT_EQ(run("GET", "/sub/favicon.ico").answer.status, 404);
}

// The file is opened before anything else is asked of it, so there is no
// moment between a check and the read: a file that exists but cannot be
// opened answers 500, one that is gone answers 404.
TEST_F(HandlerTest, AFileThatCannotBeOpenedAnswers500) {
  HandlerOptions options;
  // Stands in for a file the system refuses to open, which is hard to arrange alike on each
  // platform. Other names go to the real opener, so only gone.txt fails.
  options.open_file = [](const std::filesystem::path& path) -> Result<InputFile> {
    if (path.filename() == "gone.txt") return fail("Permission denied (os error 13)");
    return InputFile::open(path);
  };
  write_file(root() / "gone.txt", "cannot be read");
  for (const std::string_view method : {"GET", "HEAD"}) {
    HandledRequest handled = run(method, "/gone.txt", options);
    EXPECT_EQ(handled.answer.status, 500);
    EXPECT_EQ(body_of(handled.answer), method == "GET" ? "无法读取文件" : "");
    EXPECT_EQ(handled.answer.content_type, kText);
    ASSERT_TRUE(handled.log);
    EXPECT_EQ(handled.log->text, "[列表] 127.0.0.1:5000 请求 gone.txt（/gone.txt），返回 500");
    // A 500 is logged at Info and with the file's name, unlike the 400 and 404 lines, which are
    // warnings. It is not counted as a visit.
    EXPECT_EQ(handled.log->level, LogLevel::Info);
    EXPECT_FALSE(handled.visit_path);
  }
  // An index file that cannot be opened is the one chosen, and answers 500.
  write_file(root() / "dir/index.htm", "x");
  // index.html can be opened, so a 200 here would mean that the search had wrongly moved on after
  // the failure.
  write_file(root() / "dir/index.html", "y");
  HandlerOptions index_options;
  index_options.open_file = [](const std::filesystem::path& path) -> Result<InputFile> {
    if (path.filename() == "index.htm") return fail("Permission denied (os error 13)");
    return InputFile::open(path);
  };
  EXPECT_EQ(run("GET", "/dir/", index_options).answer.status, 500);
}

TEST_F(HandlerTest, LargeFilesAreStreamedFromDisk) {
  // 5000 bytes is above the limit of 4096 set below, so the answer must hold the open file and not
  // its content.
  const std::string content(5000, 'z');
  write_file(root() / "large.bin", content);
  HandlerOptions options;
  options.max_in_memory = 4096;
  HandledRequest handled = run("GET", "/large.bin", options);
  EXPECT_EQ(handled.answer.status, 200);
  EXPECT_TRUE(std::holds_alternative<InputFile>(handled.answer.body));
  EXPECT_EQ(handled.answer.content_length, content.size());
  // Reading the body through the open file must still give the whole content, not just the first
  // 4096 bytes.
  EXPECT_EQ(body_of(handled.answer), content);

  // At the limit the file is still read whole.
  write_file(root() / "edge.bin", std::string(4096, 'e'));
  handled = run("GET", "/edge.bin", options);
  // 4096 is not above 4096, so the limit itself is included. These options name no memory, and the
  // body is a string of the answer's own.
  EXPECT_TRUE(std::holds_alternative<std::string>(handled.answer.body));
}

TEST_F(HandlerTest, KeptFilesAreServedFromMemoryOnlyWhileUnchangedOnDisk) {
  namespace fs = std::filesystem;
  // Old enough to count as settled. A file just written is not kept, so without this the first
  // part of the test would find nothing in memory.
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // The time is set after the write, because writing would move it back to now.
  const auto write_old = [&](const fs::path& path, std::string_view content) {
    write_file(path, content);
    fs::last_write_time(path, an_hour_ago);
  };
  const fs::path list = root() / "servers.txt";
  write_old(list, "one!");
  // Passed by pointer and used by the runs below, so it must outlive the options. What one run
  // keeps is there for the next.
  HandlerMemory memory;
  HandlerOptions options;
  options.memory = &memory;
  const auto body = [&](HandledRequest handled) { return body_of(handled.answer); };
  // Gives null when the body is of another kind, such as a string or an open file.
  const auto shared_body = [](HandledRequest& handled) -> SharedBytes {
    const auto* shared = std::get_if<SharedBytes>(&handled.answer.body);
    return shared ? *shared : nullptr;
  };

  HandledRequest first = run("GET", "/servers.txt", options);
  EXPECT_EQ(body_of(first.answer), "one!");
  HandledRequest second = run("GET", "/servers.txt", options);
  EXPECT_EQ(body_of(second.answer), "one!");
  // Null must be ruled out first, or two answers without shared bytes would pass the comparison
  // that follows.
  ASSERT_TRUE(shared_body(second));
  EXPECT_EQ(shared_body(second), shared_body(first));  // the same bytes in memory
  EXPECT_EQ(second.visit_path, "servers.txt");
  EXPECT_EQ(memory.files.bytes_kept(), 4u);

  // Rewritten in place with the same size: served new at once, and not kept
  // while its time is too recent to tell one write from the next.
  write_file(list, "two!");
  HandledRequest changed = run("GET", "/servers.txt", options);
  EXPECT_EQ(body_of(changed.answer), "two!");
  // "two!" is also four bytes, so size alone would not show the change; the new time does. Zero
  // here means that the old entry is gone as well as that the new content was not kept.
  EXPECT_EQ(memory.files.bytes_kept(), 0u);
  EXPECT_EQ(body(run("GET", "/servers.txt", options)), "two!");

  // Replaced by another file of the same size and time: a new identity.
  fs::last_write_time(list, an_hour_ago);
  // With its time set back the file may be kept again. This request gives the memory a chance to
  // hold "two!", without which the replacement below would prove nothing.
  EXPECT_EQ(body(run("GET", "/servers.txt", options)), "two!");
  write_old(root() / "next.txt", "new!");
  fs::rename(root() / "next.txt", list);
  // "new!" has the same four bytes and the same time as "two!". A comparison of size and time
  // alone would serve the old content here.
  EXPECT_EQ(body(run("GET", "/servers.txt", options)), "new!");

  // Gone: not found, whatever was kept.
  fs::remove(list);
  EXPECT_EQ(run("GET", "/servers.txt", options).answer.status, 404u);
}

// The limits are 10 bytes in total and 6 for one file. Two files of 4 bytes make 8; a third would
// make 12, so one has to go and the total is 8 again.
TEST(FileCache, TheFilesUsedLongestAgoMakeRoom) {
  FileCache cache(10, 6);
  // The same stamp serves for the three files, so whether find() succeeds depends here on the key
  // and on what was dropped.
  FileStamp stamp;
  stamp.kind = FileStamp::Kind::Regular;
  stamp.size = 4;
  // Entries are kept under the file's native path, with its real name.
  const auto key = [](const char* name) { return std::filesystem::path(name).native(); };
  EXPECT_TRUE(cache.keep(key("a"), stamp, "real/a", "aaaa"));
  EXPECT_TRUE(cache.keep(key("b"), stamp, "b", "bbbb"));
  // A find counts as a use. Without this line a would be the oldest and would be dropped in place
  // of b.
  EXPECT_TRUE(cache.find(key("a"), stamp).bytes);  // now b is the one used longest ago
  cache.keep(key("c"), stamp, "c", "cccc");
  const auto a = cache.find(key("a"), stamp);
  ASSERT_TRUE(a.bytes);
  EXPECT_EQ(*a.bytes, "aaaa");
  EXPECT_EQ(a.real_name, "real/a");
  // b was kept after a but not used since, so it is the one that made room for c.
  EXPECT_FALSE(cache.find(key("b"), stamp).bytes);
  EXPECT_TRUE(cache.find(key("c"), stamp).bytes);
  EXPECT_EQ(cache.bytes_kept(), 8u);
  // Larger than the largest file kept: returned, not kept.
  EXPECT_EQ(*cache.keep(key("d"), stamp, "d", "ddddddd"), "ddddddd");
  // The text has 7 bytes and the limit is 6, although the stamp says 4: the bytes handed over
  // decide, not the stamp.
  EXPECT_FALSE(cache.find(key("d"), stamp).bytes);
  // A file too large to keep must not push others out, so a and c are still there with 4 bytes
  // each.
  EXPECT_EQ(cache.bytes_kept(), 8u);
}

#ifdef _WIN32
// A name has several spellings here; a visit counts for the file itself.
TEST_F(HandlerTest, EverySpellingOfANameCountsForTheFileAsNamedOnDisk) {
  // The log repeats the name as the client spelled it, while the visit takes the spelling on the
  // disk. "/page.html" is therefore logged as page.html but counted as page.HTML.
  const struct {
    std::string_view target, name_in_log, visit;
  } cases[] = {
      {"/SERVERS.TXT", "SERVERS.TXT", "servers.txt"},
      {"/Servers.txt", "Servers.txt", "servers.txt"},
      {"/SUB/A.txt", "A.txt", "sub/a.txt"},
      {"/page.html", "page.html", "page.HTML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target));
    HandledRequest handled = run("GET", c.target);
    EXPECT_EQ(handled.answer.status, 200u);
    EXPECT_EQ(handled.visit_path, c.visit);
    ASSERT_TRUE(handled.log);
    // The text before and after the name is part of the search, so a match cannot come from the
    // target, which follows in brackets.
    EXPECT_NE(handled.log->text.find(" 请求 " + std::string(c.name_in_log) + "（"), std::string::npos);
  }
}
#endif

// No spelling of a path may reach the settings file beside the root.
TEST_F(HandlerTest, PathTricksNeverLeaveTheRoot) {
  // 400 means that the path rule refused the target; 404 means that the target passed the rule but
  // named no file below the root. Moving a row from one to the other changes which layer stops it.
  struct Trick {
    std::string_view target;
    unsigned status;
  };
  // The rule's own table is in request_path_test.cpp; these rows show that
  // both kinds of refusal reach the answer, and that names which pass the
  // rule still find only files below the root.
  const Trick tricks[] = {
      {"/../config.json", 400},
      {"/sub\\..\\..\\config.json", 400},
      {"/%5C%5C%3F%5CC:%5Cconfig.json", 400},
      {"/servers.txt::$DATA", 400},
      {"/nul.txt", 404},
      {"/%EF%BC%8E%EF%BC%8E%EF%BC%BCconfig.json", 404},
      {"/%EF%BC%8E%EF%BC%8E/config.json", 404},
      {"/config.json", 404},
  };

  for (const auto& t : tricks) {
    for (const std::string_view method : {"GET", "HEAD"}) {
      SCOPED_TRACE(std::string(method) + " " + std::string(t.target));
      HandledRequest handled = run(method, t.target);
      EXPECT_EQ(handled.answer.status, t.status);
      // The text must agree with the status, so a refusal and a missing file stay distinct for
      // GET; HEAD gets the same status with no body.
      EXPECT_EQ(body_of(handled.answer),
                method == "HEAD" ? "" : t.status == 400 ? "非法访问路径" : "文件不存在");
      // A refused or missing path is still logged, as a warning, but must not appear among the
      // visits.
      EXPECT_FALSE(handled.visit_path);
      ASSERT_TRUE(handled.log);
      EXPECT_EQ(handled.log->level, LogLevel::Warning);
    }
  }
}

// A site does not serve names that begin with "." (a checkout's .git, an
// .env): they are not found, as if absent. The top folder .well-known is
// public by its purpose. The list service serves every list file, as the
// list-name rule allows such names and the list view shows them.
TEST_F(HandlerTest, ASiteKeepsDotNamesPrivate) {
  // The files really exist, so a 404 further down comes from the rule for dot names and not from
  // an absent file.
  write_file(root() / ".git/config", "[core]");
  write_file(root() / ".env", "SECRET=1");
  write_file(root() / "sub/.htpasswd", "user:hash");
  write_file(root() / ".well-known/acme-challenge/token", "proof");
  // .well-known is public only as the first folder; inside sub it is a dot name like the others.
  write_file(root() / "sub/.well-known/x", "not at the top");
  write_file(root() / ".hidden/index.html", "hidden home");
  // "/%2Eenv" shows that the rule looks at the decoded name, and "/sub/./.htpasswd" that a "."
  // part is dropped and does not hide the name after it. For "/.hidden/" the folder's own name
  // decides, though its index file has an ordinary one.
  const struct {
    std::string_view target;
    unsigned site_status;
    std::optional<std::string_view> site_visit;
  } cases[] = {
      {"/.git/config", 404, std::nullopt},
      {"/.env", 404, std::nullopt},
      {"/%2Eenv", 404, std::nullopt},
      {"/sub/.htpasswd", 404, std::nullopt},
      {"/sub/./.htpasswd", 404, std::nullopt},
      {"/.hidden/", 404, std::nullopt},
      {"/sub/.well-known/x", 404, std::nullopt},
      {"/.well-known/acme-challenge/token", 200, ".well-known/acme-challenge/token"},
      {"/sub/a.txt", 200, "sub/a.txt"},
  };
  HandlerOptions site;
  // Only this option differs between the two runs of a row; the last check uses the defaults,
  // under which dot names are served.
  site.serve_dot_names = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target));
    HandledRequest handled = run("GET", c.target, site);
    EXPECT_EQ(handled.answer.status, c.site_status);
    EXPECT_EQ(handled.visit_path, c.site_visit);
    if (c.site_status == 404) {
      // The same text and log level as for a file that is absent, so the answer does not reveal
      // that the name exists.
      EXPECT_EQ(body_of(handled.answer), "文件不存在");
      ASSERT_TRUE(handled.log);
      EXPECT_EQ(handled.log->level, LogLevel::Warning);
    }
    EXPECT_EQ(run("GET", c.target).answer.status, 200) << "the list service serves it";
  }
}

}  // namespace
}  // namespace qlws::test
