// The settings one cloud call or worker needs, copied out of the AppConfig so
// that a worker thread never touches the UI thread's working copy.
#pragma once

#include <chrono>
#include <string>

namespace qlws {

struct AppConfig;

// Every cloud request ends after this long, connected or not: the HTTP client
// would otherwise wait as long as a silent service keeps the connection open,
// and the logout call runs on the UI thread.
inline constexpr std::chrono::milliseconds kCloudCallLimit{30'000};

struct CloudSettings {
  std::string api_base;
  std::string cloud_base;
  std::string list_token;  // empty when logged out
  std::chrono::milliseconds time_limit = kCloudCallLimit;
};

CloudSettings cloud_settings_of(const AppConfig& config);

}  // namespace qlws
