// The record of the last run's end beside the program, the line the next
// start writes from it, and the crash dumps kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/watchdog/crash_dumps.hpp"
#include "main/watchdog/last_run.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;

// Runs the functions behind the record from plain values to the disk: exit codes are sorted into
// exits and crashes, finished records are turned into the Chinese line, and the record goes
// through JSON and a temporary directory. The dump tests work on lists of names alone. Texts are
// compared letter for letter, so a new wording must be changed here too. Where the record is on
// disk the order of steps matters, since taking the line rewrites the record that the next take
// reads.
TEST(LastRun, ExitCodes) {
  struct Case {
    // Unsigned, with cases on both sides of the top bit: 0x7FFFFFFF is still an exit and printed
    // in decimal, 0x80000003 is a crash and printed as eight hex digits.
    std::uint32_t code;
    RunEnd end;
    const char* text;
  } cases[] = {
      {0, RunEnd::Exited, "退出代码 0"},  // a kill can give 0 too
      {1, RunEnd::Exited, "退出代码 1"},
      {0x7FFFFFFF, RunEnd::Exited, "退出代码 2147483647"},
      {0x80000003, RunEnd::Crashed, "异常代码 0x80000003"},
      {0xC0000005, RunEnd::Crashed, "异常代码 0xC0000005"},
      {0xC00000FD, RunEnd::Crashed, "异常代码 0xC00000FD"},
      {0xE0000001, RunEnd::Crashed, "异常代码 0xE0000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(end_for_exit_code(c.code), c.end) << c.text;
    EXPECT_EQ(exit_code_text(c.code), c.text);
  }
}

TEST(LastRun, TheLineOfTheNextStart) {
  // The values are positional: end, exit code, end time, dump name, restarts, gave up, reported.
  // The last two are both bool, so swapping them would still compile.
  LastRun crash{RunEnd::Crashed, 0xC0000005, 1, "20250314-093005-4321.dmp", {5}, false, false};
  LastRun killed{RunEnd::Exited, 0, 1, "", {5}, false, false};
  // The exit code 1 of a hung run stays out of the line, which tells of the window instead.
  LastRun hung{RunEnd::Hung, 1, 1, "", {5}, false, false};
  LastRun gave_up{RunEnd::Crashed, 0xC0000005, 1, "", {1, 2, 3, 4, 5}, true, false};
  struct Case {
    // A reference, so the runs above must outlive the table.
    const LastRun& run;
    bool restarted;
    const char* line;
  } cases[] = {
      {crash, true,
       "上次运行异常结束（异常代码 0xC0000005，崩溃转储：崩溃转储\\20250314-093005-4321.dmp），"
       "闪退保活已自动重新启动本程序"},
      {killed, true, "上次运行异常结束（退出代码 0），闪退保活已自动重新启动本程序"},
      {hung, true, "上次运行时主窗口停止响应，已被闪退保活结束，闪退保活已自动重新启动本程序"},
      // Started by someone else before the watchdog's restart came.
      {killed, false, "上次运行异常结束（退出代码 0）"},
      {gave_up, false,
       "上次运行异常结束（异常代码 0xC0000005）；短时间内已自动重启 5 次仍未恢复，闪退保活已停止自动重启"},
  };
  for (const Case& c : cases) EXPECT_EQ(last_run_line(c.run, c.restarted), c.line);
}

TEST(LastRun, TheRecordReadsBackAndOnlyARecordReads) {
  // The times do not fit in 32 bits and both flags are true, so a cut number or a flag lost to
  // false breaks the comparison.
  const LastRun run{RunEnd::Hung, 1, 1'750'000'000'123, "x.dmp", {1'750'000'000'000, 1'750'000'100'000}, true, true};
  EXPECT_EQ(parse_last_run(last_run_json(run)), run);
  // Each long text has a single fault: an unknown end, a negative code, a code one past the
  // largest 32-bit value, a string among the restarts, and no "reported".
  for (const char* text : {
           "", "[]", "{}", "not json",
           R"({"end": "boom", "exit_code": 0, "ended_at": 0, "dump": "", "restarts": [], "gave_up": false, "reported": false})",
           R"({"end": "exit", "exit_code": -1, "ended_at": 0, "dump": "", "restarts": [], "gave_up": false, "reported": false})",
           R"({"end": "exit", "exit_code": 4294967296, "ended_at": 0, "dump": "", "restarts": [], "gave_up": false, "reported": false})",
           R"({"end": "exit", "exit_code": 0, "ended_at": 0, "dump": "", "restarts": ["1"], "gave_up": false, "reported": false})",
           R"({"end": "exit", "exit_code": 0, "ended_at": 0, "dump": "", "restarts": [], "gave_up": false})",
       }) {
    EXPECT_EQ(parse_last_run(text), std::nullopt) << text;
  }
}

TEST(LastRun, AStartTellsTheEndOnceAndAStartByHandCountsAfresh) {
  TempDir dir;
  EXPECT_EQ(take_last_run_line(dir.path(), false), std::nullopt);  // no record: nothing to say

  const LastRun crash{RunEnd::Crashed, 0xC0000005, 1, "", {10, 20}, false, false};
  ASSERT_TRUE(write_last_run(dir.path(), crash));
  // The watchdog's restart: said once, the count of restarts kept.
  EXPECT_EQ(take_last_run_line(dir.path(), true),
            "上次运行异常结束（异常代码 0xC0000005），闪退保活已自动重新启动本程序");
  // The take before this one stored reported = true, which silences the record without deleting
  // it.
  EXPECT_EQ(take_last_run_line(dir.path(), true), std::nullopt);
  auto kept = read_last_run(dir.path());
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->reported);
  EXPECT_EQ(kept->restarts, (std::vector<WallMillis>{10, 20}));

  // After the watchdog gave up, a start by hand says why, and the count starts again.
  LastRun gave_up = crash;
  // The copy still has reported = false and the restarts {10, 20}; writing it over the record
  // already told makes a line due again.
  gave_up.gave_up = true;
  ASSERT_TRUE(write_last_run(dir.path(), gave_up));
  const auto line = take_last_run_line(dir.path(), false);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("闪退保活已停止自动重启"), std::string::npos) << *line;
  // The start by hand empties the restarts and clears gave_up but leaves the record in place,
  // still marked as told.
  const auto fresh = read_last_run(dir.path());
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->restarts.empty());
  EXPECT_FALSE(fresh->gave_up);
  EXPECT_TRUE(fresh->reported);

  // A damaged record says nothing and does not stop the start.
  test::write_file(dir.path() / kLastRunFileName, "{\"end\":");
  EXPECT_EQ(take_last_run_line(dir.path(), true), std::nullopt);
}

TEST(CrashDumps, TheOldestGoAndOtherFilesStay) {
  const std::vector<std::string> names = {
      "20250314-093005-4321.dmp", "20240101-000000-8.dmp",  "notes.txt",
      "20250314-093005-17.dmp",   "20241231-235959-99.dmp", "crash.dmp",
      "20250101-12000-1.dmp",     "20250102-120000-.dmp",
  };
  // Four of the eight names count as dumps. "20250101-12000-1.dmp" has a time of five digits and
  // "20250102-120000-.dmp" no process id, so neither is counted or removed.
  EXPECT_EQ(dumps_to_remove(names, 4), std::vector<std::string>{});
  EXPECT_EQ(dumps_to_remove(names, 2), (std::vector<std::string>{"20240101-000000-8.dmp", "20241231-235959-99.dmp"}));
  EXPECT_EQ(dumps_to_remove(names, 0).size(), 4u);

  EXPECT_EQ(dump_of_process(names, 4321), "20250314-093005-4321.dmp");
  EXPECT_EQ(dump_of_process(names, 17), "20250314-093005-17.dmp");
  EXPECT_EQ(dump_of_process(names, 7), std::nullopt);  // "…-17" is not the dump of 7
  // A process id can come back in a later run, so the newest dump with that id is the one taken.
  EXPECT_EQ(dump_of_process({"20250101-000000-5.dmp", "20250102-000000-5.dmp"}, 5), "20250102-000000-5.dmp");
}

}  // namespace
}  // namespace qlws
