// What one set of traffic figures is about: a service as a whole (the list
// service, or a site), or one list file of the list service, named by its
// visit key.
#pragma once

#include <string>
#include <utility>

#include "common/names/visit_key.hpp"
#include "main/http/service_id.hpp"

namespace qlws {

struct StatsSubject {
  ServiceId service;
  // The visit key text of a list file; empty for the service as a whole.
  std::string file;

  static StatsSubject of_service(ServiceId service) { return {std::move(service), {}}; }
  static StatsSubject of_list_file(const VisitKey& key) { return {ServiceId::list(), key.text()}; }

  bool is_file() const { return !file.empty(); }
  bool operator==(const StatsSubject&) const = default;
};

// How a title shows it: "列表服务", "列表文件 南区/一区.txt", "站点 home".
std::string stats_title(const StatsSubject& subject);

}  // namespace qlws
