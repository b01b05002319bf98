// Strict parsing with duplicate detection. nlohmann's DOM parser silently lets
// a repeated member overwrite the first, so its callback is used to watch the
// member names of every object while the document is built.
#include "settings/strict_json.hpp"

#include <unordered_set>
#include <vector>

#include "common/text/utf8.hpp"

namespace qlws {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Frame {
  bool is_object = false;
  bool is_record = false;
  std::string current_key;
  std::size_t elements = 0;  // of an array: how many have begun
  std::unordered_set<std::string> seen_keys;
};

class DuplicateWatch {
 public:
  explicit DuplicateWatch(const RecordRule& is_record) : is_record_(is_record) {}

  bool on_event(Json::parse_event_t event, const Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open(true);
        break;
      case Json::parse_event_t::array_start:
        open(false);
        break;
      case Json::parse_event_t::key:
        on_key(parsed.get_ref<const std::string&>());
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!stack_.empty()) stack_.pop_back();
        break;
      case Json::parse_event_t::value:
        // Scalars only: objects and arrays announce themselves when they open.
        if (!stack_.empty() && !stack_.back().is_object) ++stack_.back().elements;
        break;
    }
    return true;  // keep every value; the verdict comes from duplicate()
  }

  // The path of the first repeated member, if any.
  const std::optional<std::vector<JsonPathStep>>& duplicate() const { return duplicate_; }

 private:
  std::vector<JsonPathStep> path() const {
    std::vector<JsonPathStep> path;
    path.reserve(stack_.size());
    for (const Frame& f : stack_) {
      if (f.is_object) {
        path.push_back({f.current_key, false, 0});
      } else {
        path.push_back({{}, true, f.elements == 0 ? 0 : f.elements - 1});
      }
    }
    return path;
  }

  void open(bool is_object) {
    if (!stack_.empty() && !stack_.back().is_object) ++stack_.back().elements;
    Frame frame;
    frame.is_object = is_object;
    if (is_object) frame.is_record = is_record_(path());
    stack_.push_back(std::move(frame));
  }

  void on_key(const std::string& key) {
    if (stack_.empty()) return;
    Frame& frame = stack_.back();
    frame.current_key = key;
    if (frame.is_record && !frame.seen_keys.insert(key).second && !duplicate_) duplicate_ = path();
  }

  const RecordRule& is_record_;
  std::vector<Frame> stack_;
  std::optional<std::vector<JsonPathStep>> duplicate_;
};

// "第 {line} 行第 {column} 列" of the byte at `offset`, columns in characters.
std::string position_text(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t i = line_start; i < offset; ++i) {
    // Continuation bytes do not start a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
}

}  // namespace

std::string json_path_text(std::span<const JsonPathStep> path) {
  std::string out;
  for (const JsonPathStep& step : path) {
    if (step.array_element) {
      out += "[" + std::to_string(step.index) + "]";
    } else if (out.empty()) {
      out += step.key;
    } else if (!step.key.empty() && step.key.find_first_of(".[]\" ") == std::string::npos &&
               is_valid_utf8(step.key)) {
      out += "." + step.key;
    } else {
      out += "[" + Json(step.key).dump(-1, ' ', false, Json::error_handler_t::replace) + "]";
    }
  }
  return out;
}

Result<Json> parse_strict_json(std::string_view text, const RecordRule& is_record) {
  if (text.starts_with(kByteOrderMark)) return fail(position_text(text, 0) + "：文件以字节顺序标记（BOM）开头");
  DuplicateWatch watch(is_record);
  Json::parser_callback_t callback = [&watch](int, Json::parse_event_t event, Json& parsed) {
    return watch.on_event(event, parsed);
  };
  Json value;
  try {
    value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true,
                        /*ignore_comments=*/false);
  } catch (const Json::parse_error& e) {
    // `byte` counts from 1 and names the character the parser stopped at.
    const std::size_t offset = e.byte == 0 ? 0 : e.byte - 1;
    return fail(position_text(text, offset) + "：JSON 语法错误");
  } catch (const Json::exception&) {
    return fail("JSON 语法错误");
  }
  if (const auto& duplicate = watch.duplicate()) {
    return fail("成员 " + json_path_text(*duplicate) + " 重复出现");
  }
  return value;
}

}  // namespace qlws
