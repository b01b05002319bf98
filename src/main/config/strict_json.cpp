// Strict parsing with duplicate detection. nlohmann's DOM parser silently lets
// a repeated member overwrite the first, so its callback is used to watch the
// member names of every object while the document is built.
#include "main/config/strict_json.hpp"

#include <unordered_set>
#include <vector>

namespace qlws {

namespace {

struct Frame {
  bool is_object = false;
  bool is_record = false;
  std::string current_key;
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
        break;
    }
    return true;  // keep every value; the verdict comes from found_duplicate()
  }

  bool found_duplicate() const { return duplicate_; }

 private:
  void open(bool is_object) {
    Frame frame;
    frame.is_object = is_object;
    if (is_object) {
      std::vector<JsonPathStep> path;
      path.reserve(stack_.size());
      for (const Frame& f : stack_) path.push_back({f.current_key, !f.is_object});
      frame.is_record = is_record_(path);
    }
    stack_.push_back(std::move(frame));
  }

  void on_key(const std::string& key) {
    if (stack_.empty()) return;
    Frame& frame = stack_.back();
    frame.current_key = key;
    if (frame.is_record && !frame.seen_keys.insert(key).second) duplicate_ = true;
  }

  const RecordRule& is_record_;
  std::vector<Frame> stack_;
  bool duplicate_ = false;
};

}  // namespace

std::optional<Json> parse_strict_json(std::string_view text, const RecordRule& is_record) {
  DuplicateWatch watch(is_record);
  Json::parser_callback_t callback = [&watch](int, Json::parse_event_t event, Json& parsed) {
    return watch.on_event(event, parsed);
  };
  Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false,
                           /*ignore_comments=*/false);
  if (value.is_discarded() || watch.found_duplicate()) return std::nullopt;
  return value;
}

}  // namespace qlws
