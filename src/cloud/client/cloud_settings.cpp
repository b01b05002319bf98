// Copying the cloud settings out of the configuration.
#include "cloud/client/cloud_settings.hpp"

#include "settings/app_config.hpp"

namespace qlws {

CloudSettings cloud_settings_of(const AppConfig& config) {
  return CloudSettings{config.api_base, config.cloud_base, config.list_token, kCloudCallLimit};
}

}  // namespace qlws
