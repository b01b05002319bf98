// Token protection as the settings file sees it, and the warning that the
// token could not be protected.
#include "settings/stored_token.hpp"

#include <atomic>
#include <functional>
#include <mutex>

#include "settings/app_config.hpp"
#include "platform/secret_store.hpp"

namespace qlws {

namespace {

std::mutex g_handler_mutex;
std::function<void(const std::string&)> g_handler;
std::atomic<bool> g_warned{false};

}  // namespace

std::string clear_token_from_stored(std::string_view stored) {
  if (!is_protected_secret(stored)) return std::string(stored);
  return unprotect_secret(stored).value_or(std::string());
}

std::string stored_token_for(const std::string& clear, bool cloud_mode, std::string_view file_stored,
                             const std::string& file_clear, std::optional<std::string>& warning) {
  if (clear.empty()) {
    if (cloud_mode && file_clear.empty() && is_protected_secret(file_stored)) return std::string(file_stored);
    return {};
  }
  // Re-protecting an unchanged token on every save would only churn the file
  // (a fresh nonce each time) and touch the key for nothing.
  if (clear == file_clear && file_stored.starts_with(kNativeSecretPrefix)) {
    return std::string(file_stored);
  }
  auto stored = protect_secret(clear);
  if (stored) {
    g_warned = false;
    return *stored;
  }
  warning = "无法保护云端登录令牌，令牌未写入配置文件（仅本次运行有效）：" + stored.error();
  return {};
}

// A warning that arrives before the application has registered its handler is
// not counted, so the first one it can show is still shown.
void report_secret_warning(const std::optional<std::string>& warning) {
  if (!warning || g_warned.load()) return;
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(g_handler_mutex);
    handler = g_handler;
  }
  if (handler && !g_warned.exchange(true)) handler(*warning);
}

void reset_secret_warning_for_testing() { g_warned = false; }

void set_secret_warning_handler(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(g_handler_mutex);
  g_handler = std::move(handler);
}

}  // namespace qlws
