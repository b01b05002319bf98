#include "main/app/menus.hpp"

#include <array>

namespace qlws {

namespace {

constexpr std::array kTrayMenu = {
    MenuEntry{MenuItem::ShowMainWindow, "显示主窗口"},
    MenuEntry{MenuItem::CheckUpdate, "检查更新"},
    MenuEntry{MenuItem::Exit, "退出"},
};

constexpr std::array kListMenu = {
    MenuEntry{MenuItem::CopyLocalAddress, "复制本地列表地址"},
    MenuEntry{MenuItem::CopyCloudAddress, "复制云端列表地址"},
    MenuEntry{MenuItem::DeleteListFile, "删除"},
    MenuEntry{MenuItem::EditListFile, "编辑"},
    MenuEntry{MenuItem::RenameListFile, "重命名"},
    MenuEntry{MenuItem::DuplicateListFile, "复制到列表目录"},
};

constexpr std::array kCloudListMenu = {
    MenuEntry{MenuItem::CopyCloudListAddress, "复制云端列表地址"},
    MenuEntry{MenuItem::DownloadCloudList, "下载到本地"},
    MenuEntry{MenuItem::DeleteCloudList, "删除云端"},
};

constexpr std::array kSiteMenu = {
    MenuEntry{MenuItem::CopySiteAddress, "复制站点地址"},
    MenuEntry{MenuItem::SetSitePort, "设置端口"},
    MenuEntry{MenuItem::OpenSiteFolder, "打开站点目录"},
    MenuEntry{MenuItem::ToggleSite, "启用或停用"},
    MenuEntry{MenuItem::DeleteSite, "删除站点"},
};

}  // namespace

std::span<const MenuEntry> menu_entries(PopupMenu menu) {
  switch (menu) {
    case PopupMenu::Tray: return kTrayMenu;
    case PopupMenu::List: return kListMenu;
    case PopupMenu::CloudList: return kCloudListMenu;
    case PopupMenu::Site: return kSiteMenu;
  }
  return {};
}

std::optional<std::size_t> row_for_click(std::optional<std::size_t> clicked, std::size_t row_count,
                                         std::optional<std::size_t> selected) {
  if (clicked && *clicked < row_count) return clicked;
  if (selected && *selected < row_count) return selected;
  return std::nullopt;
}

PopupMenu list_menu_for(const ListRow& row) {
  return std::holds_alternative<CloudOnlyRow>(row) ? PopupMenu::CloudList : PopupMenu::List;
}

}  // namespace qlws
