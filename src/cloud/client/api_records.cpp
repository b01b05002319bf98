// Strict reading of the service's answers. nlohmann's DOM keeps the last of
// two equal member names without a word, so the envelope's own top-level
// names are watched while it is parsed; the records inside `data` are read from the
// DOM, where a repeated name has already been settled.
#include "cloud/client/api_records.hpp"

#include <set>

namespace qlws {

namespace {

// Tells member() how to treat an absent name. It doesn't loosen the type check: a member that is
// present with the wrong type fails under either value.
enum class Need { required, optional };

// The words describe how the parser stored a number, not how it was meant: 7 is unsigned, -7 is a
// negative integer, and 7.0 is floating-point, as is an integer too large for 64 bits.
std::string type_word(const CloudJson& v) {
  switch (v.type()) {
    case CloudJson::value_t::null: return "null";
    case CloudJson::value_t::boolean: return "a boolean";
    case CloudJson::value_t::number_unsigned: return "an unsigned integer";
    case CloudJson::value_t::number_integer: return "a negative integer";
    case CloudJson::value_t::number_float: return "a floating-point number";
    case CloudJson::value_t::string: return "a string";
    case CloudJson::value_t::array: return "an array";
    case CloudJson::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// For {"id": "7"} this gives: invalid type: a string, expected an unsigned integer at `id`.
std::string invalid_type(const CloudJson& v, std::string_view expected, std::string_view key) {
  return "invalid type: " + type_word(v) + ", expected " + std::string(expected) + " at `" +
         std::string(key) + "`";
}

// The read_value overloads do no conversion, and on a mismatch they return before touching `out`.
Status read_value(const CloudJson& v, std::string_view key, std::string& out) {
  if (!v.is_string()) return fail(invalid_type(v, "a string", key));
  out = v.get<std::string>();
  return {};
}

// Only what the parser stored as unsigned: negative numbers, fractions and
// numbers beyond 64 bits are all refused.
Status read_value(const CloudJson& v, std::string_view key, std::uint64_t& out) {
  if (!v.is_number_unsigned()) return fail(invalid_type(v, "an unsigned integer", key));
  out = v.get<std::uint64_t>();
  return {};
}

Status read_value(const CloudJson& v, std::string_view key, bool& out) {
  if (!v.is_boolean()) return fail(invalid_type(v, "a boolean", key));
  out = v.get<bool>();
  return {};
}

// The type of `out` selects the read_value overload, so a record field's C++ type decides which
// JSON type is accepted. An absent optional member leaves `out` at the default its record gave it.
template <class T>
Status member(const CloudJson& object, const char* key, T& out, Need need = Need::optional) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (need == Need::optional) return {};
    return fail(std::string("missing field `") + key + "`");
  }
  // An explicit null counts as present, so it arrives here and is refused even for an optional
  // member.
  return read_value(*it, key, out);
}

// Runs before any member() call, so that a non-object is reported as the wrong type rather than as
// a missing field.
Status expect_object(const CloudJson& v, std::string_view record) {
  if (v.is_object()) return {};
  return fail("invalid type: " + type_word(v) + ", expected struct " + std::string(record));
}

// "[json.exception.parse_error.101] parse error at ..." without the bracket.
std::string parser_message(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with('[')) {
    const auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

// Watches the envelope's own member names in the outermost object while it
// is parsed. A member the program does not know is ignored, also when it
// occurs twice.
class TopLevelNames {
 public:
  // Returning true keeps the parsed element in the DOM; false would drop it. A repeat is therefore
  // only noted here, and parsing goes on to the end of the text.
  bool on_event(CloudJson::parse_event_t event, const CloudJson& parsed) {
    switch (event) {
      case CloudJson::parse_event_t::object_start:
      case CloudJson::parse_event_t::array_start:
        // Counted on entry, so keys of the outermost object are seen at depth 1. In
        // {"data":{"data":1}} the inner key comes at depth 2 and is not taken for a repeat.
        ++depth_;
        break;
      case CloudJson::parse_event_t::object_end:
      case CloudJson::parse_event_t::array_end:
        --depth_;
        break;
      case CloudJson::parse_event_t::key:
        if (depth_ == 1 && duplicate_.empty()) {
          const auto& key = parsed.get_ref<const std::string&>();
          const bool known = key == "success" || key == "message" || key == "data";
          // insert() reports false when the name is already in the set. Only the first repeated
          // name is kept, for the error message.
          if (known && !seen_.insert(key).second) duplicate_ = key;
        }
        break;
      case CloudJson::parse_event_t::value:
        break;
    }
    return true;
  }
  const std::string& duplicate() const { return duplicate_; }

 private:
  int depth_ = 0;
  std::set<std::string> seen_;
  std::string duplicate_;
};

}  // namespace

// The text must hold exactly one value: empty input or trailing characters other than white space
// make the parser throw, which becomes an error result here.
Result<CloudJson> parse_json_value(std::string_view text) {
  try {
    return CloudJson::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return fail(parser_message(e));
  }
}

// Errors have an order: bad syntax comes first, then a root that is not an object, then a repeated
// name, then missing or mistyped members.
Result<ApiEnvelope> parse_envelope(std::string_view text) {
  TopLevelNames names;
  // Captures `names` by reference, so it has to outlive the parse. The parser's own depth argument
  // is ignored in favour of the count in TopLevelNames.
  CloudJson::parser_callback_t watch = [&names](int, CloudJson::parse_event_t event,
                                                CloudJson& parsed) {
    return names.on_event(event, parsed);
  };
  CloudJson value;
  try {
    value = CloudJson::parse(text.begin(), text.end(), watch);
  } catch (const nlohmann::json::exception& e) {
    return fail(parser_message(e));
  }
  if (auto ok = expect_object(value, "ApiEnvelope"); !ok) return fail(ok.error());
  if (!names.duplicate().empty()) return fail("duplicate field `" + names.duplicate() + "`");
  ApiEnvelope envelope;
  if (auto ok = member(value, "success", envelope.success, Need::required); !ok) return fail(ok.error());
  if (auto ok = member(value, "message", envelope.message); !ok) return fail(ok.error());
  // Any JSON type is accepted for `data`; its shape is left to the record readers. An explicit
  // null ends up the same as an absent member.
  if (const auto it = value.find("data"); it != value.end()) envelope.data = std::move(*it);
  return envelope;
}

// `ok` holds the first failure and every later step is skipped, so the error names the earliest
// bad member in this order, and the half-filled record is dropped.
Result<LoginData> read_login_data(const CloudJson& v) {
  LoginData out;
  Status ok = expect_object(v, "LoginData");
  if (ok) ok = member(v, "token", out.token, Need::required);
  if (ok) ok = member(v, "cloud_base", out.cloud_base);
  if (ok) ok = member(v, "username", out.username);
  if (ok) ok = member(v, "expire_at", out.expire_at);
  if (!ok) return fail(ok.error());
  return out;
}

// Required means present and of the right type, no more: an id of 0 or an empty access_suffix
// passes.
Result<UpsertData> read_upsert_data(const CloudJson& v) {
  UpsertData out;
  Status ok = expect_object(v, "UpsertData");
  if (ok) ok = member(v, "id", out.id, Need::required);
  if (ok) ok = member(v, "access_suffix", out.access_suffix, Need::required);
  if (ok) ok = member(v, "cloud_url", out.cloud_url);
  if (!ok) return fail(ok.error());
  return out;
}

// Takes one element, not the whole list: an array passed here fails in expect_object.
Result<MineItem> read_mine_item(const CloudJson& v) {
  MineItem out;
  Status ok = expect_object(v, "MineItem");
  if (ok) ok = member(v, "id", out.id, Need::required);
  if (ok) ok = member(v, "name", out.name, Need::required);
  if (ok) ok = member(v, "access_suffix", out.access_suffix, Need::required);
  if (ok) ok = member(v, "file_size", out.file_size);
  if (ok) ok = member(v, "visit_count", out.visit_count);
  if (ok) ok = member(v, "updated_at", out.updated_at);
  if (ok) ok = member(v, "expire_at", out.expire_at);
  if (!ok) return fail(ok.error());
  return out;
}

}  // namespace qlws
