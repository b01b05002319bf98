// Text that another party wrote (a service's `message`, a name or an address
// it gave back, a header value) made fit to be shown as part of one line of
// the activity log, of a terminal or of a dialog. Such text could otherwise
// start a line of its own ("[05-01 13:45:07] 登录成功…" after a line break),
// drive the terminal with escape sequences, reorder what is shown with
// bidirectional controls, or fill the log with megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qlws {

// Scalars kept of a service's message and of the other short texts.
inline constexpr std::size_t kOutsideTextScalars = 200;

// `text` with invalid UTF-8 replaced by U+FFFD; line breaks and tabs (LF, CR,
// TAB, VT, FF, U+0085, U+2028, U+2029) by a space; every other control
// character (U+0000–U+001F, U+007F–U+009F) and the bidirectional
// embeddings, overrides and isolates (U+202A–U+202E, U+2066–U+2069) by
// U+FFFD. Each is replaced one for one, so the count of scalars stays. Text
// of more than `max_scalars` scalars is cut to that many and ends in "…".
std::string shown_outside_text(std::string_view text, std::size_t max_scalars = kOutsideTextScalars);

}  // namespace qlws
