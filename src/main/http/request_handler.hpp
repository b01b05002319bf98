// The answer to one request of the list service or a site: static files of
// the service's root, GET and HEAD only, the program icon at /favicon.ico,
// index files for directories, no listings, ranges or redirects. A file is
// served only where it really lies inside the root: links and junctions are
// followed as far as they stay inside, and the visit is counted under the
// file's real name relative to the root. A function of the request, the root
// and the label (and of the serving thread's file cache, which only spares
// work): the serving thread passes on the log line and the visit it
// returns, then writes the answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "main/http/descriptor_budget.hpp"
#include "main/http/file_cache.hpp"
#include "main/http/http_answer.hpp"
#include "main/http/http_limits.hpp"
#include "main/http/peer_address.hpp"
#include "main/http/service_event.hpp"
#include "platform/input_file.hpp"

namespace qlws {

inline constexpr std::string_view kMethodNotAllowedText = "仅支持 GET 和 HEAD 请求";
inline constexpr std::string_view kIllegalPathText = "非法访问路径";
inline constexpr std::string_view kFileNotFoundText = "文件不存在";
inline constexpr std::string_view kReadFailedText = "无法读取文件";
inline constexpr std::string_view kBusyText = "服务器繁忙，请稍后再试";
inline constexpr std::string_view kUnknownClientText = "未知来源";
inline constexpr std::string_view kIconContentType = "image/x-icon";

struct RequestInfo {
  std::string_view method;
  std::string_view target;  // as sent, query included
  PeerAddress client;       // written "{ip}:{port}" in the log line, kUnknownClientText when not known
};

using FileOpener = Result<InputFile> (*)(const std::filesystem::path&);

// Room for a request's paths: the decoded path, the relative path, the
// native path of the file and its real name relative to the root. Kept from
// one request to the next, their buffers are reused.
struct PathRoom {
  std::string decoded;
  std::string relative;
  std::filesystem::path::string_type native;
  std::string real_name;
};

// What a serving thread keeps from one request to the next.
struct HandlerMemory {
  FileCache files;
  PathRoom room;
  // The root's real name (links resolved), once known.
  std::optional<std::filesystem::path> real_root;
};

struct HandlerOptions {
  // Files up to this size are read whole; larger ones go from disk to the socket.
  std::uint64_t max_in_memory = http_limits::kCachedFileLimit;
  // Opens the file to serve; null means InputFile::open. Tests put a failing
  // opener here to see the answer to a file that vanished after the check.
  FileOpener open_file = nullptr;
  // The serving thread's memory: small files are kept and found there.
  HandlerMemory* memory = nullptr;
  // Real names of folders whose own files are never served, wherever a link
  // leads: the program's folder (config.json, the program) and the token
  // key's.
  std::span<const std::filesystem::path> private_dirs;
  // A site keeps names that begin with "." (.git, .env) to itself, except
  // the folder .well-known at the top; the list service serves every list
  // file, as its names follow the list-name rule.
  bool serve_dot_names = true;
  // A file sent from disk holds a descriptor of this budget while it goes
  // out; with no room left the answer is 503. Null: not counted.
  DescriptorBudget* budget = nullptr;
  ServiceKind kind = ServiceKind::Site;
};

struct HandledRequest {
  HttpAnswer answer;
  std::optional<ServiceLogLine> log;
  // The served file's real path relative to the root, "/"-separated (200
  // only), spelled as the file system spells it.
  std::optional<std::string> visit_path;
};

HandledRequest handle_request(const RequestInfo& request, const std::filesystem::path& root,
                              std::string_view label, const HandlerOptions& options = {});

// What a request leaves for the log and the visit counters. A serving thread
// keeps one for all its requests, so that the texts reuse their buffers.
struct RequestTrace {
  std::optional<LogLevel> log_level;  // set when the request has a log line
  std::string log_text;
  bool visited = false;  // a 200 answer with a path to count
  std::string visit_path;
  void clear() {
    log_level.reset();
    log_text.clear();
    visited = false;
    visit_path.clear();
  }
};

// handle_request as the serving thread calls it: the log line and the visit
// go into `trace`.
HttpAnswer answer_request(const RequestInfo& request, const std::filesystem::path& root, std::string_view label,
                          const HandlerOptions& options, RequestTrace& trace);

// True for "/favicon.ico" in any ASCII case, trailing "/" ignored.
bool is_icon_path(std::string_view path_part);

}  // namespace qlws
