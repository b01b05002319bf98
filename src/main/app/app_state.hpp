// What the App keeps beside its parts, owned by the UI thread: the paths,
// the address shown, the working copy of the settings and the two queues the
// workers report through. Workers never see it: they get copies of what they
// need and a sender of one of the queues. The services, the visit ledger,
// the cloud session and the view models are the App's parts (services/,
// visits/, cloud/, views/).
#pragma once

#include <filesystem>
#include <string>

#include "cloud/cloud_event.hpp"
#include "common/channel.hpp"
#include "main/app/views/view_columns.hpp"
#include "main/http/service_event.hpp"
#include "settings/app_config.hpp"

namespace qlws {

struct AppPaths {
  std::filesystem::path program_dir;
  std::filesystem::path list_dir;  // 列表目录
  std::filesystem::path web_dir;   // 网页目录
};

struct AppState {
  AppPaths paths;
  std::string host_address;
  AppConfig config;  // the working copy

  Channel<ServiceEvent> service_events;
  Channel<CloudEvent> cloud_events;

  ViewMode view_mode = ViewMode::Lists;
  bool exiting = false;
};

}  // namespace qlws
