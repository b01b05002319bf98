// A list directory with a few files and the settings file next to it, and
// helpers to look at what handle_request decided.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "main/http/request_handler.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {

inline constexpr std::string_view kSettingsContent = "{\"list_token\": \"secret-token\"}";
inline const PeerAddress kClient = PeerAddress::v4({127, 0, 0, 1}, 5000);

class HandlerTest : public ::testing::Test {
 protected:
  HandlerTest() {
    write_file(temp_ / "config.json", kSettingsContent);
    write_file(root() / "servers.txt", "server list");
    write_file(root() / "sub/a.txt", "in sub");
    write_file(root() / "page.HTML", "<p>hi</p>");
    write_file(root() / "style.css", "p{}");
    write_file(root() / "data.JSON", "{}");
    write_file(root() / "noext", "raw");
    write_file(root() / "file.unknownext", "raw");
    write_file(temp_ / "列表目录/列表.txt", "中文");  // UTF-8 names go through path_from_utf8
    std::filesystem::create_directories(root() / "emptydir");
  }

  std::filesystem::path root() const { return temp_ / "列表目录"; }

  HandledRequest run(std::string_view method, std::string_view target,
                     const HandlerOptions& options = {}, const PeerAddress& client = kClient) const {
    return handle_request({method, target, client}, root(), "列表", options);
  }

  TempDir temp_;
};

// The bytes an answer would carry: owned, static or streamed from its file;
// none for HEAD.
std::string body_of(HttpAnswer& answer);

}  // namespace qlws::test
