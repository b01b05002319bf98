#include "main/update/background_update_check.hpp"

namespace qlws {

BackgroundUpdateCheck::BackgroundUpdateCheck(const BackgroundUpdateChecker& check) {
  call_.start([check, cancel = cancel_] { return check(*cancel); });
}

BackgroundUpdateCheck::~BackgroundUpdateCheck() {
  cancel_->cancel();
  call_.wait();
}

}  // namespace qlws
