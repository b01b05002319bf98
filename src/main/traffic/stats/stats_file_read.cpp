// Reading the statistics file back, strictly: anything this program would
// not have written makes the whole file damaged, and the caller keeps it
// aside instead of reading half of it.
#include <algorithm>
#include <limits>
#include <numeric>
#include <set>

#include "main/traffic/stats/stats_clock.hpp"
#include "main/traffic/stats/stats_file_text.hpp"
#include "settings/strict_json.hpp"

namespace qlws {

namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// The error for one refused value. The callers build up where on the way down, so a bad row reads
// "services[2].figures.days[5] 不合规".
std::unexpected<std::string> bad(const std::string& where) { return fail(where + " 不合规"); }

// Accepts a whole number from 0 to max. A missing member comes in as a null pointer and is refused
// like a wrong type; -1, 1.5 and "5" are not unsigned numbers to the JSON library and fail too.
Result<std::uint64_t> unsigned_value(const Json* value, std::uint64_t max, const std::string& where) {
  if (!value || !value->is_number_unsigned()) return bad(where);
  const auto n = value->get<std::uint64_t>();
  if (n > max) return bad(where);
  return n;
}

// A time or a period number, within what clamped_stats_time allows.
Result<std::int64_t> time_value(const Json* value, std::int64_t max, const std::string& where) {
  // The value is at most max, itself a signed number, so the cast back to signed cannot change it.
  auto n = unsigned_value(value, static_cast<std::uint64_t>(max), where);
  if (!n) return std::unexpected(std::move(n.error()));
  return static_cast<std::int64_t>(*n);
}

// Null stands for a missing member, which lets the value readers refuse missing and mistyped
// members in one test. The pointer leads into object, which must outlive its use.
const Json* member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Works in two passes: the first checks every entry and adds up the minutes covered, the second
// fills the ring, so bad counts leave the ring untouched. Example: end 100 with counts [3,-2,5]
// spans 1+2+1 = 4 minutes and starts at 97, so minute 97 gets 3, 98 and 99 stay empty and 100 gets
// 5.
Status read_minutes(const Json& j, SubjectFigures& f, const std::string& where) {
  if (!j.is_object()) return bad(where);
  auto end = time_value(member(j, "end"), minute_of(kLatestStatsTime), where + ".end");
  const Json* counts = member(j, "counts");
  if (!end) return std::unexpected(std::move(end.error()));
  // The writer leaves out the empty minutes before the first request, and
  // the newest minute always has one.
  if (!counts || !counts->is_array() || counts->empty() || !counts->front().is_number_unsigned() ||
      !counts->back().is_number_unsigned()) {
    return bad(where + ".counts");
  }
  std::uint64_t span = 0;
  for (const Json& c : *counts) {
    if (c.is_number_unsigned() && c.get<std::uint64_t>() > 0 && c.get<std::uint64_t>() <= kMaxU32) {
      // A run of empty minutes. The lower limit is tested before the value is negated below, so
      // the negation cannot overflow.
      span += 1;
    } else if (c.is_number_integer() && !c.is_number_unsigned() && c.get<std::int64_t>() < 0 &&
               c.get<std::int64_t>() >= -static_cast<std::int64_t>(kStatsMinutes)) {
      span += static_cast<std::uint64_t>(-c.get<std::int64_t>());
    } else {
      return bad(where + ".counts");
    }
    // Tested after every entry, which keeps the sum small however long the array is. The second
    // limit keeps the first minute from falling below 0: with end 1 at most two minutes fit, 0 and
    // 1. The ring takes the remainder of a period as its index and needs it not negative.
    if (span > kStatsMinutes || span > static_cast<std::uint64_t>(*end) + 1) return bad(where + ".counts");
  }
  std::int64_t minute = *end - static_cast<std::int64_t>(span) + 1;
  for (const Json& c : *counts) {
    // The minutes go up from the first one on a ring that starts empty, so slot() moves the ring
    // forward each time and does not return null.
    if (c.is_number_unsigned()) {
      *f.minutes.slot(minute++) = static_cast<std::uint32_t>(c.get<std::uint64_t>());
    } else {
      // Subtracting the negative entry moves forward: -2 skips two minutes, which slot() empties
      // when it passes them.
      minute -= c.get<std::int64_t>();
    }
  }
  return {};
}

// Reads one row of six numbers. last_day carries the day of the row before, and a day not greater
// than it is refused, which rules out both duplicates and rows out of order.
Status read_day_row(const Json& row, std::int64_t& last_day, SubjectFigures& f, const std::string& where) {
  if (!row.is_array() || row.size() != 6) return bad(where);
  auto day = time_value(&row[0], utc8_day(kLatestStatsTime), where);
  if (!day || *day <= last_day) return bad(where);
  DaySlot slot;
  auto requests = unsigned_value(&row[1], std::numeric_limits<std::uint64_t>::max(), where);
  auto bytes = unsigned_value(&row[2], std::numeric_limits<std::uint64_t>::max(), where);
  auto clients = unsigned_value(&row[3], std::numeric_limits<std::uint64_t>::max(), where);
  auto estimated = unsigned_value(&row[4], 1, where);
  auto peak = unsigned_value(&row[5], kMaxU32, where);
  // All values are checked before the ring is touched, so a bad row changes neither last_day nor
  // the figures.
  if (!requests || !bytes || !clients || !estimated || !peak) return bad(where);
  last_day = *day;
  // A row too old for the ring ends (the rows span more than 90 days) is dropped.
  if (DaySlot* kept = f.days.slot(*day)) {
    *kept = DaySlot{*requests, *bytes, *clients, *estimated == 1, static_cast<std::uint32_t>(*peak)};
  }
  return {};
}

Status read_days(const Json& rows, SubjectFigures& f, const std::string& where) {
  if (!rows.is_array()) return bad(where);
  // One below the first valid day, so that day 0 passes the test for ascending days.
  std::int64_t last_day = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (auto ok = read_day_row(rows[i], last_day, f, where + "[" + std::to_string(i) + "]"); !ok) return ok;
  }
  return {};
}

// Rows of hour and peak, in strictly ascending hours as with the days.
Status read_peak_hours(const Json& rows, SubjectFigures& f, const std::string& where) {
  if (!rows.is_array()) return bad(where);
  std::int64_t last_hour = -1;
  for (const Json& row : rows) {
    if (!row.is_array() || row.size() != 2) return bad(where);
    auto hour = time_value(&row[0], hour_of(kLatestStatsTime), where);
    auto peak = unsigned_value(&row[1], kMaxU32, where);
    // A peak of 0 is refused because the writer leaves such hours out. The two results are tested
    // first, since a failed one must not be dereferenced.
    if (!hour || !peak || *hour <= last_hour || *peak == 0) return bad(where);
    last_hour = *hour;
    if (std::uint32_t* kept = f.peak_hours.slot(*hour)) *kept = static_cast<std::uint32_t>(*peak);
  }
  return {};
}

// Splits the text into groups of 16 digits, one 64-bit hash each, high digit first:
// "000000000000000a000000000000001f" gives 10 and 31. An empty text gives an empty list, and
// capital letters are refused. The errors carry no text because read_clients() reports its own.
Result<std::vector<std::uint64_t>> exact_hashes(std::string_view hex) {
  if (hex.size() % 16 != 0) return fail("");
  std::vector<std::uint64_t> hashes;
  for (std::size_t at = 0; at < hex.size(); at += 16) {
    std::uint64_t hash = 0;
    for (char c : hex.substr(at, 16)) {
      const std::size_t digit = std::string_view("0123456789abcdef").find(c);
      if (digit == std::string_view::npos) return fail("");
      // Moves the digits read so far up by four bits and puts the new one below: after "1", an "f"
      // gives 1 * 16 + 15 = 31.
      hash = hash << 4 | digit;
    }
    // The writer lists them in ascending order, each once.
    if (!hashes.empty() && hash <= hashes.back()) return fail("");
    hashes.push_back(hash);
  }
  return hashes;
}

// The set of the newest day; the figures of that day's row are the set's.
Status read_clients(const Json& j, SubjectFigures& f, const std::string& where) {
  if (!j.is_object()) return bad(where);
  auto day = time_value(member(j, "day"), utc8_day(kLatestStatsTime), where + ".day");
  // Needs the days to be read already. In a subject without days newest() is kNoPeriod, which no
  // accepted day equals, so a client set without its day is refused.
  if (!day || *day != f.days.newest()) return bad(where + ".day");
  const Json* exact = member(j, "exact");
  const Json* sketch = member(j, "sketch");
  // Exactly one of the two forms must be present; both together, or neither, is an error.
  if (exact && !sketch && exact->is_string()) {
    auto hashes = exact_hashes(exact->get_ref<const std::string&>());
    if (!hashes || !f.clients.restore_exact(*hashes)) return bad(where + ".exact");
  } else if (sketch && !exact && sketch->is_string()) {
    auto registers = HyperLogLog::from_registers_text(sketch->get_ref<const std::string&>());
    if (!registers) return bad(where + ".sketch");
    f.clients.restore_sketch(std::move(*registers));
  } else {
    return bad(where);
  }
  f.clients_day = *day;
  // Drops the client count read from the row, leaving the restored set as the source for that day,
  // so that the two cannot disagree. kept() finds the slot without moving the ring.
  if (DaySlot* slot = f.days.kept(*day)) {
    slot->clients = 0;
    slot->clients_estimated = false;
  }
  return {};
}

// These four members are required even when they are 0, since the writer puts them in every
// subject. They are assigned only after all four have passed, and the error names the first bad
// one in the order of the tests.
Status read_totals(const Json& j, SubjectFigures& f, const std::string& where) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  auto since = time_value(member(j, "counting_since"), kLatestStatsTime, where + ".counting_since");
  auto last = time_value(member(j, "last_request"), kLatestStatsTime, where + ".last_request");
  auto requests = unsigned_value(member(j, "total_requests"), kMax, where + ".total_requests");
  auto bytes = unsigned_value(member(j, "total_bytes"), kMax, where + ".total_bytes");
  if (!since) return std::unexpected(std::move(since.error()));
  if (!last) return std::unexpected(std::move(last.error()));
  if (!requests) return std::unexpected(std::move(requests.error()));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  f.counting_since = *since;
  f.last_request = *last;
  f.total_requests = *requests;
  f.total_bytes = *bytes;
  return {};
}

using MemberReader = Status (*)(const Json&, SubjectFigures&, const std::string&);

// Builds one subject, a whole service or a single list file. exact_clients comes from the caller
// because the two have different limits for exact counting.
Result<SubjectFigures> read_subject(const Json& j, std::size_t exact_clients, const std::string& where) {
  if (!j.is_object()) return bad(where);
  SubjectFigures f(exact_clients);
  if (auto ok = read_totals(j, f, where); !ok) return std::unexpected(std::move(ok.error()));
  // The members a subject may leave out, in this order: the clients belong to
  // the newest of the days.
  constexpr std::pair<std::string_view, MemberReader> kOptional[] = {
      {"minutes", read_minutes}, {"days", read_days}, {"peak_hours", read_peak_hours}, {"clients", read_clients}};
  for (const auto& [name, read] : kOptional) {
    const Json* value = member(j, name);
    // A member left out keeps the empty state the constructor gave it, just as the writer omits a
    // ring that holds nothing.
    if (!value) continue;
    if (auto ok = read(*value, f, where + "." + std::string(name)); !ok) return std::unexpected(std::move(ok.error()));
  }
  return f;
}

// A site needs a name that is a string and not empty. A kind that is missing, of another type or
// unknown falls through to the error.
Result<ServiceId> service_id(const Json& j, const std::string& where) {
  const Json* kind = member(j, "service");
  if (kind && *kind == "list") return ServiceId::list();
  const Json* site = member(j, "site");
  if (kind && *kind == "site" && site && site->is_string() && !site->get_ref<const std::string&>().empty()) {
    return ServiceId::site_named(site->get<std::string>());
  }
  return bad(where + ".service");
}

Result<ServiceFigures> read_service(const Json& j, const std::string& where) {
  if (!j.is_object()) return bad(where);
  auto id = service_id(j, where);
  if (!id) return std::unexpected(std::move(id.error()));
  ServiceFigures service(*id);
  const Json* figures = member(j, "figures");
  if (!figures) return bad(where + ".figures");
  auto read = read_subject(*figures, kExactClientsPerService, where + ".figures");
  if (!read) return std::unexpected(std::move(read.error()));
  service.service = std::move(*read);
  const Json* files = member(j, "files");
  // The list service may come without files and then has none; a site that has the member at all
  // is refused below.
  if (!files) return service;
  if (!id->is_list() || !files->is_object()) return bad(where + ".files");
  for (const auto& [key, value] : files->items()) {
    auto file = read_subject(value, kExactClientsPerListFile, where + ".files[" + Json(key).dump() + "]");
    if (!file) return std::unexpected(std::move(file.error()));
    // record() does not count an empty visit for a file, so an empty key cannot come from this
    // program.
    if (key.empty()) return bad(where + ".files");
    // Inserted directly and not through file(), so the map may pass its bound for now.
    // trim_files() then chooses among all the files, not just among those read so far.
    service.files.insert_or_assign(key, std::move(*file));
  }
  service.trim_files();
  return service;
}

// Keeps the list service and the sites requested most recently, in the
// order the file had them.
void trim_services(std::vector<ServiceFigures>& services) {
  // Sorts indexes instead of the services themselves, so the file's order can be restored at the
  // end. Example: of the list service and 33 sites, the list and the 31 sites with the latest
  // last_request stay.
  if (services.size() <= kMaxStatsServices) return;
  std::vector<std::size_t> order(services.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto rank = [&](std::size_t i) {
    // Pairs compare their first part first, and true is greater than false, so the list service
    // ranks above every site however old its last request is.
    return std::pair(services[i].id.is_list(), services[i].service.last_request);
  };
  // Highest rank first. The sort is stable, so of two sites with the same last_request the one
  // earlier in the file is preferred.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return rank(a) > rank(b); });
  order.resize(kMaxStatsServices);
  // Back to ascending indexes, which is the order of the file.
  std::ranges::sort(order);
  std::vector<ServiceFigures> kept;
  for (std::size_t i : order) kept.push_back(std::move(services[i]));
  services = std::move(kept);
}

}  // namespace

// Checks the format, then the version, then each service, and returns at the first error, so the
// caller gets either every accepted service or none.
Result<std::vector<ServiceFigures>> read_stats_file_text(std::string_view text, std::int64_t now_unix_seconds) {
  auto parsed = parse_strict_json(text, [](std::span<const JsonPathStep>) { return true; });
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const Json& root = *parsed;
  const Json* format = root.is_object() ? member(root, "format") : nullptr;
  // Tested before the version, so that another program's file is reported as foreign and not as a
  // wrong version. A root that is no object has no format and ends here too.
  if (!format || !format->is_string() || format->get_ref<const std::string&>() != kStatsFileFormat) {
    return fail("不是本程序的访问统计文件");
  }
  const Json* version = member(root, "version");
  // A missing version is refused like a different one; the message then shows （无） in its place.
  if (!version || *version != kStatsFileVersion) {
    return fail("文件版本 " + (version ? version->dump() : std::string("（无）")) + " 不是本程序所用的版本 " +
                std::to_string(kStatsFileVersion));
  }
  const Json* list = member(root, "services");
  if (!list || !list->is_array()) return bad("services");
  std::vector<ServiceFigures> services;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string where = "services[" + std::to_string(i) + "]";
    auto service = read_service((*list)[i], where);
    if (!service) return std::unexpected(std::move(service.error()));
    // The label identifies a service here, so a second list service or a repeated site makes the
    // file damaged instead of silently replacing the first.
    if (!seen.insert(service->id.label()).second) return fail(where + " 与前面的服务重复");
    service->age_to(now_unix_seconds);
    services.push_back(std::move(*service));
  }
  trim_services(services);
  return services;
}

}  // namespace qlws
