/*
 * Claims a program directory by trying its lock file with a one-line JSON record of this process.
 * If another instance holds the lock, the record that came back is decoded and can be turned into
 * the line shown to the operator. A record that does not decode still counts as held, just by an
 * unnamed instance.
 */
#include "main/app/instance_guard.hpp"

#include <nlohmann/json.hpp>

namespace qlws {

std::string_view edition_name(InstanceEdition edition) {
  switch (edition) {
    case InstanceEdition::Window:
      return "窗口程序";
    case InstanceEdition::Console:
      return "控制台";
    case InstanceEdition::Service:
      return "服务";
  }
  return "";
}

std::string encode_holder(const InstanceHolder& holder) {
  const nlohmann::json value = {{"edition", holder.edition}, {"pid", holder.process_id}, {"user", holder.user}};
  // With the replace handler, invalid UTF-8 in a user name becomes a replacement character; the
  // default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<InstanceHolder> decode_holder(std::string_view record) {
  // Exceptions are off, so empty or broken text gives a discarded value, caught below.
  const nlohmann::json value = nlohmann::json::parse(record, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto edition = value.find("edition");
  const auto pid = value.find("pid");
  const auto user = value.find("user");
  // Types are checked before get, which would throw on a mismatch; a pid of -5 or "12" rejects the
  // whole record.
  if (edition == value.end() || !edition->is_string() || pid == value.end() || !pid->is_number_unsigned() ||
      user == value.end() || !user->is_string()) {
    return std::nullopt;
  }
  return InstanceHolder{edition->get<std::string>(), pid->get<std::uint32_t>(), user->get<std::string>()};
}

std::string describe_holder(const std::optional<InstanceHolder>& holder) {
  if (!holder) return "另一个实例";
  return holder->edition + "（进程 " + std::to_string(holder->process_id) + "，用户 " + holder->user + "）";
}

std::string running_instance_line(const std::optional<InstanceHolder>& holder) {
  return "本目录已有实例在运行：" + describe_holder(holder) + "。";
}

InstanceClaim claim_program_directory(const std::filesystem::path& program_dir, InstanceEdition edition) {
  const InstanceHolder self{std::string(edition_name(edition)), current_process_id(), current_user_name()};
  auto attempt = try_lock_instance(program_dir / kInstanceLockFileName, encode_holder(self));
  InstanceClaim claim;
  // On this path lock is null and held_elsewhere stays false, so error is what tells it from a
  // claim held elsewhere.
  if (!attempt) {
    claim.error = attempt.error();
    return claim;
  }
  claim.lock = std::move(attempt->lock);
  claim.held_elsewhere = attempt->held_elsewhere;
  if (claim.held_elsewhere) claim.holder = decode_holder(attempt->holder_record);
  return claim;
}

}  // namespace qlws
