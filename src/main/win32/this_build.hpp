// The self-update settings this executable was built with. The program's are
// the maker's (this_build.cpp, compiled into the program alone); the test
// builds of the window program bring a definition of their own
// (tests/programs/update_test_build.cpp), so that the same entry can update
// itself from a local server in a test.
#pragma once

#include "main/win32/program_update.hpp"

namespace qlws::win {

UpdateBuild this_update_build();

}  // namespace qlws::win
