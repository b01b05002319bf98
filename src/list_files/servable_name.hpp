// Whether the list service could ever serve a file under a given name. A
// rename to any other name is refused: on Windows such a name would lose its
// trailing dot or space, open a device, or not be allowed at all, and the
// file would vanish from the service.
#pragma once

#include <string_view>

namespace qlws {

// True for a single file-name component that the list service's own path
// rules accept and would open: not "." or "..", and neither illegal nor a
// name Windows never opens as a file. The same answer on every platform.
bool is_servable_file_name(std::string_view name);

}  // namespace qlws
