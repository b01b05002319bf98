/*
 * Each helper fills a TaskDialog under the product title and shows it through the port; a failure
 * notice also becomes the command's Outcome.
 */
#include "main/app/dialogs.hpp"

#include "common/product.hpp"

namespace qlws {

void notice(DialogPort& ui, std::string_view text, DialogIcon icon, bool owned) {
  TaskDialog dialog;
  dialog.title = std::string(kProductTitle);
  dialog.content = std::string(text);
  dialog.icon = icon;
  dialog.buttons = {{1, "确定"}};
  dialog.default_button = 1;
  dialog.owned = owned;
  ui.show_task_dialog(dialog);
}

bool confirm(DialogPort& ui, std::string_view text) {
  TaskDialog dialog;
  dialog.title = std::string(kProductTitle);
  dialog.content = std::string(text);
  dialog.icon = DialogIcon::Warning;
  dialog.buttons = {{kYesId, "是"}, {kNoId, "否"}};
  dialog.default_button = kNoId;
  // A result other than kYesId counts as a no.
  return ui.show_task_dialog(dialog) == kYesId;
}

Outcome failed_with_notice(DialogPort& ui, std::string line, DialogIcon icon) {
  // The notice reads the line, so it comes before the move that empties it.
  notice(ui, line, icon);
  return Outcome::failed(std::move(line));
}

}  // namespace qlws
