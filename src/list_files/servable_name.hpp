// Whether the list service could ever serve a file under a given name. A
// rename to any other name is refused: on Windows such a name would lose its
// trailing dot or space, open a device, or not be allowed at all, and the
// file would vanish from the service. The list service's own path checks will
// take over this question once they are shared; this is the one place to switch.
#pragma once

#include <string_view>

namespace qlws {

// True for a single file-name component that Windows stores as typed and that
// does not name a device: not empty, not "." or "..", no control character,
// none of < > : " / \ | ? *, no trailing dot or space, and not CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM0–9 or LPT0–9 (also with superscript 1–3), alone
// or before an extension, in any letter case. The same answer on every platform.
bool is_servable_file_name(std::string_view name);

}  // namespace qlws
