// A stand-in for the maker's cloud list service, on loopback plain HTTP, for
// tests of the cloud client and the synchronisation workers. It speaks the
// protocol the program relies on: the seven actions at one entry address,
// the token header, envelopes with the documented data records. It holds one
// test account, issues random tokens, refuses content over 10 KB and more
// than 20 lists, and records every action it received. Switches make it
// reject every token, answer HTTP 500 or answer malformed envelopes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/client/cloud_settings.hpp"
#include "support/fake_http_server.hpp"

namespace qlws::test {

struct FakeCloudList {
  std::uint64_t id = 0;
  std::string name;
  std::string content;
  std::string access_suffix;
  std::uint64_t updated_at = 0;
};

// One action as received: its name, the token header (empty when absent) and
// the request body.
struct FakeCloudAction {
  std::string action;
  std::string token;
  std::string body;
};

enum class FakeCloudFault {
  none,
  http_500,        // every answer is HTTP 500 with a JSON body
  invalid_json,    // every answer is 200 with a body that is not JSON
  null_message,    // every answer is {"success":false,"message":null}
  no_data,         // successful answers lose their data member
  bad_mine_item,   // list_mine adds one malformed item among the valid ones
};

class FakeCloudService {
 public:
  static constexpr std::string_view kUsername = "测试账号";
  static constexpr std::string_view kPassword = "正确的密码 1";
  static constexpr std::string_view kTokenRejected = "令牌无效，请先登录";
  static constexpr std::string_view kWrongPassword = "用户名或密码错误";
  static constexpr std::string_view kQuotaFull = "云端列表数量已达上限（20 个）";
  static constexpr std::string_view kTooLarge = "列表内容超过 10KB";
  static constexpr std::string_view kUploadRefused = "云端暂停写入";

  FakeCloudService();
  ~FakeCloudService();
  FakeCloudService(const FakeCloudService&) = delete;
  FakeCloudService& operator=(const FakeCloudService&) = delete;

  std::string api_base() const;    // http://127.0.0.1:{port}/api/api.php
  // https://127.0.0.1:{port}/files, what its login answers give: the base of
  // the public addresses, which nothing fetches in the tests.
  std::string cloud_base() const;
  // Settings pointing at this service, logged in with a fresh token.
  CloudSettings logged_in_settings();

  // A valid token of the test account, as a login would issue it.
  std::string issue_token();
  // A cloud list of the test account that exists before the test starts.
  std::uint64_t add_list(std::string name, std::string content);

  std::vector<FakeCloudList> lists() const;
  std::vector<FakeCloudAction> actions() const;
  std::size_t count(std::string_view action) const;

  void reject_tokens(bool on);
  void set_fault(FakeCloudFault fault);
  // Login answers with the token alone (no username, cloud_base, expire_at).
  void answer_login_with_token_only(bool on);
  // list_create and list_update are refused (success false with kUploadRefused).
  void refuse_uploads(bool on);
  // Every answer waits this long (the server keeps serving others meanwhile).
  void delay_answers(std::chrono::milliseconds delay);

  // A gate for races: the next request of `action` is carried out as usual,
  // but its answer is held back until release(). Meanwhile the service
  // answers everything else, so a test can act while a worker waits.
  void hold_next(std::string_view action);
  // Waits until every request asked for with hold_next() has arrived and is
  // held; false when they did not within `limit`.
  bool wait_until_held(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // Lets every held answer go.
  void release();

  FakeHttpServer& http() { return server_; }

  struct State;

 private:
  std::unique_ptr<State> state_;  // declared first: the server's handler uses it
  FakeHttpServer server_;
};

}  // namespace qlws::test
