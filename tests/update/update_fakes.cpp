/*
 * Stands in for the operating system, the network and the progress window so that update code can
 * run against real files with scripted outcomes. Downloaded bytes go through a file writer with an
 * optional size limit, and a held file then answers for its signer and version from the platform's
 * script rather than from its contents. Held files share the platform's counter and rename log, so
 * a test can check what was renamed while one was open. The progress loop runs in the caller's
 * thread and returns only once the download reports that it has finished.
 */
#include "update/update_fakes.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "common/paths.hpp"

namespace qlws::test {

namespace {

class FakeDownloadFile : public DownloadFile {
 public:
  FakeDownloadFile(std::filesystem::path path, std::optional<std::size_t> fail_after)
      : out_(path, std::ios::binary | std::ios::trunc), fail_after_(fail_after) {}

  Status write(std::string_view bytes) override {
    // The limit is tested before anything is written, so a chunk that would cross it is refused
    // whole. With a limit of 10 and 6 bytes written, 4 more pass but 5 more fail and leave the
    // file at 6.
    if (fail_after_ && written_ + bytes.size() > *fail_after_) return fail("磁盘已满 (os error 112)");
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    written_ += bytes.size();
    if (!out_) return fail("write failed");
    return {};
  }
  Status close() override {
    out_.close();
    return {};
  }

 private:
  std::ofstream out_;
  std::optional<std::size_t> fail_after_;
  std::size_t written_ = 0;
};

class FakeHeldFile : public HeldFile {
 public:
  // Keeps a reference to the platform, which must therefore outlive every held file: the
  // destructor still lowers its counter.
  FakeHeldFile(std::filesystem::path path, FakeUpdatePlatform& platform)
      : path_(std::move(path)), platform_(platform) {
    ++platform_.held_open;
  }
  ~FakeHeldFile() override { --platform_.held_open; }

  Result<std::string> read_start(std::size_t count) override {
    std::ifstream in(path_, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A file shorter than `count` gives just the bytes it has, and one that can't be opened gives
    // an empty string, not an error.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }
  Result<CodeSigner> signer() override { return platform_.new_signer; }
  Result<std::string> file_version() override { return platform_.new_version; }
  Status move_to(const std::filesystem::path& to) override {
    // Logged before any refusal, so attempts that fail appear too.
    platform_.renames_while_held.push_back(path_to_utf8(path_.filename()) + " => " +
                                           path_to_utf8(to.filename()));
    if (platform_.failing_renames.contains({path_, to})) return fail("拒绝访问。 (os error 5)");
    // Checked explicitly because `std::filesystem::rename` may replace an existing target.
    if (std::filesystem::exists(to)) return fail("当文件已存在时，无法创建该文件。 (os error 183)");
    std::error_code ec;
    std::filesystem::rename(path_, to, ec);
    if (ec) return fail(ec.message());
    // Later reads and moves must start from the new name.
    path_ = to;
    return {};
  }

 private:
  std::filesystem::path path_;
  FakeUpdatePlatform& platform_;
};

}  // namespace

HttpResult<int> FakeUpdatePlatform::download(const HttpRequest& request, const HttpHeadSink& on_head,
                                             const HttpChunkSink& on_chunk) {
  ++downloads;
  HttpRequest plain = request;
  if (plain.url.starts_with("https://")) plain.url.replace(0, 8, "http://");
  return http_stream_head(plain, on_head, on_chunk);
}

std::string https_address_of(std::uint16_t port, std::string_view target) {
  return "https://127.0.0.1:" + std::to_string(port) + std::string(target);
}

Result<std::unique_ptr<DownloadFile>> FakeUpdatePlatform::create_file(const std::filesystem::path& path) {
  if (!fail_create.empty()) return fail(fail_create);
  return std::unique_ptr<DownloadFile>(new FakeDownloadFile(path, fail_write_after));
}

Result<std::uint64_t> FakeUpdatePlatform::file_size(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(ec.message());
  return size;
}

Result<std::unique_ptr<HeldFile>> FakeUpdatePlatform::hold_file(const std::filesystem::path& path) {
  // The hook runs before the file counts as held, so renames it makes are not logged as made
  // during a hold.
  if (on_hold) on_hold();
  if (!fail_hold.empty()) return fail(fail_hold);
  return std::unique_ptr<HeldFile>(new FakeHeldFile(path, *this));
}

Status FakeUpdatePlatform::remove_file(const std::filesystem::path& path) {
  std::error_code ec;
  // `remove` returns false without an error code when the file is absent, hence the separate text.
  if (!std::filesystem::remove(path, ec)) return fail(ec ? ec.message() : "no such file");
  return {};
}

Status FakeUpdatePlatform::rename_file(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  if (held_open > 0) {
    renames_while_held.push_back(path_to_utf8(from.filename()) + " -> " + path_to_utf8(to.filename()));
  }
  if (failing_renames.contains({from, to})) return fail("拒绝访问。 (os error 5)");
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec) return fail(ec.message());
  return {};
}

Status FakeUpdatePlatform::start_program(const std::filesystem::path& path) {
  // Runs even when the start is scripted to fail; `started` lists successful starts only.
  if (on_start) on_start();
  if (!fail_start.empty()) return fail(fail_start);
  started.push_back(path);
  return {};
}

void FakeProgressPort::show_progress(const ProgressDialog& dialog, DownloadProgress& progress) {
  dialogs.push_back(dialog);
  for (;;) {
    const ProgressSnapshot now = progress.snapshot();
    if (seen.empty() || now.received != seen.back().received || now.total != seen.back().total) {
      seen.push_back(now);
    }
    // Tested after recording, so the final snapshot is kept in `seen`.
    if (now.finished) return;
    ++polls_while_open;
    if (while_open) while_open();
    // Cancelling does not leave the loop: the worker still has to notice it and finish.
    if (cancel_after && now.received >= *cancel_after) progress.cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace qlws::test
