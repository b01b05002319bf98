// Fakes for the self-replacement: a platform over real files in a temporary
// directory that fails on request, and a progress dialog that waits for the
// worker (and can cancel it, or run the tick meanwhile). The tests' scripted
// servers speak plain HTTP: the fake platform fetches an https:// address
// from the same host and port over plain HTTP (redirects are the real
// client's business, so a redirect down to http is still refused).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/update/download_progress.hpp"
#include "platform/self_update.hpp"

namespace qlws::test {

class FakeUpdatePlatform : public UpdatePlatform {
 public:
  explicit FakeUpdatePlatform(std::filesystem::path exe) : exe_(std::move(exe)) {}

  // Script
  std::optional<CodeSigner> own_signer = CodeSigner{"Quorlo", "CN=Quorlo, O=Quorlo, C=CN"};
  Result<CodeSigner> new_signer = CodeSigner{"Quorlo", "CN=Quorlo, O=Quorlo, C=CN"};
  Result<std::string> new_version = std::string("1.9.1");  // the download's version record
  std::string fail_create;               // creating the download fails with this
  std::optional<std::size_t> fail_write_after;  // bytes written before writes fail
  std::string fail_hold;                 // holding the download fails with this
  std::set<std::pair<std::filesystem::path, std::filesystem::path>> failing_renames;
  std::string fail_start;                // starting the new program fails with this
  std::function<void()> on_start;        // runs when a program is started
  std::function<void()> on_hold;         // runs when the download is held for its checks

  // Records
  std::vector<std::filesystem::path> started;
  int downloads = 0;
  int held_open = 0;  // HeldFile objects alive now
  std::vector<std::string> renames_while_held;  // "a -> b" by path, "a => b" of the held file

  Result<std::filesystem::path> executable_path() override { return exe_; }
  std::optional<CodeSigner> running_program_signer() override { return own_signer; }
  HttpResult<int> download(const HttpRequest& request, const HttpHeadSink& on_head,
                           const HttpChunkSink& on_chunk) override;
  Result<std::unique_ptr<DownloadFile>> create_file(const std::filesystem::path& path) override;
  Result<std::uint64_t> file_size(const std::filesystem::path& path) override;
  Result<std::unique_ptr<HeldFile>> hold_file(const std::filesystem::path& path) override;
  Status remove_file(const std::filesystem::path& path) override;
  Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status start_program(const std::filesystem::path& path) override;

 private:
  std::filesystem::path exe_;
};

// "https://127.0.0.1:{port}{target}" of a plain scripted server, for the fake
// platform to fetch.
std::string https_address_of(std::uint16_t port, std::string_view target);

class FakeProgressPort : public ProgressPort {
 public:
  // Cancels once this many bytes have arrived.
  std::optional<std::uint64_t> cancel_after;
  // Runs again and again while the dialog is open (the tick, say).
  std::function<void()> while_open;

  std::vector<ProgressDialog> dialogs;
  std::vector<ProgressSnapshot> seen;  // the snapshots that changed what was shown
  int polls_while_open = 0;

  void show_progress(const ProgressDialog& dialog, DownloadProgress& progress) override;
};

}  // namespace qlws::test
