// One running instance per program directory, whoever started it: the window
// program, the console edition, or the Windows service, in any logon session
// and as any user. Each takes the lock file of the directory and writes into
// it who it is, so that a second start can say which instance runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace qlws {

inline constexpr const char* kInstanceLockFileName = ".quorlo_list_web_server.lock";

enum class InstanceEdition { Window, Console, Service };

// "窗口程序", "控制台", "服务".
std::string_view edition_name(InstanceEdition edition);

// Who holds the lock, as it wrote itself down.
struct InstanceHolder {
  std::string edition;  // its edition_name
  std::uint32_t process_id = 0;
  std::string user;
};

std::string encode_holder(const InstanceHolder& holder);
// Nothing for a record that is empty or not one of ours.
std::optional<InstanceHolder> decode_holder(std::string_view record);

// "服务（进程 1234，用户 NT SERVICE\…）", or "另一个实例" when the holder did
// not say who it is.
std::string describe_holder(const std::optional<InstanceHolder>& holder);

// The line a second start shows, after "程序已在运行中，请勿重复打开。".
std::string running_instance_line(const std::optional<InstanceHolder>& holder);

struct InstanceClaim {
  std::unique_ptr<InstanceLock> lock;  // ours while it lives
  bool held_elsewhere = false;
  std::optional<InstanceHolder> holder;  // when held elsewhere: who, if it said
  std::string error;  // the lock file could not be opened: the program runs unguarded
};

// Takes the lock of `program_dir` for this process as `edition`.
InstanceClaim claim_program_directory(const std::filesystem::path& program_dir, InstanceEdition edition);

}  // namespace qlws
