// The settings this executable was built with: the self-update's and the
// crash keep-alive's timings. The program's are the maker's and the defaults
// (this_build.cpp, compiled into the program alone); the test builds of the
// window program bring definitions of their own
// (tests/programs/update_test_build.cpp), so that the same entry can update
// itself from a local server, or be restarted within seconds, in a test.
#pragma once

#include "main/watchdog/restart_policy.hpp"
#include "main/win32/program_update.hpp"

namespace qlws::win {

UpdateBuild this_update_build();
KeepAliveTimings this_keep_alive_timings();

}  // namespace qlws::win
