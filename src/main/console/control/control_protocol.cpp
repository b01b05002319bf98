/*
 * Turns requests and answer pieces into single lines of JSON and back. Both encoders finish in
 * line_of; both decoders start with parse_object and check a field's type before reading it, so a
 * malformed message comes back as an error result. Nothing is kept between calls, and cutting the
 * stream at newlines is the caller's job.
 */
#include "main/console/control/control_protocol.hpp"

#include <nlohmann/json.hpp>

namespace qlws {

namespace {

using nlohmann::json;

constexpr int kProtocolVersion = 1;

// Text that is not valid UTF-8 (a file name in another encoding, say) is
// sent with replacement characters rather than not at all.
std::string line_of(const json& value) {
  // Indent -1 keeps the dump on one line and newlines inside strings are escaped, so the only raw
  // newline is the terminator the receiver splits at.
  return value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

Result<json> parse_object(std::string_view line) {
  // With exceptions off, a syntax error yields a discarded value, which the check below turns into
  // an error.
  json value = json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return fail("无法识别的控制消息");
  return value;
}

}  // namespace

std::string encode_request(const ControlRequest& request) {
  json value = {{"version", kProtocolVersion}, {"words", request.words}};
  if (request.password) value["password"] = *request.password;
  return line_of(value);
}

Result<ControlRequest> decode_request(std::string_view line) {
  auto value = parse_object(line);
  if (!value) return fail(value.error());
  const auto version = value->find("version");
  if (version == value->end() || *version != kProtocolVersion) return fail("控制消息的版本不对");
  const auto words = value->find("words");
  if (words == value->end() || !words->is_array()) return fail("无法识别的控制消息");
  ControlRequest request;
  for (const auto& word : *words) {
    if (!word.is_string()) return fail("无法识别的控制消息");
    request.words.push_back(word.get<std::string>());
  }
  if (const auto password = value->find("password"); password != value->end()) {
    if (!password->is_string()) return fail("无法识别的控制消息");
    request.password = password->get<std::string>();
  }
  return request;
}

std::string encode_answer(const AnswerPiece& piece) {
  json value = json::object();
  // A piece with neither text nor status becomes {}, which decode_answer reads back as an empty
  // piece.
  if (!piece.text.empty()) value["text"] = piece.text;
  if (piece.status) value["status"] = *piece.status;
  return line_of(value);
}

Result<AnswerPiece> decode_answer(std::string_view line) {
  auto value = parse_object(line);
  if (!value) return fail(value.error());
  AnswerPiece piece;
  if (const auto text = value->find("text"); text != value->end()) {
    if (!text->is_string()) return fail("无法识别的控制消息");
    piece.text = text->get<std::string>();
  }
  if (const auto status = value->find("status"); status != value->end()) {
    if (!status->is_number_integer()) return fail("无法识别的控制消息");
    piece.status = status->get<int>();
  }
  return piece;
}

}  // namespace qlws
