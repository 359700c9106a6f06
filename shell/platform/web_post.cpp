#include "platform/web_post.h"

#include "app/app_const.h"

namespace ZvFramework {

WebPost& WebPost::Instance() {
  static WebPost* instance = new WebPost();
  if (!instance->InitSuccess) instance->Init(AppConst::WebIp, AppConst::WebPort);
  return *instance;
}

bool WebPost::Init(const std::string& webIp, const std::string& webPort) {
  if (InitSuccess) return true;
  // The loopback default means "not configured yet": Instance() tries again on its next use.
  InitSuccess = webIp != "127.0.0.1";
  RootUrl = webIp.find("http") == std::string::npos ? "http://" + webIp + ":" + webPort : webIp;
  return true;
}

void WebPost::PostDot(const std::string& msg) { GameDotLoading(TYPE_LOADING_COMMON_DOT, msg, nullptr); }

void WebPost::PostCash(const std::string& msg) { GameDotLoading(TYPE_LOADING_CASH_DOT, msg, nullptr); }

void WebPost::GameDotLoading(int32_t, const std::string&, std::function<void(bool)> onComplete) {
  if (!AppConst::isGameDotEnable) {
    if (onComplete) onComplete(false);
    return;
  }
  CommonPost(RootUrl + "/log/store", "loading", "", std::move(onComplete));
}

void WebPost::GameDotCashLog(const std::string&, std::function<void(bool)> onComplete) {
  {
    std::lock_guard<std::mutex> guard(locker);
    if (!AppConst::isGameDotEnable || ErrorCount >= MaxUploadErrorCount) {
      if (onComplete) onComplete(false);
      return;
    }
    ++ErrorCount;
  }
  CommonPost(RootUrl + "/log/crash", "crash_log", "", std::move(onComplete));
}

void WebPost::SendServerEvent(const std::string&) {}

void WebPost::CommonPost(const std::string&, const std::string&, const std::string&,
                         std::function<void(bool)> onComplete) {
  // No HTTP client in this build: nothing is sent.
  if (onComplete) onComplete(false);
}

}  // namespace ZvFramework
