/*
 * Supplies the maker's update settings and value-initialized keep-alive timings.
 */
#include "main/win32/this_build.hpp"

namespace qlws::win {

UpdateBuild this_update_build() { return maker_update_build(); }

KeepAliveTimings this_keep_alive_timings() { return {}; }

}  // namespace qlws::win
