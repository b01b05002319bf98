/*
 * Answers the cloud list protocol from memory behind one HTTP path. The server's thread brings
 * each request to State::respond(), which records it, applies the set fault and lets dispatch()
 * check method, body and token before one of the action methods runs. Tests read and change the
 * same State from their own threads, so one mutex covers it: the public methods that touch it take
 * the lock, and State's own methods expect it to be held. To hold an answer, a test calls
 * hold_next(), triggers the request, calls wait_until_held(), acts, then calls release().
 */
#include "support/fake_cloud_service.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

namespace qlws::test {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kEntryPath = "/api/api.php";
// Bytes, not characters: content of exactly 10240 bytes is accepted, 10241 is refused.
constexpr std::size_t kContentLimit = 10240;
constexpr std::size_t kListLimit = 20;

// Splits "?action=list_mine&limit=5" into action and limit. Nothing is percent-decoded, a pair
// without '=' is dropped, and the last of two equal keys wins.
std::map<std::string, std::string, std::less<>> query_of(std::string_view target) {
  std::map<std::string, std::string, std::less<>> out;
  const auto q = target.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos) out[std::string(pair.substr(0, eq))] = pair.substr(eq + 1);
    // Without the npos case, amp + 1 would wrap to 0 and the loop would read the same last pair
    // forever.
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
  }
  return out;
}

// The whole text must be a number that fits: "20x", "-1", an empty text and an overflowing one all
// give the fallback.
std::uint64_t number_or(std::string_view text, std::uint64_t fallback) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() ? value : fallback;
}

std::uint64_t now_seconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

Json refusal(std::string_view message) { return Json{{"success", false}, {"message", message}}; }
Json success(Json data) { return Json{{"success", true}, {"data", std::move(data)}}; }

// Accepts non-negative JSON integers alone; -1, 1.5 and "1001" in quotes count as no id.
std::optional<std::uint64_t> id_in(const Json& body) {
  const auto it = body.find("id");
  if (it == body.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

std::optional<std::string> text_in(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

struct FakeCloudService::State {
  mutable std::mutex mutex;  // guards everything below
  std::string cloud_base;
  std::mt19937_64 random{std::random_device{}()};
  std::set<std::string> tokens;
  std::vector<FakeCloudList> lists;
  // Goes up with every list and never back, so the id of a deleted list is not given out again.
  std::uint64_t next_id = 1001;
  std::vector<FakeCloudAction> received;
  bool reject_tokens = false;
  bool token_only_login = false;
  bool refuse_uploads = false;
  std::chrono::milliseconds delay{0};
  FakeCloudFault fault = FakeCloudFault::none;
  // One entry holds one answer, so the same name may stand here several times.
  std::vector<std::string> to_hold;                        // actions whose next answer is held
  // Each held answer shares the gate that was current when it was held; release() opens that one
  // and puts a new closed one here.
  std::shared_ptr<std::atomic<bool>> gate = make_gate();  // open: held answers go
  std::size_t held = 0;                                    // answers held since the last release

  static std::shared_ptr<std::atomic<bool>> make_gate() { return std::make_shared<std::atomic<bool>>(false); }

  std::string random_hex(int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < digits; ++i) out += kHex[random() % 16];
    return out;
  }

  // The pointer leads into the vector, so it is good only until a list is added or erased, and
  // only under the lock.
  FakeCloudList* find(std::uint64_t id) {
    const auto it = std::ranges::find(lists, id, &FakeCloudList::id);
    return it == lists.end() ? nullptr : &*it;
  }

  Json upsert_data(const FakeCloudList& list) const {
    return Json{{"id", list.id},
                {"access_suffix", list.access_suffix},
                {"cloud_url", cloud_base + "/" + list.access_suffix + ".txt"}};
  }

  // A missing field is an empty optional, which differs from the expected text and so is refused
  // like a wrong one. Each login adds a token and leaves earlier ones valid.
  Json login(const Json& body) {
    if (text_in(body, "username") != kUsername || text_in(body, "password") != kPassword) {
      return refusal(kWrongPassword);
    }
    const std::string token = random_hex(40);
    tokens.insert(token);
    if (token_only_login) return success(Json{{"token", token}});
    // expire_at lies 604800 seconds ahead and is only reported; dispatch() goes by the token set
    // alone.
    return success(Json{{"token", token},
                        {"username", kUsername},
                        {"cloud_base", cloud_base},
                        {"expire_at", now_seconds() + 7 * 24 * 3600}});
  }

  // The order of the checks decides the message when several apply: missing fields, then size,
  // then quota. With 19 lists one more is accepted, with 20 it is refused.
  Json create(const Json& body) {
    const auto name = text_in(body, "name");
    const auto content = text_in(body, "content");
    if (!name || !content) return refusal("参数错误");
    if (content->size() > kContentLimit) return refusal(kTooLarge);
    if (lists.size() >= kListLimit) return refusal(kQuotaFull);
    lists.push_back({next_id++, *name, *content, random_hex(12), now_seconds()});
    return success(upsert_data(lists.back()));
  }

  // Id and access_suffix stay as they are, so the list's cloud_url survives an update. The quota
  // plays no part here, as no list is added.
  Json update(const Json& body) {
    const auto id = id_in(body);
    const auto name = text_in(body, "name");
    const auto content = text_in(body, "content");
    if (!id || !name || !content) return refusal("参数错误");
    if (content->size() > kContentLimit) return refusal(kTooLarge);
    FakeCloudList* list = find(*id);
    if (!list) return refusal("列表不存在");
    list->name = *name;
    list->content = *content;
    list->updated_at = now_seconds();
    return success(upsert_data(*list));
  }

  Json remove(const Json& body) {
    const auto id = id_in(body);
    if (!id || !find(*id)) return refusal("列表不存在");
    std::erase_if(lists, [&](const FakeCloudList& l) { return l.id == *id; });
    // There is no data member even on success, so the no_data fault leaves this answer unchanged.
    return Json{{"success", true}};
  }

  // The limit cuts the items but not the total: 20 lists with a limit of 5 give 5 items and a
  // total of 20.
  Json mine(std::size_t limit) const {
    Json items = Json::array();
    for (const FakeCloudList& l : lists) {
      if (items.size() == limit) break;
      items.push_back(Json{{"id", l.id},
                           {"name", l.name},
                           {"access_suffix", l.access_suffix},
                           {"file_size", l.content.size()},
                           {"visit_count", 0},
                           {"updated_at", l.updated_at},
                           {"expire_at", 0}});
    }
    // Comes on top of the limit, and only beside at least one valid item, so a test can check that
    // the good ones are still used.
    if (fault == FakeCloudFault::bad_mine_item && !items.empty()) {
      items.push_back(Json{{"id", -1}, {"name", "坏的"}, {"access_suffix", "x"}});
    }
    Json answer = success(std::move(items));
    answer["total"] = lists.size();
    return answer;
  }

  Json get(std::uint64_t id) {
    const FakeCloudList* list = find(id);
    if (!list) return refusal("列表不存在");
    return success(Json{{"id", list->id}, {"name", list->name}, {"content", list->content}});
  }

  // The checks run from the outside in: method, body, token, refused uploads, action. An unknown
  // action therefore gets its own message only as a POST with a JSON object and a valid token.
  Json dispatch(const std::string& action, const ReceivedRequest& request) {
    const auto query = query_of(request.target);
    const bool get_action = action == "list_mine" || action == "list_get";
    if (request.method != (get_action ? "GET" : "POST")) return refusal("请求方法错误");
    // The false turns parse exceptions off: broken or empty input becomes a discarded value, which
    // is not an object and is refused below. Even list_logout needs a body such as {}.
    const Json body = get_action ? Json::object() : Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return refusal("请求体不是 JSON 对象");
    // Stands before the token check because a client that logs in has no token yet; it also works
    // while tokens are being rejected.
    if (action == "list_login") return login(body);

    const std::string token = request.header("X-List-Token").value_or("");
    // Rejecting leaves the set alone, so the same tokens are valid again once the switch is off.
    if (reject_tokens || !tokens.contains(token)) return refusal(kTokenRejected);
    if (action == "list_logout") {
      tokens.erase(token);
      return Json{{"success", true}};
    }
    if ((action == "list_create" || action == "list_update") && refuse_uploads) {
      return refusal(FakeCloudService::kUploadRefused);
    }
    if (action == "list_create") return create(body);
    if (action == "list_update") return update(body);
    if (action == "list_delete") return remove(body);
    if (action == "list_mine") {
      const auto limit = query.find("limit");
      return mine(limit == query.end() ? 100 : number_or(limit->second, 100));
    }
    if (action == "list_get") {
      const auto id = query.find("id");
      // An unreadable id becomes 0, which no list has since ids start at 1001, so it is answered
      // as a missing list.
      return id == query.end() ? refusal("参数错误") : get(number_or(id->second, 0));
    }
    return refusal("未知操作");
  }

  // Holds the lock throughout but never waits: delay and hold are handed to the server inside the
  // response, so other requests can be answered meanwhile.
  FakeResponse respond(const ReceivedRequest& request) {
    std::lock_guard lock(mutex);
    const auto query = query_of(request.target);
    const auto action = query.find("action");
    const std::string name = action == query.end() ? "" : action->second;
    // Recorded before any fault or check, so actions() and count() include failed and refused
    // requests.
    received.push_back({name, request.header("X-List-Token").value_or(""), request.body});

    // These three faults answer before dispatch(): no list or token changes, no delay applies, and
    // an entry in to_hold stays for a later request.
    switch (fault) {
      case FakeCloudFault::http_500:
        return FakeResponse{500, refusal("服务器内部错误").dump()};
      case FakeCloudFault::invalid_json:
        return FakeResponse{200, "<html>服务暂时不可用</html>"};
      case FakeCloudFault::null_message:
        return FakeResponse{200, R"({"success":false,"message":null})"};
      default:
        break;
    }
    Json answer = dispatch(name, request);
    // The action has already been carried out; a list_create that loses its data here has still
    // stored the list.
    if (fault == FakeCloudFault::no_data && answer["success"] == true) answer.erase("data");
    FakeResponse response{200, answer.dump(), {{"Content-Type", "application/json; charset=utf-8"}}};
    response.delay = delay;
    if (const auto it = std::ranges::find(to_hold, name); it != to_hold.end()) {
      to_hold.erase(it);
      ++held;
      // Captures its own copy of the pointer, because release() replaces the member. The server
      // asks this without the State lock, hence the atomic.
      response.hold_while = [gate = gate] { return !gate->load(); };
    }
    return response;
  }
};

FakeCloudService::FakeCloudService() : state_(std::make_unique<State>()) {
  state_->cloud_base = cloud_base();
  // The raw pointer holds because server_ is declared after state_ and so destroyed first, which
  // joins the thread that runs this handler.
  server_.handle(std::string(kEntryPath),
                 [state = state_.get()](const ReceivedRequest& r) { return state->respond(r); });
}

FakeCloudService::~FakeCloudService() = default;

std::string FakeCloudService::api_base() const { return server_.url(kEntryPath); }
// Only ever written into addresses, never fetched: https, as the program
// takes no other files address.
std::string FakeCloudService::cloud_base() const {
  return "https://127.0.0.1:" + std::to_string(server_.port()) + "/files";
}

// Takes no lock itself: issue_token() does, and the mutex is not recursive.
CloudSettings FakeCloudService::logged_in_settings() {
  return CloudSettings{api_base(), cloud_base(), issue_token()};
}

std::string FakeCloudService::issue_token() {
  std::lock_guard lock(state_->mutex);
  const std::string token = state_->random_hex(40);
  state_->tokens.insert(token);
  return token;
}

// Skips the size and quota checks of create(), so a test can set up states that the protocol would
// refuse.
std::uint64_t FakeCloudService::add_list(std::string name, std::string content) {
  std::lock_guard lock(state_->mutex);
  const std::uint64_t id = state_->next_id++;
  state_->lists.push_back({id, std::move(name), std::move(content), state_->random_hex(12), now_seconds()});
  return id;
}

std::vector<FakeCloudList> FakeCloudService::lists() const {
  std::lock_guard lock(state_->mutex);
  return state_->lists;
}

std::vector<FakeCloudAction> FakeCloudService::actions() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::size_t FakeCloudService::count(std::string_view action) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(std::ranges::count(state_->received, action, &FakeCloudAction::action));
}

void FakeCloudService::reject_tokens(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->reject_tokens = on;
}

void FakeCloudService::set_fault(FakeCloudFault fault) {
  std::lock_guard lock(state_->mutex);
  state_->fault = fault;
}

void FakeCloudService::refuse_uploads(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->refuse_uploads = on;
}

void FakeCloudService::delay_answers(std::chrono::milliseconds delay) {
  std::lock_guard lock(state_->mutex);
  state_->delay = delay;
}

// Must come before the request it is meant for; one that was already answered is not caught.
void FakeCloudService::hold_next(std::string_view action) {
  std::lock_guard lock(state_->mutex);
  state_->to_hold.emplace_back(action);
}

// Polls, dropping the lock between looks so that respond() can get in. Asking for held > 0 keeps
// it from succeeding when nothing was ever held.
bool FakeCloudService::wait_until_held(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->to_hold.empty() && state_->held > 0) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Opens the old gate, then installs a closed one. A request still waited for in to_hold is not let
// through by this call; it will be held at the new gate.
void FakeCloudService::release() {
  std::lock_guard lock(state_->mutex);
  state_->gate->store(true);
  state_->gate = State::make_gate();
  state_->held = 0;
}

void FakeCloudService::answer_login_with_token_only(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->token_only_login = on;
}

}  // namespace qlws::test
