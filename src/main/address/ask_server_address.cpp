/*
 * Repeats dialog and validation until an address passes or the operator cancels. A cancel leaves
 * config untouched. A failed save is only reported: the address stays in config and is still
 * returned.
 */
#include "main/address/ask_server_address.hpp"

#include "main/address/public_address.hpp"
#include "main/app/dialogs.hpp"

namespace qlws {

std::optional<std::string> ask_server_address(DialogPort& ui, AppConfig& config,
                                              const std::filesystem::path& program_dir) {
  std::string initial = config.server_ip;
  for (;;) {
    auto typed = ui.ask_text("填写服务器 IP", "未获取到公网 IP，请填写当前服务器 IP：", initial);
    if (!typed) return std::nullopt;
    auto address = validate_typed_server_address(*typed);
    if (!address) {
      notice(ui, "IP 格式无效，请填写有效的 IPv4 地址，不要包含端口。", DialogIcon::Warning);
      // The refused text fills the next dialog, so a typo can be corrected.
      initial = *typed;
      continue;
    }
    config.server_ip = *address;
    if (auto saved = save_config(config, program_dir); !saved) {
      notice(ui, "服务器 IP 保存失败：" + saved.error(), DialogIcon::Warning);
    }
    return address;
  }
}

}  // namespace qlws
