// Whether the operator is logged in to the cloud: cloud mode on and a token.
#pragma once

#include "settings/app_config.hpp"

namespace qlws {

inline bool is_logged_in(const AppConfig& config) {
  return config.cloud_mode && !config.list_token.empty();
}

}  // namespace qlws
