// The bridge to the platform SDK on the desktop stand-in: answers of the method table, messages
// that reach the scripts on a later frame, and the OAuth login flows against local endpoints.

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/game_manager.h"
#include "engine/scene/scene_manager.h"
#include "engine/web/http_client.h"
#include "platform/native_bridge.h"
#include "shell/luahost/lua_fixture.h"
#include "shell/shell_fixture.h"

namespace {

using nlohmann::json;
using ZvFramework::NativeBridge;
using ZvFramework::SdkStandIn;

// The local endpoints compare the received credentials with these constants, and the log checks
// search for the same strings.
constexpr const char* WECHAT_SECRET = "0123456789abcdef0123456789abcdef";
constexpr const char* QQ_KEY = "fedcba9876543210fedcba9876543210";

// The method table is written to disk and answers the bridge's calls, while Lua functions under
// BridgeSDK record what comes back. Tests therefore compare a table entry with the resulting
// "Name|text" lines.
class NativeBridgeTest : public zvtest::LuaShellTest {
 protected:
  void SetUp() override {
    LuaShellTest::SetUp();
    NativeBridge::ResetForTests();
    // The OAuth tests add the bridge to host first and load "main" afterwards, so host has to
    // outlive the scene change.
    host->DontDestroyOnLoad();
    // Every message records what reached Lua, in order.
    ASSERT_TRUE(Run(R"(
      received = {}
      BridgeSDK = {}
      for _, name in ipairs({"LoginCallback", "PayCallback", "ShareCallback", "CommonCallback",
                             "SelectImageCallBack", "IDFACallback", "MIIT_Callback"}) do
        BridgeSDK[name] = function(text) received[#received + 1] = name .. "|" .. text end
      end
    )"));
  }

  // The file is written before the component exists, so the bridge finds this test's table however
  // early it reads it. A second call overwrites the first table.
  NativeBridge* MakeBridge(const json& table) {
    zvtest::WriteFile(package() / SdkStandIn::FileName, table.dump());
    return host->AddComponent<NativeBridge>();
  }

  // Lua joins the records with newlines and the loop splits them again: "A|x\nB|y" gives "A|x" and
  // "B|y". A message that itself contained a newline would come back as two entries.
  std::vector<std::string> Received() {
    std::vector<std::string> list;
    Run("received_text = table.concat(received, '\\n')");
    const std::string all = Global<std::string>("received_text").value_or("");
    std::size_t start = 0;
    while (start < all.size()) {
      auto end = all.find('\n', start);
      // The last record has no newline after it, so it ends at the end of the text; start then
      // passes the size and the loop stops.
      if (end == std::string::npos) end = all.size();
      list.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return list;
  }

  // Steps frames until `done` holds, for at most ten wall-clock seconds.
  template <class F>
  bool PumpUntil(F done) {
    // The limit is wall-clock time, not a number of frames, because HTTP answers arrive in real
    // time. The condition is tested before a frame is stepped, so one that already holds costs no
    // frame.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      StepFrames(1);
    }
    return true;
  }

  // GetAccessToken sends no request unless the active scene is "main", so the login tests call
  // this first. A failed ASSERT leaves just this helper, and the calling test goes on.
  void EnterMainScene() {
    zvtest::WriteFile(package() / "templates" / "main.json", R"({"name": "main"})");
    ASSERT_TRUE(engine::SceneManager::LoadScene("main"));
    StepFrames(1);
    ASSERT_EQ(engine::SceneManager::ActiveSceneName(), "main");
  }
};

TEST_F(NativeBridgeTest, CallsAnswerFromTheTableAndAMissingMethodAnswersEmpty) {
  zvtest::LogCapture log;
  // A key is a method name and a plain value is its answer. An object with "error" makes the call
  // fail instead: a std::runtime_error in C++, a false pcall in Lua.
  NativeBridge* bridge = MakeBridge({{"GetSDKVersion", "1.0.7"},
                                     {"GetLocale", "vi-VN"},
                                     {"GetNetworkType", 3},
                                     {"GetAndroidId", "android-42"},
                                     {"QureyPurchaseJson", "[]"},
                                     {"Share", {{"error", "share is not available"}}}});
  ASSERT_EQ(NativeBridge::Instance(), bridge);
  EXPECT_EQ(bridge->NativeCallArgs1("GetSDKVersion", ""), "1.0.7");
  EXPECT_EQ(bridge->NativeCallNoArgs("GetLocale"), "vi-VN");
  EXPECT_EQ(bridge->NativeCall_Int_Method("GetNetworkType"), 3);
  // "vi-VN" is no number, so the integer call answers 0 and does not throw.
  EXPECT_EQ(bridge->NativeCall_Int_Method("GetLocale"), 0);
  // The device id comes from the table's GetAndroidId entry.
  EXPECT_EQ(bridge->GetDeviceId(), "android-42");

  // Unlike an "error" entry, a missing method does not throw; the caller gets an empty string and
  // the log names the method.
  EXPECT_EQ(bridge->NativeCallArgs1("GetNoSuchThing", "x"), "");
  EXPECT_TRUE(log.Contains("platform SDK has no method GetNoSuchThing"));
  EXPECT_TRUE(log.Contains("native call (string):string GetSDKVersion"));
  EXPECT_THROW(bridge->Share("Share", "{}"), std::runtime_error);

  // The same table seen from the scripts; a failing SDK call is a Lua error.
  ASSERT_TRUE(Run(R"(
    local b = NativeBridge.Instance
    locale = b:NativeCallNoArgs("GetLocale")
    version = NativeBridge.VersionString2Int(b:NativeCallArgs1("GetSDKVersion", ""))
    shareOk = pcall(function() b:Share("Share", "{}") end)
    b:CopyTextToClipboard("copied text")
    clip = b:GetTextFromClipboard()
    b:GoogleQureyPurchaseJson()
  )"));
  EXPECT_EQ(Global<std::string>("locale"), "vi-VN");
  // "1.0.7" becomes 1 * 10000 + 0 * 100 + 7 = 10007.
  EXPECT_EQ(Global<int>("version"), 10007);
  EXPECT_EQ(Global<bool>("shareOk"), false);
  EXPECT_EQ(Global<std::string>("clip"), "copied text");
  StepFrames(2);
  EXPECT_TRUE(Received().empty()) << "an empty purchase list calls no Lua function";
}

TEST_F(NativeBridgeTest, ScriptsDeliverTheSdksMessagesThemselves) {
  MakeBridge(json::object());
  ASSERT_TRUE(Run(R"(
    local b = NativeBridge.Instance
    b:OnLoginCallback('login')
    b:OnPayCallBack('pay')
    b:OnGooglePayCallBack('gpay')
    b:OnShareCallBack('0')
    b:OnShareCallBack('1')
    b:OnCommonCallback('common')
    b:OnSelectImageCallBack('image')
    b:OnGetIDFACallback('idfa')
    b:GAME_MIIT_CALL_BACK('miit')
    login = b.loginJson
  )"));
  const std::vector<std::string> expected = {"LoginCallback|login",
                                             "PayCallback|pay",
                                             "PayCallback|gpay",
                                             R"(ShareCallback|{"success":true,"platform":"weixin"})",
                                             R"(ShareCallback|{"success":false,"platform":"weixin"})",
                                             "CommonCallback|common",
                                             "SelectImageCallBack|image",
                                             "IDFACallback|idfa",
                                             "MIIT_Callback|miit"};
  EXPECT_EQ(Received(), expected);
  EXPECT_EQ(Global<std::string>("login"), "{}");
}

TEST_F(NativeBridgeTest, AnalyticsFlagFollowsTheDependencyCheck) {
  zvtest::LogCapture log;
  MakeBridge({{"_settings", {{"AnalyticsStatus", "Missing"}}}});
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("analytics SDK dependencies not available: Missing"); }));
  EXPECT_FALSE(NativeBridge::IsAnalyticsOK());
  // The other status needs another table and so another bridge. The first is destroyed at once, so
  // the two do not sit on host together.
  engine::Object::DestroyImmediate(host->GetComponent<NativeBridge>());
  MakeBridge({{"_settings", {{"AnalyticsStatus", "Available"}}}});
  ASSERT_TRUE(PumpUntil([] { return NativeBridge::IsAnalyticsOK(); }));
  // Lua reads the flag as a property, without a call; adding parentheses would try to call a
  // boolean.
  ASSERT_TRUE(Run("ok = NativeBridge.IsAnalyticsOK"));
  EXPECT_EQ(Global<bool>("ok"), true);
}

TEST_F(NativeBridgeTest, VersionNumbers) {
  // Parts weigh 10000, 100 and 1, and missing ones count as 0: "2.5" gives 20000 + 500. A part
  // that is no number also counts as 0, so "x.2" gives 200, but a fourth part makes the whole
  // result 0.
  const std::pair<const char*, int> cases[] = {{"1.0.3", 10003}, {"2.5", 20500}, {"1.0.3.4", 0},  {"x.2", 200},
                                               {"7", 70000},     {"", 0},        {"1.0.6", 10006}};
  for (const auto& [text, number] : cases) EXPECT_EQ(NativeBridge::VersionString2Int(text), number) << text;
}

TEST_F(NativeBridgeTest, MessagesReachLuaOnALaterFrame) {
  // "callback" queues one message and "callbacks" a list. "frames" sets the delay, which is one
  // frame when left out. A text given as an object reaches Lua as JSON, here {"uid":7}.
  NativeBridge* bridge = MakeBridge({
      {"Login", {{"callback", "OnLoginCallback"}, {"text", {{"uid", 7}}}}},
      {"PayOrder",
       {{"callbacks", json::array({{{"callback", "OnPayCallBack"}, {"text", "paid"}, {"frames", 3}},
                                   {{"callback", "OnShareCallBack"}, {"text", "0"}},
                                   {{"callback", "OnShareCallBack"}, {"text", "-2"}}})}}},
      {"QureyPurchaseJson", R"([{"order":"a"},{"order":"b"}])"},
      {"Oops", {{"callback", "OnNothing"}, {"text", "x"}}},
  });
  ASSERT_TRUE(Run(R"(NativeBridge.Instance:Login("Login"))"));
  EXPECT_TRUE(Received().empty()) << "messages wait for a later frame";
  StepFrames(1);
  EXPECT_EQ(Received(), (std::vector<std::string>{R"(LoginCallback|{"uid":7})"}));

  Run("received = {}");
  bridge->Pay("PayOrder", "order-1");
  StepFrames(1);
  // Delivery follows the delays, not the table order: both share messages arrive on the first
  // frame although the payment is listed before them. The bridge turns the text "0" into success
  // true and "-2" into false.
  EXPECT_EQ(Received(), (std::vector<std::string>{R"(ShareCallback|{"success":true,"platform":"weixin"})",
                                                  R"(ShareCallback|{"success":false,"platform":"weixin"})"}));
  // One frame has passed since Pay, so two more reach the payment's delay of 3.
  StepFrames(2);
  EXPECT_EQ(Received().back(), "PayCallback|paid");

  Run("received = {}");
  bridge->GoogleQureyPurchaseJson();
  // No frame is stepped here: purchases are handed over within the call, one PayCallback for each
  // array element.
  EXPECT_EQ(Received(), (std::vector<std::string>{R"(PayCallback|{"order":"a"})", R"(PayCallback|{"order":"b"})"}));

  zvtest::LogCapture log;
  bridge->NativeCall("Oops");
  // An unknown callback name is noticed at delivery, so the log line needs this frame.
  StepFrames(1);
  EXPECT_TRUE(log.Contains("NativeBridge has no message method OnNothing"));
}

TEST_F(NativeBridgeTest, GameManagerStartsOneBridgeKeptAcrossScenes) {
  EXPECT_EQ(NativeBridge::Instance(), nullptr);
  host->AddComponent<ZvFramework::GameManager>();
  NativeBridge* bridge = NativeBridge::Instance();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->sceneObject()->GetName(), "NativeBridge");
  EnterMainScene();
  EXPECT_EQ(NativeBridge::Instance(), bridge) << "the bridge survives a scene change";
  // The pointer comparison above does not touch the object; reading its name through Lua does.
  ASSERT_TRUE(Run("bridgeName = NativeBridge.Instance.name"));
  EXPECT_EQ(Global<std::string>("bridgeName"), "NativeBridge");
}

// Local OAuth endpoints: the token and identity paths of both providers, with a switch for a
// failing token step.
class OAuthServer {
 public:
  // httplib runs the handlers on its own threads while the test changes tokenStatus and reads the
  // counters, hence the atomic and the lock. Each handler counts the request first, so refused
  // ones are counted too.
  OAuthServer() {
    m_server.Get("/sns/oauth2/access_token", [this](const httplib::Request& request, httplib::Response& response) {
      Hit("wechat-token", request);
      if (tokenStatus != 200) {
        response.status = tokenStatus;
        response.set_content("down", "text/plain");
        return;
      }
      // httplib passes decoded values. An unescaped "+" in the query would arrive as a space, so
      // this match also proves that the bridge escapes the code.
      if (request.get_param_value("appid") != "wx-app" || request.get_param_value("secret") != WECHAT_SECRET ||
          request.get_param_value("code") != "AUTH+CODE/1" ||
          request.get_param_value("grant_type") != "authorization_code") {
        // The refusal still has HTTP status 200, so the bridge has to find the error in the body.
        response.set_content(R"({"errcode":40029,"errmsg":"invalid code"})", "application/json");
        return;
      }
      response.set_content(R"({"access_token":"WX-TOKEN-9","openid":"wx-open","expires_in":7200})", "application/json");
    });
    m_server.Get("/sns/userinfo", [this](const httplib::Request& request, httplib::Response& response) {
      Hit("wechat-info", request);
      // Both values come from the token answer, so a match shows that the bridge carried them over
      // from the first step.
      if (request.get_param_value("access_token") != "WX-TOKEN-9" || request.get_param_value("openid") != "wx-open") {
        response.set_content(R"({"errcode":40001})", "application/json");
        return;
      }
      response.set_content(R"({"openid":"wx-open","unionid":"wx-union","nickname":"n"})", "application/json");
    });
    m_server.Get("/oauth2.0/token", [this](const httplib::Request& request, httplib::Response& response) {
      Hit("qq-token", request);
      if (request.get_param_value("client_id") != "qq-app" || request.get_param_value("client_secret") != QQ_KEY ||
          request.get_param_value("code") != "QQCODE" ||
          request.get_param_value("redirect_uri") != "https://register.example/thirdparty/qq/callback.do") {
        response.set_content(R"(callback( {"error":100019} );)", "text/plain");
        return;
      }
      // This provider answers with a query string, not JSON, and wraps its identity answer in
      // "callback( ... );". The bridge has to unpack both forms.
      response.set_content("access_token=QQ-TOKEN-5&expires_in=7776000&refresh_token=R", "text/plain");
    });
    m_server.Get("/oauth2.0/me", [this](const httplib::Request& request, httplib::Response& response) {
      Hit("qq-me", request);
      if (request.get_param_value("access_token") != "QQ-TOKEN-5") return;
      response.set_content(R"(callback( {"client_id":"qq-app","openid":"qq-open","unionid":"qq-union"} );)",
                           "text/plain");
    });
    // An idle kept-alive connection holds a server thread for at most about a second.
    m_server.set_keep_alive_timeout(1);
    // Binding before the thread starts makes the port known by the time Url() is used, and a free
    // port avoids clashes between test runs.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // A stop before the listener runs would leave it listening for good.
    while (!m_server.is_running()) std::this_thread::yield();
  }
  ~OAuthServer() {
    // The listener returns after stop, so joining first would wait forever, and destroying a
    // thread that is still joinable ends the program.
    m_server.stop();
    m_thread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // The argument is a counter name such as "wechat-token", not a URL path. A name without hits is
  // inserted with 0, which is why the method is not const.
  int Hits(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hits[path];
  }

  std::atomic<int> tokenStatus{200};

 private:
  void Hit(const std::string& name, const httplib::Request&) {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_hits[name];
  }
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_lock;
  std::map<std::string, int> m_hits;
};

class NativeBridgeOAuthTest : public NativeBridgeTest {
 protected:
  // One server stands for both providers because their paths differ. The redirect host is not
  // contacted by the test; the token handler just compares the redirect_uri built from it.
  NativeBridge* MakeOAuthBridge() {
    return MakeBridge({{"_settings",
                        {{"WechatAPPID", "wx-app"},
                         {"WechatAPPSecret", WECHAT_SECRET},
                         {"QQAPPID", "qq-app"},
                         {"QQAPPKey", QQ_KEY},
                         {"WechatApiHost", server.Url()},
                         {"QQApiHost", server.Url()},
                         {"QQRedirectHost", "https://register.example"}}},
                       {"LoginWechat", {{"callback", "WechatLoginCallback"}, {"text", "AUTH+CODE/1"}}}});
  }
  void ExpectNoCredentialInLog(const zvtest::LogCapture& log) {
    // The code is searched for raw and percent-escaped, since a logged URL would hold the escaped
    // form. Leaving off "/1" makes the match independent of how the slash is written.
    for (const char* secret : {WECHAT_SECRET, QQ_KEY, "AUTH+CODE", "AUTH%2BCODE", "QQCODE", "WX-TOKEN-9", "QQ-TOKEN-5"})
      EXPECT_FALSE(log.Contains(secret)) << secret;
  }
  // As a fixture member the server listens before SetUp and stops after TearDown, so it is there
  // for the whole life of the bridge.
  OAuthServer server;
};

TEST_F(NativeBridgeOAuthTest, WechatLoginDeliversTheLoginRecordToLua) {
  zvtest::LogCapture log;
  MakeOAuthBridge();
  EnterMainScene();
  // The table answers LoginWechat by sending the code to WechatLoginCallback. The token request,
  // the identity request and the LoginCallback record follow from that, which takes many frames.
  ASSERT_TRUE(Run(R"(NativeBridge.Instance:WeChatLogin("state-1"))"));
  ASSERT_TRUE(PumpUntil([&] { return !Received().empty(); }));
  const std::string line = Received().front();
  // Searching backwards from position 0 can match just at the start, so this is a prefix test. The
  // JSON behind it is compared parsed, so key order does not matter.
  ASSERT_EQ(line.rfind("LoginCallback|", 0), 0u) << line;
  const json record = json::parse(line.substr(std::string("LoginCallback|").size()));
  EXPECT_EQ(
      record,
      json({{"access_token", "WX-TOKEN-9"}, {"platform", "weixin"}, {"unionid", "wx-union"}, {"openid", "wx-open"}}));
  EXPECT_TRUE(log.Contains("微信登录,用户已授权:"));
  EXPECT_TRUE(log.Contains("IEGetToken url:"));
  EXPECT_TRUE(log.Contains("IEGetUnionId url:"));
  ExpectNoCredentialInLog(log);
}

TEST_F(NativeBridgeOAuthTest, QQLoginReadsTheQueryTokenAndTheWrappedIdentity) {
  zvtest::LogCapture log;
  NativeBridge* bridge = MakeOAuthBridge();
  EnterMainScene();
  // This test enters at the token step, so it has to choose the provider itself; currType decides
  // which endpoints and answer formats are used.
  bridge->currType = ZvFramework::WebLoginType::QQ;
  bridge->GetAccessToken("QQCODE");
  ASSERT_TRUE(PumpUntil([&] { return !Received().empty(); }));
  const json record = json::parse(Received().front().substr(std::string("LoginCallback|").size()));
  EXPECT_EQ(record,
            json({{"access_token", "QQ-TOKEN-5"}, {"platform", "qq"}, {"unionid", "qq-union"}, {"openid", "qq-open"}}));
  ExpectNoCredentialInLog(log);
}

TEST_F(NativeBridgeOAuthTest, AFailingTokenStepEndsWithoutACallbackOrASecretInTheLog) {
  struct Case {
    const char* name;
    int status;
    ZvFramework::WebLoginType type;
    const char* code;
  };
  // The refused cases swap the two codes: each handler accepts its own provider's code alone and
  // answers the other with an error body under status 200. The first case fails by its HTTP
  // status.
  const Case cases[] = {
      {"wechat endpoint down", 500, ZvFramework::WebLoginType::Wechat, "AUTH+CODE/1"},
      {"wechat code refused", 200, ZvFramework::WebLoginType::Wechat, "QQCODE"},
      {"qq code refused", 200, ZvFramework::WebLoginType::QQ, "AUTH+CODE/1"},
  };
  zvtest::LogCapture log;
  NativeBridge* bridge = MakeOAuthBridge();
  EnterMainScene();
  int tokenHits = 0;
  for (const auto& c : cases) {
    server.tokenStatus = c.status;
    bridge->currType = c.type;
    bridge->GetAccessToken(c.code);
    // The server's counters run on over the cases, so the expected total grows by one per case; a
    // retry would exceed it.
    ++tokenHits;
    // PumpUntil tests before it steps, so this wait relies on the request being counted as active
    // when GetAccessToken returns.
    ASSERT_TRUE(PumpUntil([] { return engine::HttpClient::ActiveCount() == 0; })) << c.name;
    // Two more frames let a follow-up request or a late callback show itself before the checks.
    StepFrames(2);
    EXPECT_EQ(server.Hits("wechat-token") + server.Hits("qq-token"), tokenHits) << c.name;
    EXPECT_EQ(server.Hits("wechat-info") + server.Hits("qq-me"), 0) << c.name;
    EXPECT_TRUE(Received().empty()) << c.name;
  }
  EXPECT_TRUE(log.Contains("IEGetToken failed: Finished 500"));
  // The masked parameter proves that the URL was logged at all; without this check an empty log
  // would pass the credential test as well.
  EXPECT_TRUE(log.Contains("secret=***"));
  ExpectNoCredentialInLog(log);
}

TEST_F(NativeBridgeOAuthTest, RefusalOrAnotherSceneMakesNoRequest) {
  zvtest::LogCapture log;
  NativeBridge* bridge = MakeOAuthBridge();
  // The callback gets either a code or this refusal text. The provider is set even on a refusal,
  // but no request follows.
  bridge->WechatLoginCallback("用户拒绝授权");
  EXPECT_TRUE(log.Contains("微信登录,用户拒绝授权"));
  EXPECT_EQ(bridge->currType, ZvFramework::WebLoginType::Wechat);
  bridge->GetAccessToken("AUTH+CODE/1");  // the active scene is not "main"
  EXPECT_EQ(engine::HttpClient::ActiveCount(), 0);
  StepFrames(3);
  EXPECT_EQ(server.Hits("wechat-token"), 0);
  EXPECT_FALSE(log.Contains("IEGetToken url:"));
}

// Masking is a static function of the text, so this test needs no engine, table or server.
// Parameter names stay readable, and a URL without a query comes back unchanged.
TEST(NativeBridgeUrls, MaskingKeepsTheNamesAndHidesEveryValue) {
  EXPECT_EQ(NativeBridge::MaskedUrl("https://h/sns/oauth2/access_token?appid=a&secret=s&code=c"),
            "https://h/sns/oauth2/access_token?appid=***&secret=***&code=***");
  EXPECT_EQ(NativeBridge::MaskedUrl("https://h/path"), "https://h/path");
}

}  // namespace
