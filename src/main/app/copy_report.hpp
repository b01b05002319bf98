// Copying an address to the clipboard and saying so in the log.
#pragma once

#include <string>
#include <string_view>

#include "main/app/ui.hpp"
#include "main/log/activity_log.hpp"

namespace qlws {

// Logs "已复制{what}：{text}" after a copy; a front end that cannot copy gets
// "{what}：{text}" instead, so the address is shown without claiming a copy.
void copy_and_report(Ui& ui, ActivityLog& log, std::string_view what, const std::string& text);

}  // namespace qlws
