// What the self-replacement needs of the operating system, as one small port:
// the download, the file operations, the signature check and the process
// start. Windows implements it in platform/win32/; the tests put a fake in
// its place that fails on request, so every failure path runs on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "platform/https_client.hpp"

namespace qlws {

// The download being written.
class DownloadFile {
 public:
  virtual ~DownloadFile() = default;
  [[nodiscard]] virtual Status write(std::string_view bytes) = 0;
  [[nodiscard]] virtual Status close() = 0;
};

// Who signed a program.
struct CodeSigner {
  std::string name;     // as Windows shows the publisher: the subject's common name
  std::string subject;  // the certificate's whole subject ("CN=…, O=…, C=…")
  bool operator==(const CodeSigner&) const = default;
};

// The downloaded file held open for reading, sharing only reading, so that
// nothing can change, rename or delete it between its checks and the swap.
// It stays open until the swap is done.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
  // The first `count` bytes (fewer only at the end of the file).
  [[nodiscard]] virtual Result<std::string> read_start(std::size_t count) = 0;
  // Verifies the code signature; who signed it, or why it is not accepted.
  [[nodiscard]] virtual Result<CodeSigner> signer() = 0;
  // The file version of its version record (the VERSIONINFO resource's
  // fixed part) as "major.minor.patch", or why there is none.
  [[nodiscard]] virtual Result<std::string> file_version() = 0;
  // Renames the held file itself (not whatever its path names now) to `to`,
  // which must not exist.
  [[nodiscard]] virtual Status move_to(const std::filesystem::path& to) = 0;
};

class UpdatePlatform {
 public:
  virtual ~UpdatePlatform() = default;
  virtual Result<std::filesystem::path> executable_path() = 0;
  // The signer of the running program when its own signature verifies.
  virtual std::optional<CodeSigner> running_program_signer() = 0;
  // As http_stream_head.
  virtual HttpResult<int> download(const HttpRequest& request, const HttpHeadSink& on_head,
                                   const HttpChunkSink& on_chunk) = 0;
  // Creates the file, replacing one already there.
  virtual Result<std::unique_ptr<DownloadFile>> create_file(const std::filesystem::path& path) = 0;
  virtual Result<std::uint64_t> file_size(const std::filesystem::path& path) = 0;
  virtual Result<std::unique_ptr<HeldFile>> hold_file(const std::filesystem::path& path) = 0;
  [[nodiscard]] virtual Status remove_file(const std::filesystem::path& path) = 0;
  // Renames, replacing a file at `to`.
  [[nodiscard]] virtual Status rename_file(const std::filesystem::path& from,
                                           const std::filesystem::path& to) = 0;
  // Starts the program without arguments and does not wait for it.
  [[nodiscard]] virtual Status start_program(const std::filesystem::path& path) = 0;
};

#ifdef _WIN32
// Windows: WinHTTP, files opened by their UTF-16 names, Authenticode through
// the system's trust provider, CreateProcessW. (The Linux edition never
// replaces itself.)
std::unique_ptr<UpdatePlatform> system_update_platform();
#endif

}  // namespace qlws
