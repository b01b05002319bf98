// The update check made at start-up, on a worker thread of its own: the
// services are up and the window answers while the maker's manifest is asked
// (up to its 12 s limit, or longer for a name that does not resolve). The UI
// thread takes the result on its tick and decides what to show.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "common/background_call.hpp"
#include "main/update/update_check.hpp"
#include "platform/https_client.hpp"

namespace qlws {

// check_update with `cancel` in its settings, in the program.
using BackgroundUpdateChecker = std::function<UpdateCheckResult(HttpCancel& cancel)>;

class BackgroundUpdateCheck {
 public:
  // Starts the check at once.
  explicit BackgroundUpdateCheck(const BackgroundUpdateChecker& check);
  // Cancels a check still running and waits for it to end.
  ~BackgroundUpdateCheck();
  BackgroundUpdateCheck(const BackgroundUpdateCheck&) = delete;
  BackgroundUpdateCheck& operator=(const BackgroundUpdateCheck&) = delete;

  // The result once the check has ended, given once.
  std::optional<UpdateCheckResult> take() { return call_.take(); }

 private:
  std::shared_ptr<HttpCancel> cancel_ = std::make_shared<HttpCancel>();
  BackgroundCall<UpdateCheckResult> call_;
};

}  // namespace qlws
