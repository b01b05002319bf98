// Token protection on Linux. There is no per-user protection service that a
// headless server can count on, so the secret is sealed with AES-256-GCM under
// a random 32-byte key of the user's own: $XDG_CONFIG_HOME (else ~/.config)
// /quorlo_list_web_server/token.key, readable by its owner only. A copied
// config.json is useless without that key, and a changed byte fails the tag.
#include "platform/secret_store.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "common/paths.hpp"
#include "platform/durable_file.hpp"
#include "platform/os_error.hpp"
#include "platform/rename_file.hpp"
#include "platform/secret_text.hpp"

namespace qlws {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Binds a sealed value to its purpose: a blob sealed for something else under
// the same key does not open as a token.
constexpr std::string_view kAssociatedData = "quorlo_list_web_server list_token v1";

// Wipes the key from memory when it goes out of use.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::mutex g_key_mutex;  // key creation and the directory override
std::filesystem::path g_key_dir_override;

std::filesystem::path user_config_home() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::filesystem::path(home) / ".config";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    return std::filesystem::path(pw->pw_dir) / ".config";
  }
  return {};
}

std::filesystem::path key_directory() {
  if (!g_key_dir_override.empty()) return g_key_dir_override;
  const auto home = user_config_home();
  return home.empty() ? home : home / "quorlo_list_web_server";
}

std::string path_text(const std::filesystem::path& p) { return path_to_utf8(p); }

Status read_exact(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != size) return fail("长度不正确");
  return {};
}

// Opens an existing key. A key that others may read or replace protects
// nothing, so such a file is refused rather than used.
Status read_key(const std::filesystem::path& file, Key& key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat st {};
  Status status;
  if (::fstat(fd, &st) != 0) {
    status = fail(os_error_text(errno));
  } else if (!S_ISREG(st.st_mode)) {
    status = fail("不是普通文件");
  } else if ((st.st_mode & 077) != 0) {
    status = fail("其他用户可以访问该文件，已拒绝使用");
  } else if (st.st_size != static_cast<off_t>(kKeySize)) {
    status = fail("长度不正确");
  } else {
    status = read_exact(fd, key.bytes.data(), key.bytes.size());
  }
  ::close(fd);
  return status;
}

Status make_private_directories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return fail("无法创建目录 " + path_text(partial) + "：" + os_error_text(errno));
    }
  }
  return {};
}

Status write_key(int fd, const Key& key) {
  std::size_t done = 0;
  while (done < key.bytes.size()) {
    const ssize_t n = ::write(fd, key.bytes.data() + done, key.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(os_error_text(errno));
  return {};
}

// A key file of the wrong length that only its owner can reach: left by a
// crash of an older version while the key was being written. Nothing was
// ever sealed with it (a key is read only when whole), so it may be replaced.
bool is_short_private_key(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
         st.st_size != static_cast<off_t>(kKeySize);
}

// Makes a new random key and puts it at `file`. It is written whole to a
// temporary file first and only then given its name, so a crash never leaves
// a short key. Without `replace`, a key that another process put there in the
// meantime is kept, never overwritten: the caller reads back whichever key
// is in place.
Status install_new_key(const std::filesystem::path& file, bool replace) {
  if (auto made = make_private_directories(file.parent_path()); !made) return made;
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path temp =
      file.parent_path() / ("token.key.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  Key key;
  Status status;
  if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1) {
    status = fail("无法生成随机密钥");
  } else {
    status = write_key(fd, key);
  }
  ::close(fd);
  if (status) {
    if (replace) {
      status = rename_replacing(temp, file);
    } else if (auto placed = rename_without_replacing(temp, file); !placed) {
      status = fail(std::move(placed.error()));
    }
  }
  ::unlink(temp.c_str());  // still there when the rename failed or another key won
  return status;
}

Status obtain_key(bool create_if_missing, Key& key) {
  std::lock_guard lock(g_key_mutex);
  const auto dir = key_directory();
  if (dir.empty()) return fail("找不到用户配置目录");
  const auto file = dir / "token.key";
  if (create_if_missing) {
    struct stat st {};
    const bool missing = ::lstat(file.c_str(), &st) != 0 && errno == ENOENT;
    if (missing || is_short_private_key(file)) {
      if (auto installed = install_new_key(file, !missing); !installed) {
        return fail("无法创建密钥文件 " + path_text(file) + "：" + installed.error());
      }
    }
  }
  if (auto status = read_key(file, key); !status) {
    return fail("无法读取密钥文件 " + path_text(file) + "：" + status.error());
  }
  return {};
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx new_context() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

bool add_associated_data(EVP_CIPHER_CTX* ctx, bool encrypt) {
  int len = 0;
  const int n = static_cast<int>(kAssociatedData.size());
  return encrypt ? EVP_EncryptUpdate(ctx, nullptr, &len, bytes_of(kAssociatedData), n) == 1
                 : EVP_DecryptUpdate(ctx, nullptr, &len, bytes_of(kAssociatedData), n) == 1;
}

// nonce | ciphertext | tag
Result<std::string> seal(const Key& key, std::string_view clear) {
  std::string out(kNonceSize + clear.size() + kTagSize, '\0');
  auto* data = reinterpret_cast<unsigned char*>(out.data());
  if (RAND_bytes(data, static_cast<int>(kNonceSize)) != 1) return fail("无法生成随机数");
  auto ctx = new_context();
  int len = 0;
  int final_len = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), data) != 1 ||
      !add_associated_data(ctx.get(), true) ||
      EVP_EncryptUpdate(ctx.get(), data + kNonceSize, &len, bytes_of(clear),
                        static_cast<int>(clear.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), data + kNonceSize + len, &final_len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          data + kNonceSize + clear.size()) != 1) {
    return fail("令牌加密失败");
  }
  return out;
}

std::optional<std::string> open_sealed(const Key& key, std::string_view sealed) {
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  const std::size_t clear_size = sealed.size() - kNonceSize - kTagSize;
  std::string clear(clear_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(clear.data());
  const unsigned char* in = bytes_of(sealed);
  std::array<unsigned char, kTagSize> tag{};
  std::copy_n(in + kNonceSize + clear_size, kTagSize, tag.begin());
  auto ctx = new_context();
  int len = 0;
  int final_len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), in) != 1 ||
      !add_associated_data(ctx.get(), false) ||
      EVP_DecryptUpdate(ctx.get(), out, &len, in + kNonceSize, static_cast<int>(clear_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + len, &final_len) != 1) {
    return std::nullopt;
  }
  return clear;
}

}  // namespace

Result<std::string> protect_secret(std::string_view clear) {
  Key key;
  if (auto got = obtain_key(true, key); !got) return fail(got.error());
  auto sealed = seal(key, clear);
  if (!sealed) return sealed;
  return std::string(kAesGcmSecretPrefix) + base64_encode(*sealed);
}

std::optional<std::string> unprotect_secret(std::string_view stored) {
  if (!stored.starts_with(kAesGcmSecretPrefix)) return std::nullopt;
  const auto sealed = base64_decode(stored.substr(kAesGcmSecretPrefix.size()));
  if (!sealed) return std::nullopt;
  Key key;
  if (!obtain_key(false, key)) return std::nullopt;
  return open_sealed(key, *sealed);
}

void set_secret_key_directory(const std::filesystem::path& dir) {
  std::lock_guard lock(g_key_mutex);
  g_key_dir_override = dir;
}

std::filesystem::path secret_key_path() {
  std::lock_guard lock(g_key_mutex);
  const auto dir = key_directory();
  return dir.empty() ? dir : dir / "token.key";
}

}  // namespace qlws
