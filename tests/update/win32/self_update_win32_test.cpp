// The self-replacement's Windows platform: Authenticode through the system's
// trust provider on copies of a small program signed with test certificates
// (tests/fixtures/code_signing.py), the held download, and a whole update
// that downloads a signed build over HTTPS, swaps it in and starts it.
//
// What Wine 8's WinVerifyTrust tells apart: no signature (TRUST_E_NOSIGNATURE)
// and a file changed after signing (TRUST_E_BAD_DIGEST). It does not check
// that the signing certificate chains to a trusted root: a signature by an
// unknown CA passes there, so that case runs on Windows only.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "common/paths.hpp"
#include "common/product.hpp"
#include "main/update/self_replacement.hpp"
#include "platform/self_update.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_ui.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_fixture.hpp"
#include "update/trusted_roots.hpp"
#include "update/update_fakes.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::read_file;

bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class SignedProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::code_signing_dir();
    if (dir_.empty()) GTEST_SKIP() << "run through ctest: the signed programs are a CTest fixture";
    ASSERT_TRUE(test::signing_root_trusted()) << "the test root could not be trusted";
  }

  Result<CodeSigner> signer_of(const char* name) const {
    auto platform = system_update_platform();
    auto held = platform->hold_file(dir_ / name);
    if (!held) return fail("hold: " + held.error());
    return (*held)->signer();
  }

  std::filesystem::path dir_;
};

TEST_F(SignedProgramsTest, WhatTheTrustProviderAccepts) {
  const auto signed_by_us = signer_of("signed.exe");
  ASSERT_TRUE(signed_by_us) << signed_by_us.error();
  EXPECT_EQ(signed_by_us->name, "Quorlo Test Publisher");
  // The whole subject, in the system's own spelling (quotes differ).
  EXPECT_TRUE(signed_by_us->subject.starts_with("CN=Quorlo Test Publisher, O=")) << signed_by_us->subject;
  EXPECT_NE(signed_by_us->subject.find("Quorlo Tests"), std::string::npos) << signed_by_us->subject;

  const auto other = signer_of("other.exe");
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(other->name, "Another Test Publisher");
  EXPECT_TRUE(other->subject.starts_with("CN=Another Test Publisher, O=")) << other->subject;
  EXPECT_NE(other->subject.find("Other Tests"), std::string::npos) << other->subject;

  const auto unsigned_file = signer_of("unsigned.exe");
  ASSERT_FALSE(unsigned_file);
  EXPECT_TRUE(unsigned_file.error().ends_with(" (os error 0x800B0100)")) << unsigned_file.error();

  const auto tampered = signer_of("tampered.exe");
  ASSERT_FALSE(tampered);
  EXPECT_TRUE(tampered.error().ends_with(" (os error 0x80096010)")) << tampered.error();
}

// The version record, read by the held file: the probe's, the program's own
// and its test builds', and none in a program without one.
TEST_F(SignedProgramsTest, TheVersionRecordOfAHeldFile) {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  struct Case {
    std::filesystem::path file;
    std::optional<std::string> version;
  } cases[] = {
      {dir_ / "signed.exe", "1.9.1"},
      {dir_ / "unsigned.exe", "1.9.1"},
      {path_from_utf8(std::string("Z:") + QLWS_WINDOW_PROGRAM_PATH), std::string(kProgramVersion)},
      {dir_ / "window-1.9.0.exe", "1.9.0"},
      {dir_ / "window-1.9.1.exe", "1.9.1"},
      {own, std::nullopt},  // the test program has no record
  };
  // Each a copy: the built programs may be running for other tests meanwhile.
  test::TempDir copies;
  auto platform = system_update_platform();
  for (const auto& c : cases) {
    const auto copy = copies.path() / c.file.filename();
    std::filesystem::copy_file(c.file, copy, std::filesystem::copy_options::overwrite_existing);
    auto held = platform->hold_file(copy);
    ASSERT_TRUE(held) << path_to_utf8(c.file) << ": " << held.error();
    const auto version = (*held)->file_version();
    if (c.version) {
      ASSERT_TRUE(version) << path_to_utf8(c.file) << ": " << version.error();
      EXPECT_EQ(*version, *c.version) << path_to_utf8(c.file);
    } else {
      ASSERT_FALSE(version) << path_to_utf8(c.file);
      EXPECT_NE(version.error().find("(os error "), std::string::npos) << version.error();
    }
  }
}

TEST_F(SignedProgramsTest, AnUnknownRootIsRefused) {
  if (under_wine()) GTEST_SKIP() << "Wine's trust provider does not check the chain's root";
  const auto untrusted = signer_of("untrusted.exe");
  ASSERT_FALSE(untrusted);
  EXPECT_NE(untrusted.error().find("(os error 0x800B0"), std::string::npos) << untrusted.error();
}

TEST_F(SignedProgramsTest, AHeldFileMovesOnlyThroughItsHandle) {
  test::TempDir dir;
  const auto file = dir / "program.exe.new";
  std::filesystem::copy_file(dir_ / "signed.exe", file);
  auto platform = system_update_platform();
  auto held = platform->hold_file(file);
  ASSERT_TRUE(held) << held.error();

  // Nobody else may write, rename or delete the checked file.
  HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  const auto elsewhere = dir / "elsewhere.exe";
  EXPECT_FALSE(platform->rename_file(file, elsewhere)) << "renamed by its path while held";
  EXPECT_FALSE(DeleteFileW(file.c_str())) << "deleted while held";

  const auto start = (*held)->read_start(2);
  ASSERT_TRUE(start) << start.error();
  EXPECT_EQ(*start, "MZ");

  // The move never replaces a file that took the target's name.
  const auto taken = dir / "taken.exe";
  test::write_file(taken, "someone else");
  EXPECT_FALSE((*held)->move_to(taken));
  EXPECT_EQ(test::read_file(taken), "someone else");

  const auto renamed = dir / "program.exe";
  const auto moved = (*held)->move_to(renamed);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_TRUE(std::filesystem::exists(renamed));
  EXPECT_FALSE(std::filesystem::exists(file));
  held->reset();
  EXPECT_EQ(std::filesystem::file_size(renamed), std::filesystem::file_size(dir_ / "signed.exe"));
}

// The real platform, except that "the running program" is a copy in a
// temporary directory, signed by `own` (by nobody when unset).
class CopyPlatform : public UpdatePlatform {
 public:
  CopyPlatform(std::filesystem::path exe, std::optional<CodeSigner> own = std::nullopt)
      : exe_(std::move(exe)), own_(std::move(own)), real_(system_update_platform()) {}
  Result<std::filesystem::path> executable_path() override { return exe_; }
  std::optional<CodeSigner> running_program_signer() override { return own_; }
  HttpResult<int> download(const HttpRequest& r, const HttpHeadSink& h, const HttpChunkSink& c) override {
    return real_->download(r, h, c);
  }
  Result<std::unique_ptr<DownloadFile>> create_file(const std::filesystem::path& p) override {
    return real_->create_file(p);
  }
  Result<std::uint64_t> file_size(const std::filesystem::path& p) override { return real_->file_size(p); }
  Result<std::unique_ptr<HeldFile>> hold_file(const std::filesystem::path& p) override {
    return real_->hold_file(p);
  }
  Status remove_file(const std::filesystem::path& p) override { return real_->remove_file(p); }
  Status rename_file(const std::filesystem::path& f, const std::filesystem::path& t) override {
    return real_->rename_file(f, t);
  }
  Status start_program(const std::filesystem::path& p) override { return real_->start_program(p); }

 private:
  std::filesystem::path exe_;
  std::optional<CodeSigner> own_;
  std::unique_ptr<UpdatePlatform> real_;
};

class WholeUpdateTest : public SignedProgramsTest {
 protected:
  void SetUp() override {
    SignedProgramsTest::SetUp();
    if (IsSkipped()) return;
    tls_ = test::update_tls_fixture();
    if (!tls_) GTEST_SKIP() << "run through ctest: the TLS servers are a CTest fixture";
    ASSERT_TRUE(test::tls_trusted()) << "the test CA could not be trusted";
    test::write_file(exe_, "old program");
  }

  // Serves the fixture's `name` and runs an update to it, answering "开始更新"
  // and then "稍后再说".
  UpdateOutcome update_to(const char* name, std::optional<CodeSigner> own = std::nullopt,
                          std::string running_version = "1.9.0") {
    const std::string served = std::string("update-") + name;
    std::filesystem::copy_file(dir_ / name, tls_->files_dir / served,
                               std::filesystem::copy_options::overwrite_existing);
    UpdateInfo info;
    info.version = "1.9.1";
    info.url = test::TlsFixture::url(tls_->trusted, "/files/" + served);
    ui_.answers = {test::FakeUi::Button{100}, test::FakeUi::Button{101}};
    CopyPlatform platform(exe_, std::move(own));
    ProgramHandOver hand_over;
    hand_over.release = [this] { events_.push_back("release"); };
    hand_over.end_process = [this] { events_.push_back("end"); };
    UpdateEnvironment env{ui_, progress_, platform, hand_over, false, std::move(running_version),
                          "Quorlo Test Publisher", 60s};
    const UpdateOutcome outcome = run_update(env, info);
    std::filesystem::remove(tls_->files_dir / served);
    return outcome;
  }

  std::string failure() const {
    for (const auto& d : ui_.dialogs) {
      if (d.title == "更新失败") return d.content.substr(0, d.content.find("\n\n"));
    }
    return {};
  }

  std::optional<test::TlsFixture> tls_;
  test::TempDir temp_;
  std::filesystem::path exe_ = temp_ / "program.exe";
  test::FakeUi ui_;
  test::FakeProgressPort progress_;
  std::vector<std::string> events_;
};

TEST_F(WholeUpdateTest, ASignedBuildIsSwappedInAndStarted) {
  EXPECT_EQ(update_to("signed.exe"), UpdateOutcome::Replaced) << failure();
  EXPECT_EQ(read_file(exe_), read_file(dir_ / "signed.exe"));
  EXPECT_EQ(read_file(temp_ / "program.exe.bak"), "old program");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "program.exe.new"));
  EXPECT_EQ(events_, (std::vector<std::string>{"release", "end"}));

  // The new program proves that it ran.
  const auto ran = temp_ / "probe-ran.txt";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (read_file(ran) != "started\n" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(read_file(ran), "started\n");
  ASSERT_FALSE(progress_.seen.empty());
  EXPECT_EQ(progress_.seen.back().total, std::filesystem::file_size(dir_ / "signed.exe"));
}

TEST_F(WholeUpdateTest, CancelStopsADownloadTheServerHolds) {
  // The server sends a quarter of the file and then nothing (its flag never
  // comes): "取消", or the exit, must not wait for the time limit. Wine 8
  // does not end a waiting read when the request handle is closed (Windows
  // does), so under Wine the limit is short and how soon is not checked.
  const bool wine = under_wine();
  const std::string served = "update-held.exe";
  std::filesystem::copy_file(dir_ / "signed.exe", tls_->files_dir / served,
                             std::filesystem::copy_options::overwrite_existing);
  UpdateInfo info;
  info.version = "1.9.1";
  info.url = test::TlsFixture::url(tls_->trusted, "/files/" + served + "?hold=never-" + served);
  ui_.answers = {test::FakeUi::Button{100}};
  // Cancelled once all that the server sends before its hold has arrived, so
  // the worker is waiting in a read. (Wine's read waits to fill its whole
  // buffer, so there the part before the hold never arrives whole.)
  progress_.cancel_after = wine ? 1 : std::filesystem::file_size(dir_ / "signed.exe") / 4;
  CopyPlatform platform(exe_);
  UpdateEnvironment env{ui_, progress_, platform, {}, false, "1.9.0", "Quorlo Test Publisher",
                        wine ? 3s : 60s};
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(run_update(env, info), UpdateOutcome::Cancelled) << failure();
  const auto took = std::chrono::steady_clock::now() - began;
  if (!wine) EXPECT_LT(took, 10s) << "the cancel waited for the read";
  EXPECT_EQ(ui_.dialogs.size(), 1u) << "a cancel is no failure: only the offer was shown";
  EXPECT_EQ(read_file(exe_), "old program");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "program.exe.new"));
  std::filesystem::remove(tls_->files_dir / served);
}

TEST_F(WholeUpdateTest, RefusedDownloadsLeaveTheProgramUntouched) {
  struct Case {
    const char* file;
    std::string failure;
    std::string running = "1.9.0";
  } cases[] = {
      {"other.exe",
       "无法校验下载文件：新版本的签名者（Another Test Publisher）与当前程序的发布者（Quorlo Test "
       "Publisher）不一致"},
      {"unsigned.exe", "无法校验下载文件："},
      {"tampered.exe", "无法校验下载文件："},
      // The probe's record says 1.9.1: no update for a program at 1.9.1 or later.
      {"signed.exe", "下载文件的版本 1.9.1 不比当前版本 1.9.1 新，不会用它替换当前程序", "1.9.1"},
      {"signed.exe", "下载文件的版本 1.9.1 不比当前版本 2.0.0 新，不会用它替换当前程序", "2.0.0"},
  };
  for (const auto& c : cases) {
    ui_.dialogs.clear();
    EXPECT_EQ(update_to(c.file, std::nullopt, c.running), UpdateOutcome::GaveUp) << c.file;
    EXPECT_TRUE(failure().starts_with(c.failure)) << c.file << ": " << failure();
    EXPECT_EQ(read_file(exe_), "old program") << c.file;
    EXPECT_FALSE(std::filesystem::exists(temp_ / "program.exe.new")) << c.file;
    EXPECT_FALSE(std::filesystem::exists(temp_ / "program.exe.bak")) << c.file;
  }
  EXPECT_TRUE(events_.empty());
}

// The download is only ever fetched over https, and its redirects too.
TEST_F(WholeUpdateTest, ARedirectDownToHttpIsNotFollowed) {
  test::FakeHttpServer plain;
  plain.answer("/signed.exe", test::FakeResponse{200, read_file(dir_ / "signed.exe")});
  UpdateInfo info;
  info.version = "1.9.1";
  info.url = test::TlsFixture::url(tls_->trusted, "/redirect?to=" + plain.url("/signed.exe"));
  ui_.answers = {test::FakeUi::Button{100}, test::FakeUi::Button{101}};
  CopyPlatform platform(exe_);
  UpdateEnvironment env{ui_, progress_, platform, {}, false, "1.9.0", "Quorlo Test Publisher", 60s};
  EXPECT_EQ(run_update(env, info), UpdateOutcome::GaveUp);
  EXPECT_TRUE(failure().starts_with("下载失败：")) << failure();
  EXPECT_TRUE(failure().ends_with(plain.url("/signed.exe") + "，未跟随")) << failure();
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_EQ(read_file(exe_), "old program");
}

TEST_F(WholeUpdateTest, ASignedProgramWantsItsWholeSignerNotJustTheName) {
  // The running program carries the test publisher's signature; the
  // stranger's certificate has the same common name but nothing else of its
  // subject (and another root, which Windows refuses by itself and Wine does
  // not check).
  const auto own = signer_of("signed.exe");
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ(update_to("untrusted.exe", *own), UpdateOutcome::GaveUp);
  EXPECT_TRUE(failure().starts_with("无法校验下载文件：")) << failure();
  if (under_wine()) {
    EXPECT_EQ(failure(), "无法校验下载文件：新版本的签名者（CN=Quorlo Test Publisher）与当前程序的发布者（" +
                             own->subject + "）不一致");
  }
  EXPECT_EQ(read_file(exe_), "old program");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "program.exe.new"));

  ui_.dialogs.clear();
  EXPECT_EQ(update_to("signed.exe", *own), UpdateOutcome::Replaced) << failure();
}

}  // namespace
}  // namespace qlws
