// One request against a small root of list files: the input is the method,
// a line break, and the target as a client sent it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "main/http/request_handler.hpp"

namespace {

void put(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A file beside the root, which no request may reach.
std::filesystem::path outside_file(const std::filesystem::path& dir) {
  return dir.parent_path() / (dir.filename().string() + "-outside.txt");
}

// Made once per run (never destroyed, so the removal at the end finds it),
// removed when the run ends.
const std::filesystem::path& root() {
  static const std::filesystem::path* made = [] {
    const auto* dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                                ("qlws-fuzz-root-" + std::to_string(std::random_device{}())));
    put(*dir / "servers.txt", "127.0.0.1:7000\n");
    put(*dir / u8"南区" / u8"一区.txt", "[一区]\n");
    put(*dir / "site" / "index.html", "<p>hi</p>");
    put(outside_file(*dir), "outside");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(root(), ignored);
      std::filesystem::remove(outside_file(root()), ignored);
    });
    return dir;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view method = line_end == std::string_view::npos ? "GET" : input.substr(0, line_end);
  const std::string_view target = line_end == std::string_view::npos ? input : input.substr(line_end + 1);
  const qlws::RequestInfo request{method, target, qlws::PeerAddress::v4({127, 0, 0, 1}, 50000)};
  const qlws::HandledRequest handled = qlws::handle_request(request, root(), "列表");
  // Nothing outside the root is ever served.
  if (handled.visit_path && (handled.visit_path->find("outside") != std::string::npos ||
                             handled.visit_path->starts_with("../") || handled.visit_path->find("/../") != std::string::npos)) {
    __builtin_trap();
  }
  return 0;
}
