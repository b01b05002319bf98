// The window program's command line: an ordinary start, the watchdog's
// restart, and the watchdog's own line, which must never read as a start of
// the program when it is damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/watchdog/program_arguments.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using Kind = ProgramArguments::Kind;
using Args = std::vector<std::string>;

// Feeds the parser lines written by hand, then a line built by watchdog_command, and compares what
// comes out. The first argument decides the branch: after "--watchdog" a missing, malformed or
// unknown option gives InvalidWatchdog, while other lines fall back to Program unless
// "--restarted" stands alone.
TEST(ProgramArguments, WhatEachLineStarts) {
  struct Case {
    // Without the program's own path: an ordinary start is the empty list.
    Args args;
    Kind kind;
  } cases[] = {
      {{}, Kind::Program},
      {{"--restarted"}, Kind::Restarted},
      {{"--restarted", "x"}, Kind::Program},
      {{"something", "else"}, Kind::Program},  // as before there were arguments: ignored
      {{"--watchdog", "--program", "12", "--release", "16"}, Kind::Watchdog},
      {{"--watchdog"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12", "--release"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "0", "--release", "16"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "x12", "--release", "16"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12", "--release", "16", "--delays", ""}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12", "--release", "16", "--delays", "5,,7"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12", "--release", "16", "--check", "0"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12", "--release", "16", "--hang", "-5"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12", "--release", "16", "--hang", "99999999999"}, Kind::InvalidWatchdog},
      {{"--watchdog", "--program", "12", "--release", "16", "--colour", "red"}, Kind::InvalidWatchdog},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // The range counts as well as the form: 99999999999 is all digits and still refused for
    // "--hang", as is 0 for "--program" and "--check".
    EXPECT_EQ(parse_program_arguments(c.args).kind, c.kind) << line;
  }
}

TEST(ProgramArguments, TheWatchdogReadsBackWhatTheProgramWrote) {
  WatchdogArguments sent;
  // Two different numbers, so that mixing up program and release would show.
  sent.program = 0x1F4;
  sent.release = 0x2A8;
  // Delays, limit and window all differ from the defaults, so one left out of the line would fail
  // the comparison. The 250ms below would be lost if the line carried whole seconds.
  sent.timings.restart_delays = {200ms, 400ms, 800ms};
  sent.timings.restart_limit = 3;
  sent.timings.limit_window = 90s;
  sent.timings.hang_limit = 4s;
  sent.timings.check_interval = 250ms;
  // The output goes straight into the parser, so a new option has to be added to both.
  const ProgramArguments read = parse_program_arguments(watchdog_command(sent));
  ASSERT_EQ(read.kind, Kind::Watchdog);
  EXPECT_EQ(read.watchdog, sent);

  // Timings left out are the defaults.
  const auto bare = parse_program_arguments({"--watchdog", "--release", "9", "--program", "8"});
  ASSERT_EQ(bare.kind, Kind::Watchdog);
  EXPECT_EQ(bare.watchdog.timings, KeepAliveTimings{});
  // The line above names release first: options are matched by name, not by place.
  EXPECT_EQ(bare.watchdog.program, 8u);
  EXPECT_EQ(bare.watchdog.release, 9u);
}

}  // namespace
}  // namespace qlws
