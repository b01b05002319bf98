/*
 * Keeps the record of how the last run ended as a JSON file and turns it into one log line.
 * Reading goes from file to text to a strict parse, and a missing file and a malformed record both
 * come out as nothing. Writing replaces the whole file. At the start of the program, the record is
 * read, worded once, marked as told and written back only if it changed.
 */
#include "main/watchdog/last_run.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "common/paths.hpp"
#include "main/watchdog/crash_dumps.hpp"
#include "platform/durable_file.hpp"

namespace qlws {

namespace {

using Json = nlohmann::json;

constexpr std::uint32_t kFirstExceptionCode = 0x80000000u;

const char* end_name(RunEnd end) {
  switch (end) {
    case RunEnd::Crashed: return "crash";
    case RunEnd::Hung: return "hang";
    case RunEnd::Exited: break;
  }
  return "exit";
}

// Must accept the same three words that end_name writes; any other word makes the whole record
// unreadable.
std::optional<RunEnd> end_from_name(std::string_view name) {
  if (name == "exit") return RunEnd::Exited;
  if (name == "crash") return RunEnd::Crashed;
  if (name == "hang") return RunEnd::Hung;
  return std::nullopt;
}

std::filesystem::path record_path(const std::filesystem::path& program_dir) {
  return program_dir / path_from_utf8(kLastRunFileName);
}

}  // namespace

RunEnd end_for_exit_code(std::uint32_t code) {
  return code >= kFirstExceptionCode ? RunEnd::Crashed : RunEnd::Exited;
}

std::string exit_code_text(std::uint32_t code) {
  if (code < kFirstExceptionCode) return "退出代码 " + std::to_string(code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return std::string("异常代码 ") + hex;
}

std::string last_run_line(const LastRun& run, bool restarted_now) {
  std::string line;
  // A hang is worded without the exit code or a dump, because the watchdog ended that process
  // itself.
  if (run.end == RunEnd::Hung) {
    line = "上次运行时主窗口停止响应，已被闪退保活结束";
  } else {
    line = "上次运行异常结束（" + exit_code_text(run.exit_code);
    if (!run.dump.empty()) line += std::string("，崩溃转储：") + kCrashDumpDirName + "\\" + run.dump;
    line += "）";
  }
  // Giving up takes precedence over restarted_now, so the line carries at most one of the two
  // endings.
  if (run.gave_up) {
    line += "；短时间内已自动重启 " + std::to_string(run.restarts.size()) + " 次仍未恢复，闪退保活已停止自动重启";
  } else if (restarted_now) {
    line += "，闪退保活已自动重新启动本程序";
  }
  return line;
}

std::string last_run_json(const LastRun& run) {
  Json json = {
      {"end", end_name(run.end)},     {"exit_code", run.exit_code}, {"ended_at", run.ended_at},
      {"dump", run.dump},             {"restarts", run.restarts},   {"gave_up", run.gave_up},
      {"reported", run.reported},
  };
  return json.dump(2) + "\n";
}

std::optional<LastRun> parse_last_run(std::string_view text) {
  // With exceptions switched off, broken JSON yields a discarded value, which is not an object and
  // is refused by the next line.
  const Json json = Json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  LastRun run;
  const auto end = json.find("end");
  const auto code = json.find("exit_code");
  const auto ended_at = json.find("ended_at");
  const auto dump = json.find("dump");
  const auto restarts = json.find("restarts");
  const auto gave_up = json.find("gave_up");
  const auto reported = json.find("reported");
  // Every member must be present with its type before a value is read, since get throws on a
  // mismatch. A negative exit_code fails the unsigned test.
  if (end == json.end() || !end->is_string() || code == json.end() || !code->is_number_unsigned() ||
      ended_at == json.end() || !ended_at->is_number_integer() || dump == json.end() || !dump->is_string() ||
      restarts == json.end() || !restarts->is_array() || gave_up == json.end() || !gave_up->is_boolean() ||
      reported == json.end() || !reported->is_boolean()) {
    return std::nullopt;
  }
  const auto end_kind = end_from_name(end->get<std::string>());
  // The code is read as 64 bits and checked first, so 4294967296 is refused instead of being cut
  // down to 0.
  if (!end_kind || code->get<std::uint64_t>() > 0xFFFFFFFFu) return std::nullopt;
  run.end = *end_kind;
  run.exit_code = static_cast<std::uint32_t>(code->get<std::uint64_t>());
  run.ended_at = ended_at->get<WallMillis>();
  run.dump = dump->get<std::string>();
  for (const Json& at : *restarts) {
    // One bad entry refuses the whole record; a shortened list would make the restart count too
    // low.
    if (!at.is_number_integer()) return std::nullopt;
    run.restarts.push_back(at.get<WallMillis>());
  }
  run.gave_up = gave_up->get<bool>();
  run.reported = reported->get<bool>();
  return run;
}

std::optional<LastRun> read_last_run(const std::filesystem::path& program_dir) {
  std::ifstream in(record_path(program_dir), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_last_run(text);
}

Status write_last_run(const std::filesystem::path& program_dir, const LastRun& run) {
  return replace_file_contents(record_path(program_dir), last_run_json(run));
}

std::optional<std::string> take_last_run_line(const std::filesystem::path& program_dir, bool restarted) {
  auto run = read_last_run(program_dir);
  if (!run) return std::nullopt;
  LastRun updated = *run;
  std::optional<std::string> line;
  // Worded from the record as read, because the text for giving up quotes the number of restarts,
  // which may be cleared below.
  if (!run->reported) line = last_run_line(*run, restarted);
  updated.reported = true;
  // After a restart by the watchdog the list stays in the record, so earlier restarts still count
  // against the limit.
  if (!restarted) {
    updated.restarts.clear();
    updated.gave_up = false;
  }
  if (updated != *run) (void)write_last_run(program_dir, updated);  // unwritten, it is told once more
  return line;
}

}  // namespace qlws
