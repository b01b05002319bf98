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

std::string normalise_visit_key(std::string_view key) {
  std::string normal(key);
  std::replace(normal.begin(), normal.end(), '\\', '/');
  return normal;
}

std::uint64_t AppConfig::record_visit(std::string_view key, std::uint64_t visits) {
  std::uint64_t& count = visit_counts[normalise_visit_key(key)];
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

void AppConfig::forget_visit(std::string_view key) { visit_counts.erase(normalise_visit_key(key)); }

void AppConfig::rename_visit(std::string_view old_key, std::string_view new_key) {
  auto node = visit_counts.extract(normalise_visit_key(old_key));
  if (node.empty()) return;
  visit_counts.insert_or_assign(normalise_visit_key(new_key), node.mapped());
}

void AppConfig::clear_cloud_login() {
  cloud_mode = false;
  list_token.clear();
  cloud_username.clear();
  token_expire_at = 0;
  remote_cache.clear();
}

}  // namespace qlws
