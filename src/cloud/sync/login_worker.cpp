// The login worker: the typed credentials go to list_login, the session comes
// back as LoginSucceeded. The password lives only in this call's copies.
#include "cloud/client/cloud_actions.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "common/product.hpp"
#include "common/text/outside_text.hpp"
#include "platform/http_url.hpp"

namespace qlws {

namespace {

// The answer's files address, taken only when it is https: config.json
// refuses any other at the next start, and the public addresses the
// program hands out are built on it.
std::string files_address(std::string answered) {
  return is_https_url(answered) ? std::move(answered) : default_cloud_base();
}

}  // namespace

void login_worker(const CloudSettings& settings, const std::string& username, const std::string& password,
                  const CloudReporter& events) {
  auto login = list_login(settings, username, password);
  if (!login) {
    events.send(LoginFailed{std::move(login.error())});
    return;
  }
  // The user name the service gives is shown in the log and the status.
  events.send(LoginSucceeded{std::move(login->token),
                             login->username.empty() ? username : shown_outside_text(login->username),
                             files_address(std::move(login->cloud_base)), login->expire_at});
}

}  // namespace qlws
