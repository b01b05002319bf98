// The small operations of AppConfig on its own members: the visit counters
// and the cloud login fields.
#include <algorithm>
#include <limits>

#include "settings/app_config.hpp"

namespace qlws {

namespace {

constexpr std::uint64_t kCounterMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kCounterMax - b ? kCounterMax : a + b;
}

}  // namespace

std::uint64_t AppConfig::record_visit(const VisitKey& key, std::uint64_t visits) {
  std::uint64_t& count = visit_counts[key.text()];
  count = saturating_add(count, visits);
  return count;
}

std::uint64_t AppConfig::site_visit_total(std::string_view site_name) const {
  const std::string bare = "site:" + std::string(site_name);
  const std::string prefix = bare + "/";
  std::uint64_t total = 0;
  // The keys of one site are contiguous in the ordered map, starting at the prefix.
  for (auto it = visit_counts.lower_bound(prefix);
       it != visit_counts.end() && it->first.starts_with(prefix); ++it) {
    total = saturating_add(total, it->second);
  }
  if (const auto it = visit_counts.find(bare); it != visit_counts.end()) {
    total = saturating_add(total, it->second);
  }
  return total;
}

void AppConfig::forget_visit(const VisitKey& key) { visit_counts.erase(key.text()); }

void AppConfig::rename_visit(const VisitKey& old_key, const VisitKey& new_key) {
  auto node = visit_counts.extract(old_key.text());
  if (node.empty()) return;
  visit_counts.insert_or_assign(new_key.text(), node.mapped());
}

void AppConfig::clear_cloud_login() {
  cloud_mode = false;
  list_token.clear();
  cloud_username.clear();
  token_expire_at = 0;
  remote_cache.clear();
}

}  // namespace qlws
