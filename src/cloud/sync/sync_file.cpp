// One file's synchronisation: skip, update, adopt or create.
#include "cloud/sync/sync_file.hpp"

#include <algorithm>

#include "cloud/client/cloud_actions.hpp"
#include "cloud/client/cloud_urls.hpp"
#include "cloud/sync/prepare_upload.hpp"
#include "common/text/outside_text.hpp"
#include "common/time/utc8.hpp"
#include "list_files/list_names.hpp"

namespace qlws {

namespace {

SyncResult refused(std::string_view name, std::string message) {
  return SyncResult{std::string(name), std::move(message), std::nullopt, false};
}

// The account's cloud list named `cloud_name`, if list_mine finds one. A
// failed list_mine is no failure here: the file is then created anew.
std::optional<CloudEntry> adoptable(const CloudSettings& settings, std::string_view cloud_name) {
  const auto mine = fetch_mine(settings);
  if (!mine) return std::nullopt;
  const auto it = std::ranges::find(mine->items, cloud_name, &MineItem::name);
  if (it == mine->items.end()) return std::nullopt;
  return CloudEntry{it->id, it->access_suffix, "", 0};
}

}  // namespace

SyncResult sync_file(const CloudSettings& settings, CloudRecordStore& records,
                     const std::filesystem::path& list_dir, std::string_view name, CloudMap& map) {
  const std::string key(name);
  if (settings.list_token.empty()) return refused(name, "未登录");
  auto upload = prepare_upload(list_dir, name);
  if (!upload) return refused(name, std::move(upload.error()));

  const auto entry = map.find(key);
  if (entry != map.end() && entry->second.content_hash == upload->fingerprint &&
      !entry->second.access_suffix.empty()) {
    return SyncResult{key, "云端已是最新", cloud_list_url(settings.cloud_base, entry->second.access_suffix), true};
  }
  // What the decision below rests on: a write back is dropped when the map or
  // the file changed in the meantime (see cloud_record_store.hpp).
  const std::optional<CloudEntry> basis =
      entry == map.end() ? std::nullopt : std::optional<CloudEntry>(entry->second);
  const std::filesystem::path local_file = *resolve_list_path(list_dir, key);  // prepare_upload resolved it

  std::optional<std::uint64_t> update_id;
  bool adopted = false;
  if (basis) {
    update_id = basis->id;
  } else if (auto found = adoptable(settings, upload->cloud_name)) {
    map.insert_or_assign(key, *found);
    update_id = found->id;
    adopted = true;
  }

  auto answer = update_id ? list_update(settings, *update_id, upload->cloud_name, upload->text)
                          : list_create(settings, upload->cloud_name, upload->text);
  if (!answer) {
    // An adopted entry stays, so the next run updates that list instead of
    // creating a second one of the same name.
    if (adopted) records.put_entry_if(key, basis, map.at(key), local_file);
    return refused(name, std::move(answer.error()));
  }

  const CloudEntry synced{answer->id, answer->access_suffix, upload->fingerprint, unix_now_seconds()};
  map.insert_or_assign(key, synced);
  records.put_entry_if(key, basis, synced, local_file);
  // The address is logged: the service's text, fit to show.
  const std::string address = answer->cloud_url.empty()
                                  ? cloud_list_url(settings.cloud_base, answer->access_suffix)
                                  : answer->cloud_url;
  return SyncResult{key, "已同步到云端", shown_outside_text(address), true};
}

}  // namespace qlws
