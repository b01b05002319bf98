// The cloud token between its clear form in memory and its stored form in
// config.json. The clear token is never written to disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qlws {

// The token a stored member stands for: a protected value is opened (and is
// empty when that fails: logged out); a value without a protected prefix was
// written by an older version in the clear and is the token itself.
std::string clear_token_from_stored(std::string_view stored);

// The member to write for `clear`. When the file already holds a protected
// form of the same token it is kept as it is; otherwise the token is
// protected afresh. When protection is unavailable the member is written
// empty (the login then lasts for this run only) and `warning` is set.
//
// An empty token with `cloud_mode` still on, over a protected value that
// could not be opened (`file_clear` empty), is a key that could not be read
// at this moment, not a logout: the stored value is kept. A logout clears
// cloud_mode as well.
std::string stored_token_for(const std::string& clear, bool cloud_mode, std::string_view file_stored,
                             const std::string& file_clear, std::optional<std::string>& warning);

// Passes `warning` to the registered handler, once; after a token was
// protected again, the next failure is reported again.
void report_secret_warning(const std::optional<std::string>& warning);

// Lets a test see the once-per-run warning again.
void reset_secret_warning_for_testing();

}  // namespace qlws
