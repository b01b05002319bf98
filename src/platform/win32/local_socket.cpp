// The channel as a named pipe, "\\.\pipe\quorlo_list_web_server-{key}" with
// the directory_key of the path's directory. Pipe names are one namespace
// for the whole machine, so a service and a program in a logon session find
// each other. The pipe admits this user and the Administrators group only,
// refuses every client from another machine, and is created as the first
// instance of its name, so that a process that took the name first (to
// catch what clients send) is found out instead of served. A client opens it
// at identification level: the server can tell who it is, never act as it.
#include "platform/local_socket.hpp"

#include <windows.h>
#include <sddl.h>

#include <algorithm>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/directory_key.hpp"
#include "platform/win32/security_ids.hpp"

namespace qlws {

namespace {

constexpr DWORD kBufferSize = 64 * 1024;

std::wstring pipe_name(const std::filesystem::path& path) {
  return L"\\\\.\\pipe\\quorlo_list_web_server-" + utf8_to_wide(directory_key(path.parent_path()));
}

std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

// Milliseconds left until `deadline`, rounded up, for a wait.
DWORD wait_time(Deadline deadline) {
  if (deadline == Deadline::max()) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Deadline::clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<DWORD>(std::min<long long>(left.count(), 0x7fffffff));
}

// Waits for `event` until `deadline` has passed by the steady clock (a wait
// of the system's may end a little early).
bool wait_until(HANDLE event, Deadline deadline) {
  for (;;) {
    const DWORD woken = WaitForSingleObject(event, wait_time(deadline));
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_TIMEOUT || Deadline::clock::now() >= deadline) return false;
  }
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  ~Handle() { reset(); }
  void reset(HANDLE handle = nullptr) {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  explicit operator bool() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Waits for an overlapped operation on `file` until `deadline`; a late one is
// cancelled. The bytes moved, or the system's error code (WAIT_TIMEOUT when
// it was late).
std::expected<DWORD, DWORD> finish_io(HANDLE file, OVERLAPPED& io, Deadline deadline) {
  DWORD moved = 0;
  if (!wait_until(io.hEvent, deadline)) {
    CancelIoEx(file, &io);
    if (GetOverlappedResult(file, &io, &moved, TRUE)) return moved;  // it completed after all
    return std::unexpected(static_cast<DWORD>(WAIT_TIMEOUT));
  }
  if (!GetOverlappedResult(file, &io, &moved, FALSE)) return std::unexpected(GetLastError());
  return moved;
}

std::string io_error_text(DWORD error) {
  return error == WAIT_TIMEOUT ? std::string("等待超时") : os_error_text(static_cast<int>(error));
}

bool is_end_of_stream(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED; }

// "D:P" a protected list: nobody from the network (NU), then the
// Administrators (BA) and this process's user; nothing else.
std::wstring pipe_security(const std::string& user_sid) {
  return L"D:P(D;;GA;;;NU)(A;;GA;;;BA)(A;;GA;;;" + utf8_to_wide(user_sid) + L")";
}

Result<HANDLE> create_instance(const std::wstring& name, bool first) {
  auto user = process_user_sid();
  if (!user) return fail(user.error());
  auto sddl = pipe_security(*user);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return fail(last_error_text());
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  HANDLE pipe = CreateNamedPipeW(name.c_str(), open_mode,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 PIPE_UNLIMITED_INSTANCES, kBufferSize, kBufferSize, 0, &attributes);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (pipe == INVALID_HANDLE_VALUE) {
    if (first && error == ERROR_ACCESS_DENIED) {
      return fail("管道 " + wide_to_utf8(name) + " 已被另一个进程占用");
    }
    return fail(os_error_text(static_cast<int>(error)));
  }
  return pipe;
}

}  // namespace

struct LocalConnection::Native {
  Native(HANDLE pipe, bool server) : pipe(pipe), server_end(server), io_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  Handle pipe;
  bool server_end;
  Handle io_event;
};

struct LocalListener::Native {
  std::wstring name;
  Handle pending;  // the instance the next client connects to
  Handle connect_event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  Handle interrupt_event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

std::string current_user_id() {
  auto sid = process_user_sid();
  return sid ? *sid : std::string();
}

std::string local_endpoint_name(const std::filesystem::path& path) { return wide_to_utf8(pipe_name(path)); }

LocalConnection::LocalConnection(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LocalConnection::LocalConnection(LocalConnection&& other) noexcept = default;
LocalConnection::~LocalConnection() = default;

Result<std::string> LocalConnection::read_some(Deadline deadline) {
  char buffer[4096];
  OVERLAPPED io{};
  io.hEvent = native_->io_event.get();
  ResetEvent(io.hEvent);
  if (!ReadFile(native_->pipe.get(), buffer, sizeof buffer, nullptr, &io)) {
    const DWORD error = GetLastError();
    if (is_end_of_stream(error)) return std::string();
    if (error != ERROR_IO_PENDING) return fail(os_error_text(static_cast<int>(error)));
  }
  auto got = finish_io(native_->pipe.get(), io, deadline);
  if (!got) {
    if (is_end_of_stream(got.error())) return std::string();
    return fail(io_error_text(got.error()));
  }
  return std::string(buffer, *got);
}

Status LocalConnection::write_all(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    OVERLAPPED io{};
    io.hEvent = native_->io_event.get();
    ResetEvent(io.hEvent);
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kBufferSize));
    if (!WriteFile(native_->pipe.get(), bytes.data(), piece, nullptr, &io) && GetLastError() != ERROR_IO_PENDING) {
      return fail(last_error_text());
    }
    auto sent = finish_io(native_->pipe.get(), io, deadline);
    if (!sent) return fail(io_error_text(sent.error()));
    bytes.remove_prefix(*sent);
  }
  return {};
}

Result<PeerUser> LocalConnection::peer_user() const {
  if (!native_->server_end) {
    auto process = peer_process();
    if (!process) return fail(process.error());
    auto sid = user_sid_of_process(*process);
    if (!sid) return fail(sid.error());
    return PeerUser{*sid, false};
  }
  // The client's own token, as it opened the pipe (identification level).
  if (!ImpersonateNamedPipeClient(native_->pipe.get())) return fail(last_error_text());
  HANDLE token = nullptr;
  const BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
  const DWORD error = GetLastError();
  RevertToSelf();
  if (!opened) return fail(os_error_text(static_cast<int>(error)));
  auto sid = token_user_sid(token);
  const bool administrator = token_is_administrator(token);
  CloseHandle(token);
  if (!sid) return fail(sid.error());
  return PeerUser{*sid, administrator};
}

Result<std::uint32_t> LocalConnection::peer_process() const {
  ULONG process = 0;
  const BOOL known = native_->server_end ? GetNamedPipeClientProcessId(native_->pipe.get(), &process)
                                         : GetNamedPipeServerProcessId(native_->pipe.get(), &process);
  if (!known) return fail(last_error_text());
  return static_cast<std::uint32_t>(process);
}

LocalListener::LocalListener(std::unique_ptr<Native> native) : native_(std::move(native)) {}

LocalListener::~LocalListener() = default;

Result<std::unique_ptr<LocalListener>> LocalListener::listen(const std::filesystem::path& path) {
  auto native = std::make_unique<Native>();
  native->name = pipe_name(path);
  auto first = create_instance(native->name, true);
  if (!first) return fail(first.error());
  native->pending.reset(*first);
  return std::unique_ptr<LocalListener>(new LocalListener(std::move(native)));
}

Result<std::optional<LocalConnection>> LocalListener::accept() {
  for (;;) {
    if (WaitForSingleObject(native_->interrupt_event.get(), 0) == WAIT_OBJECT_0) return std::optional<LocalConnection>();
    if (!native_->pending) {
      auto instance = create_instance(native_->name, false);
      if (!instance) return fail(instance.error());
      native_->pending.reset(*instance);
    }
    OVERLAPPED io{};
    io.hEvent = native_->connect_event.get();
    ResetEvent(io.hEvent);
    bool connected = ConnectNamedPipe(native_->pending.get(), &io) != FALSE;
    if (!connected) {
      const DWORD error = GetLastError();
      if (error == ERROR_PIPE_CONNECTED) {
        connected = true;
      } else if (error == ERROR_NO_DATA) {
        // The client came and went: the instance is free again.
        DisconnectNamedPipe(native_->pending.get());
        continue;
      } else if (error != ERROR_IO_PENDING) {
        native_->pending.reset();
        return fail(os_error_text(static_cast<int>(error)));
      }
    }
    if (!connected) {
      HANDLE events[2] = {native_->connect_event.get(), native_->interrupt_event.get()};
      const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
      DWORD ignored = 0;
      if (woken != WAIT_OBJECT_0) {
        CancelIoEx(native_->pending.get(), &io);
        GetOverlappedResult(native_->pending.get(), &io, &ignored, TRUE);
        return std::optional<LocalConnection>();
      }
      if (!GetOverlappedResult(native_->pending.get(), &io, &ignored, FALSE)) {
        const DWORD error = GetLastError();
        native_->pending.reset();
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) continue;
        return fail(os_error_text(static_cast<int>(error)));
      }
    }
    HANDLE pipe = native_->pending.release();
    // The next client finds an instance waiting; one that cannot be made now
    // is made at the next call.
    if (auto next = create_instance(native_->name, false)) native_->pending.reset(*next);
    return std::optional<LocalConnection>(LocalConnection(std::make_unique<LocalConnection::Native>(pipe, true)));
  }
}

void LocalListener::interrupt() { SetEvent(native_->interrupt_event.get()); }

std::expected<LocalConnection, ConnectError> connect_local(const std::filesystem::path& path) {
  const std::wstring name = pipe_name(path);
  const Deadline deadline = Deadline::clock::now() + std::chrono::seconds(5);
  for (;;) {
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      return LocalConnection(std::make_unique<LocalConnection::Native>(pipe, false));
    }
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_BUSY && Deadline::clock::now() < deadline) {
      // Every instance is taken for the moment: the server makes another.
      WaitNamedPipeW(name.c_str(), std::max<DWORD>(wait_time(deadline), 1));
      continue;
    }
    ConnectFailure kind = ConnectFailure::Failed;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) kind = ConnectFailure::NotListening;
    if (error == ERROR_ACCESS_DENIED) kind = ConnectFailure::Denied;
    return std::unexpected(ConnectError{kind, os_error_text(static_cast<int>(error))});
  }
}

}  // namespace qlws
