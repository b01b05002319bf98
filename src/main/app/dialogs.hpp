// The three everyday dialogs, built on the Ui's task dialog: a notice with one
// "确定" button, a yes/no confirmation with "否" as default, and a task
// dialog with the product title.
#pragma once

#include <string>
#include <string_view>

#include "main/app/commands/outcome.hpp"
#include "main/app/ui.hpp"

namespace qlws {

inline constexpr int kYesId = 6;
inline constexpr int kNoId = 7;

void notice(DialogPort& ui, std::string_view text, DialogIcon icon = DialogIcon::Information,
            bool owned = true);
// True only when "是" was pressed.
bool confirm(DialogPort& ui, std::string_view text);

// A command's refusal or failure, told in a notice.
Outcome failed_with_notice(DialogPort& ui, std::string line, DialogIcon icon = DialogIcon::Information);

}  // namespace qlws
