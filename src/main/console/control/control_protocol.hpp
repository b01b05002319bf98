// What `ctl` and the running instance say to each other over the control
// socket. Every message is one line of JSON. The client sends one request;
// the instance answers with any number of output pieces, then the status.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qlws {

// A command as the shell split it. The password of "login" travels beside
// the words: ctl reads it at its own prompt, never from its command line.
struct ControlRequest {
  std::vector<std::string> words;
  std::optional<std::string> password;
};

std::string encode_request(const ControlRequest& request);
Result<ControlRequest> decode_request(std::string_view line);

// One line of the answer: some of its text, or the command's exit status.
struct AnswerPiece {
  std::string text;
  std::optional<int> status;
};

std::string encode_answer(const AnswerPiece& piece);
Result<AnswerPiece> decode_answer(std::string_view line);

// The control socket's file in the program directory.
inline constexpr const char* kControlSocketName = ".quorlo_list_web_server.sock";

// Longest request line the instance reads.
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;

}  // namespace qlws
