// The application state, owned by the UI thread. Workers never see it: they
// get copies of what they need and a sender of one of the two queues.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cloud/cloud_event.hpp"
#include "common/channel.hpp"
#include "main/app/ui.hpp"
#include "main/app/views/list_view.hpp"
#include "settings/app_config.hpp"
#include "main/http/server_handle.hpp"
#include "main/http/service_event.hpp"

namespace qlws {

struct AppPaths {
  std::filesystem::path program_dir;
  std::filesystem::path list_dir;  // 列表目录
  std::filesystem::path web_dir;   // 网页目录
};

// The four states of the cloud status label.
enum class CloudStatus { Idle = 0, Busy = 1, Failed = 2, Succeeded = 3 };

struct AppState {
  AppPaths paths;
  std::string host_address;
  AppConfig config;  // the working copy

  Channel<ServiceEvent> service_events;
  Channel<CloudEvent> cloud_events;

  CloudStatus cloud_status = CloudStatus::Idle;
  std::optional<CloudQuota> quota;  // unknown at start and after logout
  SessionId session = 1;            // a new one with every login and logout
  bool sync_all_running = false;    // a sync_all worker has not reported yet
  bool sync_all_again = false;      // a sync_all was asked for meanwhile

  ViewMode view_mode = ViewMode::Lists;

  bool exiting = false;
};

}  // namespace qlws
