/*
 * Asks the service for a notice and decides who continues start-up. Send moves the continuation
 * into the request's handler; HandleReply parses the reply and either gives a copy of the
 * continuation to the dialog's OK button or calls it itself at the end, with waitForConfirm
 * keeping the two apart. ParseNotice reports an unusable reply by throwing, and HandleReply
 * catches that and goes on as if there were no notice.
 */
#include "app/stop_server_check.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "dialogs/abonormal.h"
#include "engine/text/composite_format.h"
#include "engine/web/http_client.h"
#include "platform/web_post.h"

namespace ZvFramework {

namespace {

using nlohmann::json;

// The first entry of "stop_notify" together with the reply's "error_code".
struct Notice {
  int errorCode = 0;
  std::string title;
  std::string content;
};

// A notice text: JSON text as it stands, a number as its decimal text; anything else (or a
// missing key) makes the reply unreadable.
std::string TextOf(const json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) throw std::runtime_error(std::string("stop_notify[0] has no \"") + key + "\"");
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  throw std::runtime_error(std::string("stop_notify[0].") + key + " is not text");
}

// Throws for every shape that is not a readable notice reply.
Notice ParseNotice(const std::string& text) {
  // Invalid or empty text throws here; the json library's exceptions derive from std::exception,
  // so HandleReply catches them like the ones thrown below.
  const json data = json::parse(text);
  LOG::Log(data.dump());
  if (!data.is_object() || !data.contains("error_code") || !data.contains("stop_notify")) {
    ZvGame::ZvDebug::RLog("解析失败");
    throw std::runtime_error("解析失败");
  }
  const json& code = data["error_code"];
  // The integer 0 passes, while "0" and 0.0 are refused.
  if (!code.is_number_integer()) throw std::runtime_error("error_code is not an integer");
  Notice notice;
  notice.errorCode = code.get<int>();
  LOG::Log("CheckStopServerUrl error_code " + std::to_string(notice.errorCode));
  const json& list = data["stop_notify"];
  // Emptiness is tested before list[0] is touched, since indexing past the end of a const json
  // array is undefined. Entries after the first are ignored.
  if (!list.is_array() || list.empty() || !list[0].is_object()) throw std::runtime_error("stop_notify holds no notice");
  notice.title = TextOf(list[0], "title");
  notice.content = TextOf(list[0], "content");
  LOG::Log("title=" + notice.title + ", content=" + notice.content);
  return notice;
}

}  // namespace

void StopServerCheck::Send(std::function<void()> next) {
  const std::string url = AppConst::CheckStopServerUrl;
  ZvGame::ZvDebug::Log("load", "访问CheckStopServerUrl = " + url);
  WebPost::Instance().PostDot("访问CheckStopServerUrl = " + url);

  auto request =
      engine::HttpRequest::Create(url + "?v=1", engine::HTTPMethods::Get,
                                  [next = std::move(next)](engine::HttpRequest& done, engine::HttpResponse* response) {
                                    HandleReply(done, response, next);
                                  });
  request->AddField("cmd", "stop_notify");
  request->AddField("param", "");
  request->SetConnectTimeout(ConnectTimeout);
  request->Send();
}

void StopServerCheck::HandleReply(engine::HttpRequest& request, engine::HttpResponse* response,
                                  const std::function<void()>& next) {
  const std::string url = AppConst::CheckStopServerUrl;
  // Without a response the status is -1, which is neither 200 nor 304, so the error branch is
  // taken and the other branch can use response without a null check.
  const int status = response != nullptr ? response->statusCode() : -1;
  bool waitForConfirm = false;

  if (request.state() != engine::HTTPRequestStates::Finished || (status != 200 && status != 304)) {
    const std::string message = response != nullptr
                                    ? engine::Format("http请求错误 StatusCode = {0}, url = {1}", status, url)
                                    : engine::Format("http请求错误 CheckStopServerUrl = {0}", url);
    LOG::Error(message);
    WebPost::Instance().PostDot(message);
  } else {
    const std::string text = response->dataAsText();
    LOG::Log("CheckStopServerUrl返回json = " + text);
    try {
      const Notice notice = ParseNotice(text);
      // With both test flags off, error_code 0 shows the notice and any other code, say 3, skips
      // it. ZvLoadingTest skips it even for 0; ZvTestStopServerUrl overrides both and shows it for
      // any code.
      if ((notice.errorCode != 0 || AppConst::ZvLoadingTest) && !AppConst::ZvTestStopServerUrl) {
        ZvGame::ZvDebug::Log("load", "===> 不提示玩家，直接更新");
        WebPost::Instance().PostDot("===> 不提示玩家，直接更新");
      } else {
        ZvGame::ZvDebug::Log("load", "===> 提示玩家更新");
        WebPost::Instance().PostDot("===> 提示玩家更新");
        Abonormal::SetTextAnchor(TextAnchor::MiddleLeft);
        Abonormal::SetTitle(notice.title);
        Abonormal::SetButtonName("OK", "OK");
        waitForConfirm = true;
        // The button's handler captures its own copy of next, because the reference belongs to the
        // caller and the player may confirm after this method has returned.
        Abonormal::Show(
            notice.content,
            [next] {
              if (next) next();
            },
            nullptr);
      }
    } catch (const std::exception& e) {
      ZvGame::ZvDebug::RLog("CheckStopServerUrl过程出现异常");
      WebPost::Instance().PostDot("CheckStopServerUrl过程出现异常");
      if (!text.empty()) WebPost::Instance().PostDot(text);
      LOG::Warn(e.what());
    }
  }

  // Covers the outcomes without a dialog; an empty next is allowed and skipped.
  if (!waitForConfirm && next) next();
  request.Abort();  // no effect once finished; the client drops the request after this call
}

}  // namespace ZvFramework
