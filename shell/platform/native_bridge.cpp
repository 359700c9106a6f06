/*
 * Forwards named calls from the game to the SDK table in m_sdk and passes the SDK's answers on to
 * the Lua module "BridgeSDK". A call goes through CallSdk stamped with the current frame; messages
 * that fall due are taken in OnFrame and dispatched by name in ReceiveMessage. The OAuth part is a
 * chain: WechatLoginCallback gets a code, GetAccessToken picks the endpoint by currType,
 * IEGetToken stores the token and IEGetUnionId completes loginJson and reports it. Settings must
 * be loaded before these steps, because SetSdk derives the credentials and endpoint formats from
 * the table.
 */
#include "platform/native_bridge.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/text/composite_format.h"
#include "engine/web/http_client.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace {

// The tag given to each ZvDebug line here, so that the bridge's lines can be filtered together.
constexpr const char* kNative = "native";

// The comparison is exact and case-sensitive: "prod" counts as non-production and keeps the
// generic call logging on.
bool IsProduction() { return AppConst::Environment == "PROD"; }

// Query values go into the endpoint formats percent-encoded, so a code or token from outside
// cannot add parameters of its own.
std::string Escape(const std::string& value) {
  // Keeps only the characters RFC 3986 calls unreserved and encodes the text byte by byte, so "a
  // b&c" becomes "a%20b%26c" and a multi-byte UTF-8 character becomes several escapes. The loop
  // variable is unsigned because std::isalnum is undefined for negative values, which a plain char
  // may hold for bytes above 127.
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Four bytes are exactly enough: the percent sign, two hex digits and the terminating zero.
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

// Cuts at each character found in `separators` and keeps empty pieces, so "a=&b" split at "=&"
// gives "a", "", "b". The last piece is added after the loop even when empty, which means the
// result holds at least one element, also for empty text. The callers rely on fixed positions, so
// dropping empty pieces would shift them.
std::vector<std::string> SplitAny(const std::string& text, const std::string& separators) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (separators.find(c) != std::string::npos) {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  pieces.push_back(piece);
  return pieces;
}

// The answer of a finished request with a 2xx status, or false.
bool SuccessfulAnswer(const engine::HttpRequest& request, std::string& answer, const char* step) {
  // A request that ended without an answer has no response object, hence the null test here and
  // the status 0 in the log line. On failure `answer` is left untouched, so callers must look at
  // the return value first.
  const engine::HttpResponse* response = request.response();
  if (request.state() != engine::HTTPRequestStates::Finished || response == nullptr || !response->isSuccess()) {
    ZvGame::ZvDebug::Log(kNative, std::string(step) + " failed: " + engine::HTTPRequestStateName(request.state()) +
                                      " " + std::to_string(response != nullptr ? response->statusCode() : 0) + " " +
                                      NativeBridge::MaskedUrl(request.url()));
    return false;
  }
  answer = response->dataAsText();
  return true;
}

}  // namespace

// The instance pointer and the analytics flag are static and outlive a single bridge, so one test
// would otherwise see the values of the one before.
void NativeBridge::ResetForTests() {
  _instance = nullptr;
  _isAnalyticsOK = false;
}

void NativeBridge::OnCreate() {
  // Several bridges may exist; the first one made answers Instance.
  if (_instance == nullptr) _instance = this;
  // The table has to be loaded before the analytics check starts, since the check reads its
  // "AnalyticsStatus" from m_sdk.
  SetSdk(SdkStandIn::LoadFile(engine::Application::packageDataPath() + "/" + SdkStandIn::FileName));
  StartAnalyticsCheck();
}

void NativeBridge::OnDestroy() {
  // A later bridge that goes away must not clear the pointer of the first one. When the first one
  // goes, no remaining bridge takes its place; the next one created does.
  if (_instance == this) _instance = nullptr;
}

void NativeBridge::SetSdk(SdkStandIn sdk) {
  // The settings copied out of the old table would be stale after the move, so they are derived
  // again at once. The analytics check is not repeated; its flag still reflects the table loaded
  // at creation.
  m_sdk = std::move(sdk);
  ApplySettings();
}

// The credentials are fields of this bridge, but the endpoint formats are static: with several
// bridges, the last table applied decides the hosts for all of them. The numbered placeholders
// must keep the order in which GetAccessToken, IEGetToken and IEGetUnionId pass their values.
void NativeBridge::ApplySettings() {
  WechatAPPID = m_sdk.Setting("WechatAPPID");
  WechatAPPSecret = m_sdk.Setting("WechatAPPSecret");
  QQAPPID = m_sdk.Setting("QQAPPID");
  QQAPPKey = m_sdk.Setting("QQAPPKey");
  const std::string wechat = m_sdk.Setting("WechatApiHost", "https://api.weixin.qq.com");
  const std::string qq = m_sdk.Setting("QQApiHost", "https://graph.qq.com");
  UrlWechatGetToken = wechat + "/sns/oauth2/access_token?appid={0}&secret={1}&code={2}&grant_type=authorization_code";
  UrlWechatGetInfo = wechat + "/sns/userinfo?access_token={0}&openid={1}";
  UrlQQGetToken =
      qq + "/oauth2.0/token?grant_type=authorization_code&client_id={0}&client_secret={1}&code={2}&redirect_uri={3}";
  UrlQQGetUnionId = qq + "/oauth2.0/me?access_token={0}&unionid=1";
  UrlQQRedirect = m_sdk.Setting("QQRedirectHost") + "/thirdparty/qq/callback.do";
}

void NativeBridge::StartAnalyticsCheck() {
  // The dependency check of the analytics SDK finishes on a worker thread and only sets the flag.
  const std::string status = m_sdk.Setting("AnalyticsStatus", "Unavailable");
  // The status is captured by value, so the worker never touches m_sdk, which the main thread may
  // replace meanwhile. Assigning or destroying the jthread joins it, so the check cannot outlive
  // the bridge. An exception leaving the thread function would end the process, hence the catch
  // inside.
  m_analyticsCheck = std::jthread([status] {
    try {
      if (status == "Available") {
        _isAnalyticsOK = true;
        ZvGame::ZvDebug::Log(kNative, "analytics SDK ready");
      } else {
        engine::Log::Error("analytics SDK dependencies not available: " + status);
      }
    } catch (const std::exception& e) {
      engine::Log::Exception(std::string("analytics SDK start failed: ") + e.what());
    }
  });
}

// The return value of ReceiveMessage is not needed here: an unknown method name is already logged
// there and the remaining messages still get their turn.
void NativeBridge::OnFrame() {
  // Messages are handed out one frame after the call at the earliest, as the SDK's come back.
  for (const auto& message : m_sdk.TakeDue(engine::Time::frameCount())) {
    ReceiveMessage(message.method, message.text);
  }
}

// The frame number passed along is what TakeDue later compares against in OnFrame, so both sides
// must use the same frame counter.
std::string NativeBridge::CallSdk(const std::string& method, const std::vector<std::string>& args) {
  return m_sdk.Call(method, args, engine::Time::frameCount());
}

void NativeBridge::NativeCall(const std::string& method) {
  if (!IsProduction()) ZvGame::ZvDebug::Log(kNative, "native call () " + method);
  CallSdk(method, {});
}

std::string NativeBridge::NativeCallNoArgs(const std::string& method) {
  if (!IsProduction()) ZvGame::ZvDebug::Log(kNative, "native call ():string " + method);
  return CallSdk(method, {});
}

// The whole answer must be a number: "42" gives 42, while "42ms", " 42", "+42" and a value too
// large for int all give 0. A caller cannot tell these from a real answer of 0.
int NativeBridge::NativeCall_Int_Method(const std::string& method) {
  if (!IsProduction()) ZvGame::ZvDebug::Log(kNative, "native call ():int " + method);
  const std::string answer = CallSdk(method, {});
  int value = 0;
  const auto result = std::from_chars(answer.data(), answer.data() + answer.size(), value);
  return result.ec == std::errc() && result.ptr == answer.data() + answer.size() ? value : 0;
}

// Only the method name is logged, not the argument.
std::string NativeBridge::NativeCallArgs1(const std::string& method, const std::string& arg1) {
  if (!IsProduction()) ZvGame::ZvDebug::Log(kNative, "native call (string):string " + method);
  return CallSdk(method, {arg1});
}

std::string NativeBridge::GetDeviceId() { return CallSdk("GetAndroidId", {}); }
std::string NativeBridge::GetIMEI(int slotId) { return CallSdk("getIMEI", {std::to_string(slotId)}); }
std::string NativeBridge::GetMEID() { return CallSdk("getMEID", {}); }
std::string NativeBridge::GetInstallSource() { return CallSdk("GetInstallSource", {}); }

// `call` is itself the name of the SDK method, chosen by the caller. The direct answer is dropped;
// the outcome arrives later as a message.
void NativeBridge::Login(const std::string& call) {
  ZvGame::ZvDebug::Log(kNative, "call " + call);
  CallSdk(call, {});
}

void NativeBridge::WeChatLogin(const std::string& state) {
  // The last two arguments tell the SDK where to send its answer: this object's name and the
  // message method. That method name must stay equal to its entry in the ReceiveMessage table, or
  // the login would stop there.
  CallSdk("LoginWechat", {WechatAPPID, state, sceneObject()->GetName(), "WechatLoginCallback"});
}

void NativeBridge::Logout() {
  ZvGame::ZvDebug::Log(kNative, "logout");
  CallSdk("Logout", {});
}

void NativeBridge::Customer() {
  ZvGame::ZvDebug::Log(kNative, "Customer");
  CallSdk("OnCustomer", {});
}

void NativeBridge::BindPhone() {
  ZvGame::ZvDebug::Log(kNative, "BindPhone");
  CallSdk("bindPhone", {});
}

void NativeBridge::Pay(const std::string& call, const std::string& order) {
  ZvGame::ZvDebug::Log(kNative, "order " + call + "," + order);
  CallSdk(call, {order});
}

void NativeBridge::Share(const std::string& call, const std::string& para) {
  ZvGame::ZvDebug::Log(kNative, "share " + call + para);
  CallSdk(call, {para});
}

void NativeBridge::InstallAPK(const std::string& apkPath) {
  ZvGame::ZvDebug::Log(kNative, "install apk " + apkPath);
  CallSdk("InstallAPK", {apkPath});
}

void NativeBridge::UploadUserInfo(const std::string& userInfo) {
  ZvGame::ZvDebug::Log(kNative, "upload user info " + userInfo);
  CallSdk("UploadUserInfo", {userInfo});
}

void NativeBridge::CopyTextToClipboard(const std::string& content) { CallSdk("CopyTextToClipboard", {content}); }
void NativeBridge::UpdatePhoto(const std::string& fileName) { CallSdk("scanFile", {fileName}); }
void NativeBridge::GooglePayNoyifyResult(const std::string& result) { CallSdk("PurchaseConsume", {result}); }

// Parsing is done without exceptions, so malformed text becomes a discarded value that fails the
// array test. An empty answer is accepted silently. Each element is serialised again, which sorts
// its keys by name, so Lua gets the same data but perhaps not the same text; the return value is
// the SDK's text unchanged.
std::string NativeBridge::GoogleQureyPurchaseJson() {
  const std::string answer = CallSdk("QureyPurchaseJson", {});
  const nlohmann::json purchases = nlohmann::json::parse(answer, nullptr, false);
  if (!purchases.is_array()) {
    if (!answer.empty()) engine::Log::Error("QureyPurchaseJson answered no JSON array: " + answer);
    return answer;
  }
  for (const auto& purchase : purchases) Util::CallMethod("BridgeSDK", "PayCallback", purchase.dump());
  return answer;
}

std::string NativeBridge::GetTextFromClipboard() { return m_sdk.clipboard(); }

// Each part must be a whole number, otherwise it counts as 0: "1.x.3" gives 1*10000 + 0*100 + 3 =
// 10003, and "" gives 0. Comparing two results orders versions correctly only while the second and
// third parts stay within 0..99.
int NativeBridge::VersionString2Int(const std::string& version) {
  const std::vector<std::string> parts = SplitAny(version, ".");
  if (parts.empty() || parts.size() > 3) return 0;
  int numbers[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    int value = 0;
    const auto& part = parts[i];
    const auto result = std::from_chars(part.data(), part.data() + part.size(), value);
    numbers[i] = result.ec == std::errc() && result.ptr == part.data() + part.size() ? value : 0;
  }
  return numbers[0] * 10000 + numbers[1] * 100 + numbers[2];
}

// Name resolution blocks the calling thread. If the lookup succeeds but finds loopback addresses
// only, the list is empty, so callers cannot count on a first element.
std::vector<std::string> NativeBridge::GetIpList(const std::string& defHostName) {
  std::string host = defHostName;
  if (host.empty()) {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {defHostName};
    host = name;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {defHostName};
  std::vector<std::string> list;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
    // Repeated addresses are dropped while the resolver's order is kept.
    if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
  }
  freeaddrinfo(found);
  return list;
}

void NativeBridge::HideBrowserUI() {
  if (Browserobj) Browserobj->SetActive(false);
}

std::string NativeBridge::MaskedUrl(const std::string& url) {
  const auto query = url.find('?');
  if (query == std::string::npos) return url;
  std::string masked = url.substr(0, query + 1);
  bool first = true;
  for (const std::string& pair : SplitAny(url.substr(query + 1), "&")) {
    if (!first) masked += '&';
    first = false;
    const auto equals = pair.find('=');
    masked += equals == std::string::npos ? pair : pair.substr(0, equals) + "=***";
  }
  return masked;
}

// OAuth login.

void NativeBridge::WechatLoginCallback(const std::string& str) {
  // Must be set before GetAccessToken, which chooses the endpoint and credentials by it. The two
  // texts below mean that the user refused or cancelled; other text is taken as the authorisation
  // code.
  currType = WebLoginType::Wechat;
  if (str == "用户拒绝授权" || str == "用户取消授权") {
    ZvGame::ZvDebug::Log(kNative, "微信登录," + str);
    return;
  }
  // The authorisation code is a credential: it stays out of the log.
  ZvGame::ZvDebug::Log(kNative, "微信登录,用户已授权:");
  GetAccessToken(str);
}

// Outside the scene "main" the code is dropped without a log line or a callback. The redirect
// address is escaped too, because it is a URL inside a query value: its "://" has to travel as
// "%3A%2F%2F".
void NativeBridge::GetAccessToken(const std::string& code) {
  if (engine::SceneManager::ActiveSceneName() != "main") return;
  const std::string url =
      currType == WebLoginType::Wechat
          ? engine::Format(UrlWechatGetToken, Escape(WechatAPPID), Escape(WechatAPPSecret), Escape(code))
          : engine::Format(UrlQQGetToken, Escape(QQAPPID), Escape(QQAPPKey), Escape(code), Escape(UrlQQRedirect));
  StartRoutine(IEGetToken(url));
}

// The address is taken by value because the coroutine resumes after the caller's string is gone.
// currType is read again after the wait, so it has to stay the same for the whole exchange.
engine::Routine NativeBridge::IEGetToken(std::string url) {
  // The address carries the client secret and the code, the answer the token: neither is logged.
  ZvGame::ZvDebug::Log(kNative, "IEGetToken url:");
  auto request = engine::HttpRequest::Create(url, engine::HTTPMethods::Get);
  request->Send();
  co_await request;
  std::string answer;
  if (!SuccessfulAnswer(*request, answer, "IEGetToken")) co_return;
  std::string next;
  if (currType == WebLoginType::Wechat) {
    const nlohmann::json token = nlohmann::json::parse(answer, nullptr, false);
    // Unparsable text is a discarded value and fails is_object, so it ends the login here just
    // like an error object without a token. Lua is not told.
    if (!token.is_object() || !token.contains("access_token") || !token["access_token"].is_string()) co_return;
    const std::string accessToken = token["access_token"].get<std::string>();
    const std::string openid =
        token.contains("openid") && token["openid"].is_string() ? token["openid"].get<std::string>() : "";
    loginJson["access_token"] = accessToken;
    loginJson["platform"] = "weixin";
    next = engine::Format(UrlWechatGetInfo, Escape(accessToken), Escape(openid));
  } else {
    // "access_token=…&expires_in=…&refresh_token=…": the token is the value of the first pair.
    const std::vector<std::string> pieces = SplitAny(answer, "=&");
    // "access_token=ABC&expires_in=60" splits into "access_token", "ABC", "expires_in", "60", so
    // the token is piece 1. An answer of another shape fails the name test and ends the flow.
    if (pieces.size() < 2 || pieces[0] != "access_token" || pieces[1].empty()) co_return;
    loginJson["access_token"] = pieces[1];
    loginJson["platform"] = "qq";
    next = engine::Format(UrlQQGetUnionId, Escape(pieces[1]));
  }
  StartRoutine(IEGetUnionId(next));
}

engine::Routine NativeBridge::IEGetUnionId(std::string url) {
  ZvGame::ZvDebug::Log(kNative, "IEGetUnionId url:");
  auto request = engine::HttpRequest::Create(url, engine::HTTPMethods::Get);
  request->Send();
  co_await request;
  std::string answer;
  if (!SuccessfulAnswer(*request, answer, "IEGetUnionId")) co_return;
  if (currType == WebLoginType::QQ) {
    // "callback( {...} );"
    const auto open = answer.find('(');
    // Searching from the end finds the wrapper's own bracket even if the JSON contains one. The
    // blanks left around the object do not disturb the parser.
    const auto close = answer.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) co_return;
    answer = answer.substr(open + 1, close - open - 1);
  }
  const nlohmann::json info = nlohmann::json::parse(answer, nullptr, false);
  // Presence is tested first because reading a missing key from a const json object is undefined.
  // Without "openid" the flow also ends, though "unionid" has been stored by then; loginJson is a
  // member and keeps its values until the next login overwrites them.
  if (!info.is_object() || !info.contains("unionid")) co_return;
  loginJson["unionid"] = info["unionid"];
  if (!info.contains("openid")) co_return;
  loginJson["openid"] = info["openid"];
  HideBrowserUI();
  // Ends in the same Lua function as OnLoginCallback, so scripts handle both login routes in one
  // place.
  Util::CallMethod("BridgeSDK", "LoginCallback", loginJson.dump());
}

// Messages of the SDK.

void NativeBridge::OnLoginCallback(const std::string& result) {
  Util::CallMethod("BridgeSDK", "LoginCallback", result);
}

void NativeBridge::OnPayCallBack(const std::string& result) {
  ZvGame::ZvDebug::Log(kNative, "OnPayCallBack,result=" + result);
  Util::CallMethod("BridgeSDK", "PayCallback", result);
}

// Shares "PayCallback" with OnPayCallBack and with the purchases replayed by
// GoogleQureyPurchaseJson, so the Lua side can receive purchases from three routes.
void NativeBridge::OnGooglePayCallBack(const std::string& result) {
  ZvGame::ZvDebug::Log(kNative, "OnGooglePayCallBack,result=" + result);
  Util::CallMethod("BridgeSDK", "PayCallback", result);
}

void NativeBridge::OnShareCallBack(const std::string& result) {
  // Only the exact text "0" counts as success. The ordered type keeps insertion order, giving
  // {"success":true,"platform":"weixin"}.
  nlohmann::ordered_json share;
  share["success"] = result == "0";
  share["platform"] = "weixin";
  Util::CallMethod("BridgeSDK", "ShareCallback", share.dump());
}

void NativeBridge::OnCommonCallback(const std::string& result) {
  Util::CallMethod("BridgeSDK", "CommonCallback", result);
}
void NativeBridge::OnSelectImageCallBack(const std::string& result) {
  Util::CallMethod("BridgeSDK", "SelectImageCallBack", result);
}
void NativeBridge::OnGetIDFACallback(const std::string& result) {
  Util::CallMethod("BridgeSDK", "IDFACallback", result);
}
void NativeBridge::GAME_MIIT_CALL_BACK(const std::string& _result) {
  Util::CallMethod("BridgeSDK", "MIIT_Callback", _result);
}
// The message text is ignored; its arrival alone ends the application.
void NativeBridge::OnExitCallBack(const std::string&) { engine::Application::Quit(); }

bool NativeBridge::ReceiveMessage(const std::string& method, const std::string& text) {
  using Handler = void (NativeBridge::*)(const std::string&);
  // A new SDK message needs an entry here as well as its method, since the name is looked up only
  // in this table. The match is exact, including case. An exception from a handler passes through
  // to the caller.
  static const std::pair<const char*, Handler> handlers[] = {
      {"OnLoginCallback", &NativeBridge::OnLoginCallback},
      {"OnPayCallBack", &NativeBridge::OnPayCallBack},
      {"OnGooglePayCallBack", &NativeBridge::OnGooglePayCallBack},
      {"OnShareCallBack", &NativeBridge::OnShareCallBack},
      {"OnCommonCallback", &NativeBridge::OnCommonCallback},
      {"OnSelectImageCallBack", &NativeBridge::OnSelectImageCallBack},
      {"OnGetIDFACallback", &NativeBridge::OnGetIDFACallback},
      {"GAME_MIIT_CALL_BACK", &NativeBridge::GAME_MIIT_CALL_BACK},
      {"OnExitCallBack", &NativeBridge::OnExitCallBack},
      {"WechatLoginCallback", &NativeBridge::WechatLoginCallback},
  };
  for (const auto& [name, handler] : handlers) {
    if (method == name) {
      (this->*handler)(text);
      return true;
    }
  }
  engine::Log::Error("NativeBridge has no message method " + method + "; use one of its message method names in " +
                     SdkStandIn::FileName);
  return false;
}

}  // namespace ZvFramework
