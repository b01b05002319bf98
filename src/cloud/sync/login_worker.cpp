// The login worker: the typed credentials go to list_login, the session comes
// back as LoginSucceeded. The password lives only in this call's copies.
#include "cloud/client/cloud_actions.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "common/product.hpp"

namespace qlws {

void login_worker(const CloudSettings& settings, const std::string& username, const std::string& password,
                  const CloudReporter& events) {
  auto login = list_login(settings, username, password);
  if (!login) {
    events.send(LoginFailed{std::move(login.error())});
    return;
  }
  events.send(LoginSucceeded{std::move(login->token),
                             login->username.empty() ? username : std::move(login->username),
                             login->cloud_base.empty() ? default_cloud_base() : std::move(login->cloud_base),
                             login->expire_at});
}

}  // namespace qlws
