#include "main/http/request_handler.hpp"

#include <array>
#include <charconv>
#include <system_error>
#include <type_traits>

#include "common/names/forward_slashes.hpp"
#include "common/paths.hpp"
#include "common/text/ascii.hpp"
#include "common/text/utf8.hpp"
#include "main/http/mime_types.hpp"
#include "main/http/request_path.hpp"
#include "main/program_icon.hpp"
#include "platform/real_path.hpp"

namespace qlws {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kIndexNames = {"index.htm", "index.html", "default.htm"};

using NativePath = fs::path::string_type;

struct FoundFile {
  std::string_view name;  // last component of the relative path
  Result<InputFile> file = fail(std::string());  // an error: the file cannot be read (500)
  SharedBytes cached;  // the file's bytes, still as on disk: nothing was opened
  // The file's real path relative to the root, "/"-separated: in the path
  // room, or in the file cache.
  std::string_view real_name;
};

Result<InputFile> open_with(const HandlerOptions& options, const fs::path& root, const fs::path& path) {
  return options.open_file ? options.open_file(path) : InputFile::open_below(root, path);
}

// UTF-8 text in the native spelling: as it is where that is UTF-8 (Linux).
template <class Native>
void append_utf8(Native& out, std::string_view text) {
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    out.append(text);
  } else {
    out.append(path_from_utf8(text).native());
  }
}

// Appends a "/"-separated UTF-8 path below the native path `out` names.
void append_native(NativePath& out, std::string_view relative) {
  if (relative.empty()) return;
  if (!out.empty() && out.back() != fs::path::preferred_separator && out.back() != '/') {
    out.push_back(fs::path::preferred_separator);
  }
  append_utf8(out, relative);
}

bool is_separator(fs::path::value_type c) { return c == fs::path::preferred_separator || c == '/'; }

// The name of `real_file` relative to `real_root` into `name` ("/"-separated
// UTF-8), when it lies strictly below it.
bool relative_real_name(const fs::path& real_root, const fs::path& real_file, std::string& name) {
  // Both names come from the file system, spelled alike.
  const auto& file_name = real_file.native();
  std::basic_string_view<fs::path::value_type> root_name = real_root.native();
  while (!root_name.empty() && is_separator(root_name.back())) root_name.remove_suffix(1);
  if (file_name.size() <= root_name.size() + 1 || !file_name.starts_with(root_name) ||
      !is_separator(file_name[root_name.size()])) {
    return false;
  }
  name = path_to_utf8(fs::path(file_name.substr(root_name.size() + 1)));
  if constexpr (fs::path::preferred_separator == '\\') name = with_forward_slashes(name);
  return true;
}

// Whether the file whose real name is `real_file` may be served: it lies
// below the root and not directly in a private folder. Its name relative to
// the root goes into `name`. The root's real name is kept between requests
// and looked up again once when a file seems outside it: the root may have
// been moved or replaced meanwhile.
bool may_serve(const fs::path& real_file, const fs::path& root, const HandlerOptions& options, std::string& name) {
  if (!options.private_dirs.empty()) {
    const fs::path parent = real_file.parent_path();
    for (const fs::path& closed : options.private_dirs) {
      if (parent.native() == closed.native()) return false;
    }
  }
  std::optional<fs::path> local_root;
  std::optional<fs::path>& real_root = options.memory ? options.memory->real_root : local_root;
  const bool known = real_root.has_value();
  if (!known) real_root = real_path_of(root);
  if (real_root && relative_real_name(*real_root, real_file, name)) return true;
  if (!known) return false;
  real_root = real_path_of(root);
  return real_root && relative_real_name(*real_root, real_file, name);
}

// The file a native path names, opened. Opening first and asking what was
// opened spares a status call per request; only a path that does not open is
// looked at again, to tell a directory or an unreadable file (500) from
// nothing (404). With a cache, a status call comes first instead: a file kept
// in memory and unchanged on disk is not opened at all. A file that lies
// outside the root, wherever a link led, counts as nothing.
enum class Opened { File, Directory, Nothing };
Opened open_candidate(const NativePath& native, const fs::path& root, const HandlerOptions& options,
                      PathRoom& room, FoundFile& found) {
  if (options.memory != nullptr) {
    const PathProbe probe = probe_path(native.c_str());
    if (probe.state == PathProbe::State::Missing) return Opened::Nothing;
    if (probe.state == PathProbe::State::Found) {
      switch (probe.stamp.kind) {
        case FileStamp::Kind::Directory: return Opened::Directory;
        case FileStamp::Kind::Other: return Opened::Nothing;
        case FileStamp::Kind::Regular:
          if (auto kept = options.memory->files.find(native, probe.stamp); kept.bytes) {
            found.cached = std::move(kept.bytes);
            found.real_name = kept.real_name;
            return Opened::File;
          }
          break;
      }
    }
  }
  const fs::path path(native);
  found.file = open_with(options, root, path);
  if (found.file && found.file->regular()) {
    const auto real = found.file->real_path();
    if (real && may_serve(*real, root, options, room.real_name)) {
      found.real_name = room.real_name;
      return Opened::File;
    }
    found.file = fail(std::string());
    return Opened::Nothing;
  }
  if (found.file) return found.file->directory() ? Opened::Directory : Opened::Nothing;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_regular_file(status)) {
    // Exists but cannot be read (500), if it is one of the root's files.
    const auto real = real_path_of(path);
    if (!real || !may_serve(*real, root, options, room.real_name)) return Opened::Nothing;
    found.real_name = room.real_name;
    return Opened::File;
  }
  return fs::is_directory(status) ? Opened::Directory : Opened::Nothing;
}

// The file a relative path names: the path itself when it is a regular file,
// or the first index file when it is a directory. Links are followed while
// they stay inside the root. The found file's relative path is left in
// `room.relative` (an index file's name added) and its native path in
// `room.native`.
std::optional<FoundFile> locate(const fs::path& root, PathRoom& room, const HandlerOptions& options) {
  std::string& relative = room.relative;
  NativePath& native = room.native;
  native.assign(root.native());
  append_native(native, relative);
  FoundFile found;
  switch (open_candidate(native, root, options, room, found)) {
    case Opened::File: {
      const std::size_t slash = relative.rfind('/');
      found.name = std::string_view(relative).substr(slash == std::string::npos ? 0 : slash + 1);
      return found;
    }
    case Opened::Nothing:
      return std::nullopt;
    case Opened::Directory:
      break;
  }
  const std::size_t directory_size = native.size();
  for (const std::string_view index : kIndexNames) {
    native.resize(directory_size);
    append_native(native, index);
    found = FoundFile{};
    if (open_candidate(native, root, options, room, found) != Opened::File) continue;
    if (!relative.empty()) relative.push_back('/');
    relative.append(index);
    found.name = index;
    return found;
  }
  return std::nullopt;
}

// A name of a site's that begins with "." (.git, .env, .htpasswd) stays
// private; the folder .well-known at the top is public by its purpose.
// `relative` is "/"-separated.
bool has_private_dot_name(std::string_view relative, bool ignore_case) {
  bool first = true;
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string_view component = relative.substr(0, slash);
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    if (component.starts_with('.')) {
      const bool well_known =
          first && (ignore_case ? ascii_iequals(component, ".well-known") : component == ".well-known");
      if (!well_known) return true;
    }
    first = false;
  }
  return false;
}

// Text from the request, cut after kLoggedTargetBytes (at the start of a
// UTF-8 character) and the cut marked.
void append_logged(std::string& text, std::string_view from_client) {
  if (from_client.size() <= http_limits::kLoggedTargetBytes) {
    text += from_client;
    return;
  }
  text += utf8_prefix(from_client, http_limits::kLoggedTargetBytes);
  text += kCutMark;
}

// "{ip}:{port}", or kUnknownClientText: formatted here, where the line is
// written, into the line's own buffer.
void append_client(std::string& text, const PeerAddress& client) {
  if (client.known) {
    append_client_text(text, client);
  } else {
    text += kUnknownClientText;
  }
}

// "[{label}] {client} 请求 {name}（{url}），返回 {status}", written into the
// trace's buffer.
void log_request(RequestTrace& trace, LogLevel level, std::string_view label, const PeerAddress& client,
                 std::string_view name, std::string_view url, unsigned status) {
  trace.log_level = level;
  std::string& text = trace.log_text;
  text.clear();
  text += '[';
  text += label;
  text += "] ";
  append_client(text, client);
  text += " 请求 ";
  append_logged(text, name);
  text += "（";
  append_logged(text, url);
  text += "），返回 ";
  char digits[8];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, status).ptr);
}

HttpAnswer refusal(unsigned status, std::string_view body, const RequestInfo& request, std::string_view label,
                   bool head, RequestTrace& trace) {
  log_request(trace, LogLevel::Warning, label, request.client, request.target, request.target, status);
  return HttpAnswer::text(status, body, head);
}

HttpAnswer icon_answer(bool head) {
  HttpAnswer answer;
  answer.status = 200;
  answer.content_type = kIconContentType;
  answer.body = program_icon_bytes();
  answer.content_length = program_icon_bytes().size();
  answer.head = head;
  return answer;
}

}  // namespace

bool is_icon_path(std::string_view path_part) {
  while (!path_part.empty() && path_part.back() == '/') path_part.remove_suffix(1);
  return path_part.size() == 12 && ascii_iequals(path_part, "/favicon.ico");
}

HandledRequest handle_request(const RequestInfo& request, const fs::path& root, std::string_view label,
                              const HandlerOptions& options) {
  RequestTrace trace;
  HandledRequest handled;
  handled.answer = answer_request(request, root, label, options, trace);
  if (trace.log_level) handled.log = ServiceLogLine{std::move(trace.log_text), *trace.log_level};
  if (trace.visited) handled.visit_path = std::move(trace.visit_path);
  return handled;
}

HttpAnswer answer_request(const RequestInfo& request, const fs::path& root, std::string_view label,
                          const HandlerOptions& options, RequestTrace& trace) {
  trace.clear();
  const PeerAddress& client = request.client;
  const bool head = request.method == "HEAD";
  if (!head && request.method != "GET") {
    trace.log_level = LogLevel::Warning;
    std::string& text = trace.log_text;
    text.append("[").append(label).append("] 客户端 ");
    append_client(text, client);
    text.append(" 使用了不支持的方法 ");
    append_logged(text, request.method);
    text.append("，已拒绝");
    return HttpAnswer::text(405, kMethodNotAllowedText, false);
  }

  const std::string_view path_part = request.target.substr(0, request.target.find('?'));
  if (is_icon_path(path_part)) return icon_answer(head);

  PathRoom local_room;
  PathRoom& room = options.memory ? options.memory->room : local_room;
  if (const auto refused = relative_request_path(path_part, room.relative, room.decoded)) {
    return *refused == PathRefusal::Illegal ? refusal(400, kIllegalPathText, request, label, head, trace)
                                            : refusal(404, kFileNotFoundText, request, label, head, trace);
  }
  // Looked at as asked first, so that nothing of such a name is even
  // opened, and as found, wherever a link led.
  if (!options.serve_dot_names && has_private_dot_name(room.relative, true)) {
    return refusal(404, kFileNotFoundText, request, label, head, trace);
  }
  auto found = locate(root, room, options);
  if (!found || (!options.serve_dot_names && has_private_dot_name(found->real_name, false))) {
    return refusal(404, kFileNotFoundText, request, label, head, trace);
  }

  HttpAnswer answer;
  Result<InputFile>& file = found->file;
  const bool from_memory = found->cached != nullptr;
  if (from_memory) {
    answer.content_length = found->cached->size();
    if (!head) answer.body = std::move(found->cached);
  } else if (file && !head && file->size() <= options.max_in_memory) {
    // Stamped before and after the read: bytes kept for a stamp are the
    // bytes of that version of the file, and nothing changed it meanwhile.
    auto before = options.memory ? file->stamp() : fail(std::string());
    SharedBytes kept = before ? options.memory->files.find(room.native, *before).bytes : nullptr;
    auto bytes = kept ? Result<std::string>(std::string()) : file->read_up_to(file->size());
    if (kept) {
      answer.content_length = kept->size();
      answer.body = std::move(kept);
    } else if (!bytes) {
      file = fail(std::move(bytes.error()));
    } else if (auto after = before ? file->stamp() : fail(std::string());
               after && *after == *before && bytes->size() == after->size) {
      answer.content_length = bytes->size();
      answer.body = options.memory->files.keep(room.native, *after, found->real_name, std::move(*bytes));
    } else {
      answer.content_length = bytes->size();
      answer.body = std::move(*bytes);
    }
  } else if (file) {
    // HEAD declares the size without reading; a large GET goes from disk,
    // holding the file's descriptor until it is sent.
    answer.content_length = file->size();
    if (!head && options.budget != nullptr) {
      answer.file_descriptor = DescriptorHold::try_take(*options.budget, options.kind);
      if (!answer.file_descriptor) {
        log_request(trace, LogLevel::Warning, label, client, found->name, request.target, 503);
        return HttpAnswer::text(503, kBusyText, head);
      }
    }
    if (!head) answer.body = std::move(*file);
  }
  if (!from_memory && !file) {
    log_request(trace, LogLevel::Info, label, client, found->name, request.target, 500);
    return HttpAnswer::text(500, kReadFailedText, head);
  }
  answer.status = 200;
  answer.head = head;
  answer.content_type = media_type_for_file_name(found->name);
  log_request(trace, LogLevel::Info, label, client, found->name, request.target, 200);
  // The log names the file as requested; the visit as the file system has
  // it, so that every way to the same file counts for that file.
  trace.visited = true;
  trace.visit_path.assign(found->real_name);
  return answer;
}

}  // namespace qlws
