#include "main/win32/this_build.hpp"

namespace qlws::win {

UpdateBuild this_update_build() { return maker_update_build(); }

}  // namespace qlws::win
