#include "platform/web_post.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "engine/core/main_thread.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/application.h"
#include "engine/runtime/device.h"
#include "engine/storage/secure_store.h"
#include "engine/text/composite_format.h"
#include "engine/text/hex.h"
#include "engine/web/http_client.h"
#include "platform/native_bridge.h"

namespace ZvFramework {

// Recursive because the calls nest: GetCommonParams holds it while AddStamp reaches
// GetOrGenGAID_CS, which locks again. A plain mutex would deadlock there.
std::recursive_mutex WebPost::locker;

namespace {

// The advertising id the platform gives when the user limited ad tracking.
constexpr const char* ZERO_ADVERTISING_ID = "00000000-0000-0000-0000-000000000000";

// This is wall-clock time, which can step backwards when the device clock is set; the "count"
// field still gives the order of the stamps.
int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A version 4 UUID in its 36-character hyphenated lower-case form.
std::string NewUuid() {
  // One generator per thread, so threads can make ids at once without a lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  uint8_t bytes[16];
  for (int i = 0; i < 16; i += 8) {
    const uint64_t word = generator();
    for (int j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
  // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 become the
  // variant, binary 10: 0xF7 turns into 0x47 and 0xFF into 0xBF.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  const std::string hex = engine::ToHex(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

// Reports carry log lines and script texts: bytes that are not UTF-8 are replaced rather than
// failing the whole report.
std::string Dump(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The address as it may be logged: without "user:password@".
std::string LoggableUrl(const std::string& url) {
  const auto scheme = url.find("://");
  const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const auto hostEnd = url.find_first_of("/?#", hostStart);
  const auto at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
  if (at == std::string::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + url.substr(at + 1);
}

// "1.0.3" -> 10003: major * 10000 + minor * 100 + patch; a part that does not parse counts 0,
// more than three parts give 0.
int VersionNumber(const std::string& version) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(version);
  while (std::getline(in, part, '.')) parts.push_back(part);
  // getline gives no empty last part after a closing dot. Adding it makes "1.0.3." four parts,
  // which counts as 0.
  if (!version.empty() && version.back() == '.') parts.emplace_back();
  if (parts.empty() || parts.size() > 3) return 0;
  int number = 0;
  const int weights[3] = {10000, 100, 1};
  for (size_t i = 0; i < parts.size(); ++i) {
    int value = 0;
    try {
      size_t used = 0;
      value = std::stoi(parts[i], &used);
      // stoi stops at the first non-digit, so "3b" would read as 3. Comparing the used length
      // makes that part 0, and "1.0.3b" gives 10000.
      if (used != parts[i].size()) value = 0;
    } catch (const std::exception&) {
      value = 0;
    }
    number += value * weights[i];
  }
  return number;
}

std::string ThreadText(std::thread::id id) {
  std::ostringstream out;
  out << id;
  return out.str();
}

// Completions run on the main thread; a report made elsewhere that ends at once (reporting
// off, nothing to upload) hands its answer over.
void Deliver(const WebPost::Callback& onComplete, bool success) {
  // On the main thread the callback runs before Deliver returns, so a caller must be ready for its
  // answer while still inside the report call. Elsewhere the callback is copied into the queued
  // job.
  if (!onComplete) return;
  if (engine::IsMainThread()) {
    onComplete(success);
  } else {
    engine::MainThreadDispatcher::Enqueue([onComplete, success] { onComplete(success); });
  }
}

// The answer of a report: true only for status 200 with a JSON object whose integer "code" is
// 0. Every failure writes its line.
struct Verdict {
  bool success = false;
  std::string body;
  bool answered = false;
};

Verdict Judge(const std::string& url, engine::HttpRequest& request, engine::HttpResponse* response) {
  Verdict verdict;
  if (response == nullptr || request.state() != engine::HTTPRequestStates::Finished || response->statusCode() != 200) {
    LOG::Warn("gamedot url cannot connect: url = " + LoggableUrl(url) + ", " +
              (response != nullptr ? "HTTP " + std::to_string(response->statusCode())
                                   : std::string("no answer (") + engine::HTTPRequestStateName(request.state()) + ")"));
    return verdict;
  }
  verdict.answered = true;
  verdict.body = response->dataAsText();
  return verdict;
}

}  // namespace

WebPost& WebPost::Raw() {
  // Allocated once and never deleted, so reports made while static objects are being destroyed
  // still find it.
  static WebPost* instance = new WebPost();
  return *instance;
}

WebPost& WebPost::Instance() {
  WebPost& instance = Raw();
  if (!instance.InitSuccess) instance.Init(AppConst::WebIp, AppConst::WebPort);
  return instance;
}

void WebPost::ResetForTests() {
  std::lock_guard<std::recursive_mutex> guard(locker);
  Raw() = WebPost();
}

bool WebPost::Init(const std::string& webIp, const std::string& webPort) {
  std::lock_guard<std::recursive_mutex> guard(locker);
  // Checked under the lock, since another thread may have finished Init between the test in
  // Instance and this call.
  if (InitSuccess) return true;
  // The loopback default means "not configured yet": Instance() tries again on its next use.
  InitSuccess = webIp != "127.0.0.1";
  std::string root = webIp;
  // Assigned, not only raised: an early call with the unconfigured default must not keep
  // server events off once the configured address arrives.
  isDebugServer = webIp.find("http") == std::string::npos;
  // The port is used only for a bare host; an address containing "http" must carry its own.
  if (isDebugServer) root = engine::Format("http://{0}:{1}", webIp, webPort);
  // Written only when they change: with a stable configuration the repeated Init of an
  // unconfigured client leaves the strings other threads read alone.
  if (RootUrl != root) RootUrl = root;
  // Reports are built from these copies, so GetCommonParams need not query the device from
  // whichever thread is reporting.
  const std::string os = engine::Device::operatingSystem();
  if (cacheOperatingSystem != os) cacheOperatingSystem = os;
  const std::string model = engine::Device::model();
  if (cacheDeviceModel != model) cacheDeviceModel = model;
  const std::string unique = engine::Device::uniqueIdentifier();
  if (cacheDeviceUniqueIdentifier != unique) cacheDeviceUniqueIdentifier = unique;
  const std::string platform = engine::Application::PlatformName(engine::Application::platform());
  if (cachePlatform != platform) cachePlatform = platform;
  return true;
}

std::string WebPost::Root() {
  std::lock_guard<std::recursive_mutex> guard(locker);
  return RootUrl;
}

void WebPost::PostDot(const std::string& msg) {
  if (!AppConst::isGameDotEnable) return;
  // The address is captured when the report is made, so the failure line names that address even
  // if Init changes RootUrl before the answer arrives.
  GameDotLoading(TYPE_LOADING_COMMON_DOT, msg, [root = Root()](bool success) {
    if (!success) ZvGame::ZvDebug::RLog(root + "/log/store loading 打点失败");
  });
}

void WebPost::PostCash(const std::string& msg) {
  if (!AppConst::isGameDotEnable) return;
  GameDotLoading(TYPE_LOADING_CASH_DOT, msg, [root = Root()](bool success) {
    if (!success) ZvGame::ZvDebug::RLog(root + "/log/store loading 打点失败");
  });
}

void WebPost::GameDotLoading(int32_t step, const std::string& msg, Callback onComplete) {
  if (!AppConst::isGameDotEnable) {
    Deliver(onComplete, false);
    return;
  }
  // The block takes its count here, before sending, so a report that fails leaves a gap in the
  // numbers the server sees.
  nlohmann::ordered_json json = GetCommonParams();
  json["step"] = step;
  json["msg"] = msg;
  CommonPost(Root() + "/log/store", "loading", Dump(json), std::move(onComplete));
}

void WebPost::GameDotCashLog(const std::string& log, Callback onComplete) {
  if (!AppConst::isGameDotEnable) {
    Deliver(onComplete, false);
    return;
  }
  {
    // Checked and raised in one step: crash logs arrive from several threads at once.
    std::lock_guard<std::recursive_mutex> guard(locker);
    // The limit is on reports started, not on those delivered: with the default of 100, the first
    // 100 pass and later ones are dropped before they take a count.
    if (ErrorCount >= MaxUploadErrorCount) return;
    ++ErrorCount;
  }
  nlohmann::ordered_json json = GetCommonParams();
  json["log"] = log;
  CommonPost(Root() + "/log/crash", "crash_log", Dump(json), std::move(onComplete));
}

void WebPost::GameDotUploadLogFile(Callback onComplete) {
  const std::string path = LOG::GetLogFilePath();
  if (path.empty()) {
    Deliver(onComplete, false);
    return;
  }
  // The log file stays open for writing while the game runs: close it so that every buffered
  // line is in the file we read, then go on appending to it.
  LOG::CloseLog();
  std::vector<uint8_t> bytes;
  {
    // The inner scope closes the reader before the log is opened again. A file that cannot be read
    // leaves `bytes` empty and ends the same way as an empty one.
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  LOG::OpenLog(FileMode::Append);
  // Built ahead of the empty check, so an attempt with nothing to upload uses up a count too.
  const nlohmann::ordered_json json = GetUploadFileParams();
  if (bytes.empty()) {
    Deliver(onComplete, false);
    return;
  }
  UploadFile(Root() + "/log/upload", "upload_log", Dump(json), std::move(bytes), std::move(onComplete));
}

namespace {

// The telemetry server accepts a report with {"code": 0}; any other answer is logged with the
// texts of the path that sent it.
bool AcceptsReply(const std::string& text, const std::string& unreadable, const char* refused, const std::string& cmd) {
  try {
    const auto body = nlohmann::json::parse(text);
    // find is called only on an object; for any other JSON value the iterator is set to end, and
    // the test below refuses it. A "code" of "0" or 0.0 is refused as well, because only an
    // integer counts.
    const auto code = body.is_object() ? body.find("code") : body.end();
    if (!body.is_object() || code == body.end() || !code->is_number_integer()) {
      LOG::Warn(unreadable);
      return false;
    }
    if (code->get<int64_t>() != 0) {
      LOG::Warn(engine::Format(refused, code->get<int64_t>(), cmd));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    LOG::Warn(e.what());
    return false;
  }
}

}  // namespace

void WebPost::CommonPost(const std::string& url, const std::string& cmd, const std::string& param,
                         Callback onComplete) {
  // Repeated here because CommonPost is public and can be called without going through the report
  // methods.
  if (!AppConst::isGameDotEnable) {
    Deliver(onComplete, false);
    return;
  }
  auto request = engine::HttpRequest::Create(
      url, engine::HTTPMethods::Post,
      [url, cmd, onComplete](engine::HttpRequest& done, engine::HttpResponse* response) {
        const Verdict verdict = Judge(url, done, response);
        // The body is parsed only after a status 200, so a failed connection writes one warning,
        // not two.
        const bool success = verdict.answered && AcceptsReply(verdict.body, "parse json error" + cmd,
                                                              "打点失败: code = {0}; cmd = {1};", cmd);
        if (onComplete) onComplete(success);
      });
  request->AddField("cmd", cmd);
  request->AddField("param", param);
  request->SetConnectTimeout(CONNECT_TIMEOUT);
  request->Send();
}

void WebPost::UploadFile(const std::string& url, const std::string& cmd, const std::string& param,
                         std::vector<uint8_t> bytes, Callback onComplete) {
  auto request = engine::HttpRequest::Create(
      url, engine::HTTPMethods::Post,
      [url, cmd, onComplete](engine::HttpRequest& done, engine::HttpResponse* response) {
        const Verdict verdict = Judge(url, done, response);
        // The raw reply is logged before it is judged, so a refused upload leaves the server's own
        // text in the log.
        if (verdict.answered) LOG::Log("WebPost result " + verdict.body);
        const bool success =
            verdict.answered && AcceptsReply(verdict.body, "解析失败", "打点失败: code = {0}; cmd = {1}", cmd);
        if (onComplete) onComplete(success);
      });
  request->AddField("cmd", cmd);
  request->AddField("param", param);
  request->AddBinaryData("data", std::move(bytes), "data.dat", "application/octet-stream");
  request->SetConnectTimeout(CONNECT_TIMEOUT);
  request->Send();
}

void WebPost::SendServerEvent(const std::string& eventType) {
  std::string groupId;
  std::string root;
  {
    std::lock_guard<std::recursive_mutex> guard(locker);
    if (isDebugServer) return;
    // The group id is made with the first event and kept in memory, so later events of this run
    // share it.
    if (serverEventGruopId.empty()) {
      serverEventGruopId = NewUuid();
      engine::SecureStore::SetString(SERVER_EVENT_GROUP_ID_KEY, serverEventGruopId);
      engine::SecureStore::Save();
    }
    // Copies are taken under the lock, and the request is then built and sent without holding it.
    groupId = serverEventGruopId;
    root = RootUrl;
  }
  nlohmann::ordered_json event;
  event["group_id"] = groupId;
  event["deviceid"] = GetCustomDeviceId();
  // Whole seconds as text, unlike the milliseconds that AddStamp writes.
  event["event_time"] = std::to_string(NowSeconds());
  event["event_type"] = eventType;
  const std::string subChannel = getSubChannel();
  if (!subChannel.empty()) event["sub_channel"] = subChannel;
  // The answer is of no interest: a lost event is not reported.
  auto request = engine::HttpRequest::Create(root + "/upEventFlow", engine::HTTPMethods::Post);
  request->AddField("params", Dump(event));
  request->SetConnectTimeout(CONNECT_TIMEOUT);
  request->Send();
}

void WebPost::AddStamp(nlohmann::ordered_json& block) {
  block["device_id"] = CustomDeviceIdLocked();
  block["timestame"] = std::to_string(NowMilliseconds());
  // The first report carries 0. Reading and raising are separate steps, so without the caller's
  // lock two reports could share a number.
  block["count"] = count;
  ++count;
}

nlohmann::ordered_json WebPost::GetCommonParams() {
  std::lock_guard<std::recursive_mutex> guard(locker);
  // An ordered_json keeps the fields in the order they are added here; "step", "msg" or "log"
  // follow at the end.
  nlohmann::ordered_json block;
  block["channel_id"] = AppConst::ChannelCode;
  block["channel"] = AppConst::ZvSubChannel;
  block["platform_name"] = cachePlatform;
  block["system_info"] = cacheOperatingSystem;
  block["device_name"] = cacheDeviceModel;
  block["unique_id"] = cacheDeviceUniqueIdentifier;
  block["account_id"] = AccountId;
  AddStamp(block);
  return block;
}

nlohmann::ordered_json WebPost::GetUploadFileParams() {
  std::lock_guard<std::recursive_mutex> guard(locker);
  nlohmann::ordered_json block;
  block["unique_id"] = cacheDeviceUniqueIdentifier;
  block["account_id"] = AccountId;
  AddStamp(block);
  return block;
}

std::string WebPost::GetCustomDeviceId() {
  std::lock_guard<std::recursive_mutex> guard(locker);
  return CustomDeviceIdLocked();
}

std::string WebPost::CustomDeviceIdLocked() {
  // Only Android goes through the advertising id and its stored fallback; other platforms use the
  // identifier cached by Init, which is empty until Init has run.
  if (engine::Application::platform() == engine::RuntimePlatform::Android) return GetOrGenGAID_CS();
  return cacheDeviceUniqueIdentifier;
}

std::string WebPost::getSubChannel() { return AppConst::GetCustomSubChannel(); }

// Tries the sources in order: the advertising id already known, a fresh one from the SDK, the id
// in memory, the id in the secure store, and last a newly generated one.
std::string WebPost::GetOrGenGAID_CS() {
  std::lock_guard<std::recursive_mutex> guard(locker);
  if (!GAID.empty()) {
    customDeviceId = GAID;
    return customDeviceId;
  }
  // The SDK and the store are left alone off the main thread. The answer is the id in memory,
  // which is empty until a main-thread call has set one.
  if (!IsOnMainThread()) {
    if (AppConst::Environment != "PROD")
      LOG::Log("main:" + ThreadText(MainThreadId) + " ; cur:" + ThreadText(std::this_thread::get_id()));
    return customDeviceId;
  }
  const std::string advertisingId = GetGAID_CS();
  if (!advertisingId.empty()) {
    // An advertising id replaces an id generated earlier, in memory and in the store. Setting GAID
    // also ends the SDK queries, as the first test then returns at once.
    customDeviceId = GAID = advertisingId;
    engine::SecureStore::SetString(CUSTOM_DEVICE_ID_KEY, advertisingId);
    engine::SecureStore::Save();
    return customDeviceId;
  }
  // Reached while GAID is still empty, so each main-thread call asks the SDK again before settling
  // for this id.
  if (!customDeviceId.empty()) return customDeviceId;
  // The stored id comes before a new one so that a device keeps its id across runs.
  std::string id = engine::SecureStore::GetString(CUSTOM_DEVICE_ID_KEY);
  if (id.empty()) {
    id = GenCustomDeviceId();
    engine::SecureStore::SetString(CUSTOM_DEVICE_ID_KEY, id);
    engine::SecureStore::Save();
  }
  customDeviceId = id;
  return customDeviceId;
}

// Empty text means no usable advertising id, whatever the cause; exceptions from the bridge are
// logged and end the same way, so a report never fails because of the SDK.
std::string WebPost::GetGAID_CS() {
  if (!IsOnMainThread()) return {};
  try {
    NativeBridge* bridge = NativeBridge::Instance();
    if (bridge == nullptr) throw std::runtime_error("no platform SDK bridge yet");
    // The SDK must be newer than 1.0.3: "1.0.3" gives 10003 and stops here, "1.0.7" gives 10007
    // and goes on. An empty or unreadable version counts 0 and stops too.
    if (VersionNumber(bridge->NativeCallArgs1("GetSDKVersion", "")) <= 10003) return {};
    if (bridge->NativeCallArgs1("GetGoogleADIDStatus", "") != "1") return {};
    std::string id = bridge->NativeCallArgs1("GetGoogleADID", "");
    // The all-zero id is refused because every device with limited tracking reports it, and it
    // could not tell them apart.
    if (id.empty() || id == ZERO_ADVERTISING_ID) return {};
    return id;
  } catch (const std::exception& e) {
    LOG::Warn(std::string("GetGAID_CS error: ") + e.what());
    return {};
  }
}

std::string WebPost::GenCustomDeviceId() {
  char seconds[32];
  // The cast matches %llX whatever type int64_t is on the platform; 16 hex digits at most fit the
  // buffer easily.
  std::snprintf(seconds, sizeof seconds, "%llX", static_cast<unsigned long long>(NowSeconds()));
  return std::string(seconds) + "-" + NewUuid();
}

// The co_await makes this function a coroutine; a script that waits on it resumes after one frame.
engine::Routine WebPost::CorPost(int32_t) { co_await engine::NextFrame{}; }

}  // namespace ZvFramework
