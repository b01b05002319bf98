/*
 * Finds the running HTTPS fixture through an environment variable and the "ports" file in the
 * directory it names. A missing variable, file or port all end in nullopt, so callers have a
 * single case to handle.
 */
#include "support/tls_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <map>

#include "common/paths.hpp"

namespace qlws::test {

namespace {

// The fixture directory is given as a Unix path; a Windows test program under
// Wine reaches the same directory through drive Z:, which maps "/".
std::filesystem::path fixture_dir(const char* value) {
  std::string text = value;
#ifdef _WIN32
  // "/tmp/f" becomes "Z:/tmp/f".
  if (text.starts_with("/")) text = "Z:" + text;
#endif
  return path_from_utf8(text);
}

}  // namespace

std::string TlsFixture::url(std::uint16_t port, std::string_view target, std::string_view host) {
  return "https://" + std::string(host) + ":" + std::to_string(port) + std::string(target);
}

std::optional<TlsFixture> load_tls_fixture() {
  const char* value = std::getenv("QLWS_TLS_FIXTURE_DIR");
  if (value == nullptr || *value == '\0') return std::nullopt;
  const auto dir = fixture_dir(value);
  std::ifstream in(dir / "ports");
  std::map<std::string, int> ports;
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    // A line "trusted=8443" stores 8443 under "trusted"; lines without '=' are skipped, and a
    // repeated name keeps its last value. Text that is no number becomes 0.
    if (eq != std::string::npos) ports[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  TlsFixture f;
  // A name the file did not give is created here with 0, which the check below treats as not up.
  f.trusted = static_cast<std::uint16_t>(ports["trusted"]);
  f.wrong_name = static_cast<std::uint16_t>(ports["wrong_name"]);
  f.self_signed = static_cast<std::uint16_t>(ports["self_signed"]);
  f.ca_pem = dir / "ca.pem";
  f.ca_der = dir / "ca.der";
  f.files_dir = dir / "files";
  if (f.trusted == 0 || f.wrong_name == 0 || f.self_signed == 0) return std::nullopt;
  return f;
}

}  // namespace qlws::test
