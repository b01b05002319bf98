// Which service a serving thread runs: the list service, or a site by name.
// Events, traffic batches and the App's records carry this; the label
// ("列表", "网页:{site}") is only how a log line or a thread name shows it.
#pragma once

#include <string>
#include <utility>

namespace qlws {

enum class ServiceKind { List, Site };

struct ServiceId {
  ServiceKind kind = ServiceKind::List;
  std::string site;  // empty for the list service

  static ServiceId list() { return {ServiceKind::List, {}}; }
  static ServiceId site_named(std::string name) { return {ServiceKind::Site, std::move(name)}; }

  bool is_list() const { return kind == ServiceKind::List; }
  std::string label() const { return is_list() ? std::string("列表") : "网页:" + site; }

  bool operator==(const ServiceId&) const = default;
};

}  // namespace qlws
