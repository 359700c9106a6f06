#pragma once
// The telemetry client. Reports need the HTTP client, which this build does not have yet: until
// it does, a report that would be sent is not sent and completes as failed (onComplete(false)).

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ZvFramework {

class WebPost {
 public:
  static WebPost& Instance();

  static inline int32_t TYPE_START_UP_GAME = 1;
  static inline int32_t TYPE_HOT_UPDATE_SUCCESS = 2;
  static inline int32_t TYPE_HOT_UPDATE_FAILED = 3;
  static inline int32_t TYPE_LOADING_COMMON_DOT = 200;
  static inline int32_t TYPE_LOADING_CASH_DOT = 210;

  bool Init(const std::string& webIp, const std::string& webPort);
  bool IsOnMainThread() const { return std::this_thread::get_id() == MainThreadId; }

  void PostDot(const std::string& msg);
  void PostCash(const std::string& msg);
  void GameDotLoading(int32_t step, const std::string& msg, std::function<void(bool)> onComplete);
  void GameDotCashLog(const std::string& log, std::function<void(bool)> onComplete);
  void SendServerEvent(const std::string& eventType);
  void CommonPost(const std::string& url, const std::string& cmd, const std::string& param,
                  std::function<void(bool)> onComplete);

  // Static shorthand used by the log pipeline's crash hook.
  static void GameDotCashLog(const std::string& log, std::nullptr_t) { Instance().GameDotCashLog(log, std::function<void(bool)>{}); }

  std::string RootUrl;
  bool InitSuccess = false;
  int64_t count = 0;
  std::string AccountId;
  std::thread::id MainThreadId;
  int64_t MaxUploadErrorCount = 100;
  int64_t ErrorCount = 0;

 private:
  WebPost() = default;
  std::mutex locker;
};

}  // namespace ZvFramework
