#pragma once
// The telemetry client: loading steps and notes ("dots"), crash logs, the log-file upload and the
// start-up server event, sent as form posts to the telemetry server:
//   RootUrl + "/log/store"   cmd "loading",    param = common block + "step" + "msg"
//   RootUrl + "/log/crash"   cmd "crash_log",  param = common block + "log"
//   RootUrl + "/log/upload"  cmd "upload_log", param = upload block, file part "data" ("data.dat")
//   RootUrl + "/upEventFlow" params = the event object (its answer is ignored)
// A report succeeded when the answer has status 200 and a JSON object body whose integer "code"
// is 0. There are no retries: a failed report is lost, and only onComplete(false) tells of it.
//
// Threads: reports may be made from any thread (the log pipeline reports crash logs on the
// thread that logged). The HTTP client takes requests from any thread and runs every completion
// on the main thread, so onComplete always runs there. `locker` is held while the device id is
// read, the time stamp taken and `count` raised, so each report carries a distinct count. The
// platform SDK (advertising id) is asked on the main thread only.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/routine.h"

namespace ZvFramework {

class WebPost {
 public:
  using Callback = std::function<void(bool)>;

  // Creates the singleton on first use; while InitSuccess is false every access runs Init again
  // with the current AppConst::WebIp and AppConst::WebPort.
  static WebPost& Instance();
  // Puts the singleton back to a fresh process's state (tests).
  static void ResetForTests();

  static inline int32_t TYPE_START_UP_GAME = 1;
  static inline int32_t TYPE_HOT_UPDATE_SUCCESS = 2;
  static inline int32_t TYPE_HOT_UPDATE_FAILED = 3;
  static inline int32_t TYPE_LOADING_COMMON_DOT = 200;
  static inline int32_t TYPE_LOADING_CASH_DOT = 210;

  static constexpr const char* CUSTOM_DEVICE_ID_KEY = "custom_device_id_key";
  static constexpr const char* SERVER_EVENT_GROUP_ID_KEY = "KEY_SERVER_EVENT_GROUP_ID";
  static constexpr double CONNECT_TIMEOUT = 4.0;

  // A bare host ("10.0.0.5") becomes "http://host:port" and marks a debug server (no server
  // events); an address containing "http" is used as it stands. "127.0.0.1" means not configured
  // yet. Always true.
  bool Init(const std::string& webIp, const std::string& webPort);
  bool IsOnMainThread() const { return std::this_thread::get_id() == MainThreadId; }

  void PostDot(const std::string& msg);
  void PostCash(const std::string& msg);
  void GameDotLoading(int32_t step, const std::string& msg, Callback onComplete);
  void GameDotCashLog(const std::string& log, Callback onComplete);
  void GameDotUploadLogFile(Callback onComplete);
  void UploadFile(const std::string& url, const std::string& cmd, const std::string& param, std::vector<uint8_t> bytes,
                  Callback onComplete);
  void CommonPost(const std::string& url, const std::string& cmd, const std::string& param, Callback onComplete);
  void SendServerEvent(const std::string& eventType);

  // Static shorthand used by the log pipeline's crash hook.
  static void GameDotCashLog(const std::string& log, std::nullptr_t) { Instance().GameDotCashLog(log, Callback{}); }

  nlohmann::ordered_json GetCommonParams();
  nlohmann::ordered_json GetUploadFileParams();
  std::string GetCustomDeviceId();
  std::string getSubChannel();
  std::string GetOrGenGAID_CS();
  std::string GetGAID_CS();
  // Seconds since 1970 in upper-case hex, "-", a fresh random UUID: "67C8A1B2-0f4e...".
  static std::string GenCustomDeviceId();

  // Kept for the scripts; they do nothing.
  void Post(int32_t, Callback) {}
  void PostOld(int32_t, Callback) {}
  void TestDot() {}
  engine::Routine CorPost(int32_t ntype);

  std::string RootUrl;
  bool InitSuccess = false;
  int64_t count = 0;
  std::string AccountId;
  bool IsUploadFileSuccess = false;
  std::thread::id MainThreadId;
  std::string customDeviceId;
  std::string GAID;
  int64_t MaxUploadErrorCount = 100;
  int64_t ErrorCount = 0;

 private:
  WebPost() = default;
  static WebPost& Raw();

  // RootUrl read under the lock: Init may rewrite it from another thread.
  std::string Root();
  // The device id; the caller holds `locker`.
  std::string CustomDeviceIdLocked();
  // The common fields shared by both blocks, in order; the caller holds `locker`.
  void AddStamp(nlohmann::ordered_json& block);

  std::string cacheOperatingSystem;
  std::string cacheDeviceModel;
  std::string cacheDeviceUniqueIdentifier;
  std::string cachePlatform;
  bool isDebugServer = false;
  std::string serverEventGruopId;

  static std::recursive_mutex locker;
};

}  // namespace ZvFramework
