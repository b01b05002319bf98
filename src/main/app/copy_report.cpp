/*
 * Tries the clipboard first, then logs the address at Info level whether it was copied or not.
 */
#include "main/app/copy_report.hpp"

namespace qlws {

void copy_and_report(Ui& ui, ActivityLog& log, std::string_view what, const std::string& text) {
  const bool copied = ui.try_copy_to_clipboard(text);
  log.append(LogLevel::Info, (copied ? "已复制" : "") + std::string(what) + "：" + text);
}

}  // namespace qlws
