// One HTTP answer as the request handler decides it and the server writes it.
// The server adds the status line, Date, Server, Content-Length and, when the
// connection ends after it, Connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "main/http/descriptor_budget.hpp"
#include "platform/input_file.hpp"

namespace qlws {

inline constexpr std::string_view kTextContentType = "text/plain; charset=UTF-8";

// A file's bytes kept in memory, shared by every answer that sends them.
using SharedBytes = std::shared_ptr<const std::string>;

struct HttpAnswer {
  // Bytes the answer owns, bytes that live as long as the program (the icon),
  // bytes shared with the file cache, or an opened file that goes from disk
  // to the socket.
  using Body = std::variant<std::string, std::string_view, SharedBytes, InputFile>;

  unsigned status = 200;
  // Always text with static lifetime (MIME table entries, constants).
  std::string_view content_type;
  Body body;
  // Declared length; for HEAD the length the body would have had.
  std::uint64_t content_length = 0;
  // A HEAD answer: headers only.
  bool head = false;
  // A file body's descriptor as counted in the process's budget, given back
  // when the answer is done with.
  DescriptorHold file_descriptor;

  // `text` must live as long as the program (the handler's fixed texts).
  static HttpAnswer text(unsigned status, std::string_view text, bool head) {
    HttpAnswer answer;
    answer.status = status;
    answer.content_type = kTextContentType;
    answer.content_length = text.size();
    answer.head = head;
    answer.body = text;
    return answer;
  }

  // The bytes of an in-memory body (empty for a file).
  std::string_view memory_bytes() const {
    if (const auto* bytes = std::get_if<std::string>(&body)) return *bytes;
    if (const auto* view = std::get_if<std::string_view>(&body)) return *view;
    if (const auto* shared = std::get_if<SharedBytes>(&body)) return *shared ? std::string_view(**shared) : "";
    return {};
  }
};

}  // namespace qlws
