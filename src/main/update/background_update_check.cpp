/*
 * Runs the check on a worker thread that shares the cancel object with the destructor.
 */
#include "main/update/background_update_check.hpp"

#include "platform/thread_name.hpp"

namespace qlws {

BackgroundUpdateCheck::BackgroundUpdateCheck(const BackgroundUpdateChecker& check) {
  call_.start([check, cancel = cancel_] {
    set_current_thread_name("update-check");
    return check(*cancel);
  });
}

BackgroundUpdateCheck::~BackgroundUpdateCheck() {
  // Cancelling comes first, or the wait could last as long as the whole check.
  cancel_->cancel();
  call_.wait();
}

}  // namespace qlws
