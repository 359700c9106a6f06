// The telemetry and native-bridge classes as the scripts see them.

#include "platform/platform_bindings.h"

#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "lua/class_builder.h"
#include "platform/browser_helper.h"
#include "platform/captrue_screen_shot.h"
#include "platform/native_bridge.h"
#include "platform/web_post.h"

namespace ZvFramework {

using std::string;

void BindPlatformClasses(lua::Vm& vm) {
  lua::Class<WebPost>(vm, "ZvFramework.WebPost", "WebPost")
      .StaticProperty("Instance", [] { return std::shared_ptr<WebPost>(&WebPost::Instance(), [](WebPost*) {}); })
      .Method("IsOnMainThread", &WebPost::IsOnMainThread)
      .Method("PostCash", &WebPost::PostCash)
      .Field("RootUrl", &WebPost::RootUrl)
      .Field("InitSuccess", &WebPost::InitSuccess)
      .Field("count", &WebPost::count)
      .Field("MaxUploadErrorCount", &WebPost::MaxUploadErrorCount)
      .Field("ErrorCount", &WebPost::ErrorCount)
      .StaticProperty("TYPE_START_UP_GAME", &WebPost::TYPE_START_UP_GAME)
      .StaticProperty("TYPE_HOT_UPDATE_SUCCESS", &WebPost::TYPE_HOT_UPDATE_SUCCESS)
      .StaticProperty("TYPE_HOT_UPDATE_FAILED", &WebPost::TYPE_HOT_UPDATE_FAILED)
      .StaticMethod("PostDot", [](const string& msg) { WebPost::Instance().PostDot(msg); })
      .StaticProperty(
          "AccountId", [] { return WebPost::Instance().AccountId; },
          [](const string& id) { WebPost::Instance().AccountId = id; })
      .StaticProperty("TYPE_LOADING_COMMON_DOT", &WebPost::TYPE_LOADING_COMMON_DOT)
      .StaticProperty("TYPE_LOADING_CASH_DOT", &WebPost::TYPE_LOADING_CASH_DOT)
      .Field("AccountId", &WebPost::AccountId)
      .Field("IsUploadFileSuccess", &WebPost::IsUploadFileSuccess)
      .Field("customDeviceId", &WebPost::customDeviceId)
      .Field("GAID", &WebPost::GAID)
      // The scripts only read the main thread's id: a number derived from the native id.
      .Property("MainThreadId",
                [](const WebPost& w) {
                  return static_cast<int32_t>(std::hash<std::thread::id>{}(w.MainThreadId) & 0x7FFFFFFF);
                })
      .Method("Init", &WebPost::Init)
      .Method("PostDot", &WebPost::PostDot)
      .Method("GameDotLoading", &WebPost::GameDotLoading)
      .Method("GameDotCashLog",
              static_cast<void (WebPost::*)(const string&, WebPost::Callback)>(&WebPost::GameDotCashLog))
      .Method("GameDotUploadLogFile", &WebPost::GameDotUploadLogFile)
      .Method("UploadFile", &WebPost::UploadFile)
      .Method("CommonPost", &WebPost::CommonPost)
      .Method("SendServerEvent", &WebPost::SendServerEvent)
      // The blocks reach the scripts as JSON text.
      .Method("GetCommonParams",
              [](WebPost& w) {
                return w.GetCommonParams().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
              })
      .Method("GetUploadFileParams",
              [](WebPost& w) {
                return w.GetUploadFileParams().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
              })
      .Method("GetCustomDeviceId", &WebPost::GetCustomDeviceId)
      .Method("getSubChannel", &WebPost::getSubChannel)
      .Method("GetOrGenGAID_CS", &WebPost::GetOrGenGAID_CS)
      .Method("GetGAID_CS", &WebPost::GetGAID_CS)
      .StaticMethod("GenCustomDeviceId", &WebPost::GenCustomDeviceId)
      .Method("Post", &WebPost::Post)
      .Method("PostOld", &WebPost::PostOld)
      .Method("TestDot", &WebPost::TestDot)
      // A frame routine that waits a frame and ends; it runs on the bridge's component.
      .Method("CorPost", [](WebPost& w, int32_t ntype) {
        if (NativeBridge* host = NativeBridge::Instance()) host->StartRoutine(w.CorPost(ntype));
      });
  lua::Class<NativeBridge>(vm, "ZvFramework.NativeBridge", "NativeBridge")
      .Base<engine::Component>()
      .Enum("WebLoginType", {{"QQ", 0}, {"Wechat", 1}})
      .StaticProperty("Instance", [] { return NativeBridge::Instance(); })
      .StaticProperty("IsAnalyticsOK", [] { return NativeBridge::IsAnalyticsOK(); })
      .StaticMethod("VersionString2Int", &NativeBridge::VersionString2Int)
      .StaticMethod("GetIpList", &NativeBridge::GetIpList)
      .Property(
          "currType", [](NativeBridge& b) { return static_cast<int>(b.currType); },
          [](NativeBridge& b, int t) { b.currType = static_cast<WebLoginType>(t); })
      .Property(
          "Browserobj", [](NativeBridge& b) { return b.Browserobj.Get(); },
          [](NativeBridge& b, engine::SceneObject* go) { b.Browserobj = engine::Ref<engine::SceneObject>(go); })
      .Method("NativeCall", &NativeBridge::NativeCall)
      .Method("NativeCallNoArgs", &NativeBridge::NativeCallNoArgs)
      .Method("NativeCall_Int_Method", &NativeBridge::NativeCall_Int_Method)
      .Method("NativeCallArgs1", &NativeBridge::NativeCallArgs1)
      .Method("GetDeviceId", &NativeBridge::GetDeviceId)
      .Method("GetIMEI", &NativeBridge::GetIMEI)
      .Method("GetMEID", &NativeBridge::GetMEID)
      .Method("GetInstallSource", &NativeBridge::GetInstallSource)
      .Method("Login", &NativeBridge::Login)
      .Method("WeChatLogin", &NativeBridge::WeChatLogin)
      .Method("Logout", &NativeBridge::Logout)
      .Method("Customer", &NativeBridge::Customer)
      .Method("BindPhone", &NativeBridge::BindPhone)
      .Method("Pay", &NativeBridge::Pay)
      .Method("Share", &NativeBridge::Share)
      .Method("InstallAPK", &NativeBridge::InstallAPK)
      .Method("UploadUserInfo", &NativeBridge::UploadUserInfo)
      .Method("CopyTextToClipboard", &NativeBridge::CopyTextToClipboard)
      .Method("UpdatePhoto", &NativeBridge::UpdatePhoto)
      .Method("GooglePayNoyifyResult", &NativeBridge::GooglePayNoyifyResult)
      .Method("GoogleQureyPurchaseJson", &NativeBridge::GoogleQureyPurchaseJson)
      .Method("GetTextFromClipboard", &NativeBridge::GetTextFromClipboard)
      .Method("InitSDK", &NativeBridge::InitSDK)
      .Method("ShowBrowserUI", &NativeBridge::ShowBrowserUI)
      .Method("HideBrowserUI", &NativeBridge::HideBrowserUI)
      .Method("GetAccessToken", &NativeBridge::GetAccessToken)
      .Method("WechatLoginCallback", &NativeBridge::WechatLoginCallback)
      // The login result collected by the OAuth flow, as JSON text.
      .Property("loginJson", [](const NativeBridge& b) { return b.loginJson.dump(); })
      // The SDK's messages, callable from Lua as the SDK calls them.
      .Method("OnLoginCallback", &NativeBridge::OnLoginCallback)
      .Method("OnPayCallBack", &NativeBridge::OnPayCallBack)
      .Method("OnGooglePayCallBack", &NativeBridge::OnGooglePayCallBack)
      .Method("OnShareCallBack", &NativeBridge::OnShareCallBack)
      .Method("OnCommonCallback", &NativeBridge::OnCommonCallback)
      .Method("OnSelectImageCallBack", &NativeBridge::OnSelectImageCallBack)
      .Method("OnGetIDFACallback", &NativeBridge::OnGetIDFACallback)
      .Method("GAME_MIIT_CALL_BACK", &NativeBridge::GAME_MIIT_CALL_BACK)
      .Method("OnExitCallBack", &NativeBridge::OnExitCallBack);
  // "function" is a Lua keyword: scripts reach the field as capture["function"].
  lua::Class<CaptrueScreenShot>(vm, "ZvFramework.CaptrueScreenShot", "CaptrueScreenShot")
      .Base<engine::Component>()
      .Property(
          "function", [](CaptrueScreenShot& c) { return c.function; },
          [](CaptrueScreenShot& c, const lua::Function& f) { c.function = f; })
      .Property(
          "rect", [](CaptrueScreenShot& c) { return c.rect; },
          [](CaptrueScreenShot& c, const engine::Rect& r) { c.rect = r; })
      .Method("CaptureShot", &CaptrueScreenShot::CaptureShot)
      // A frame routine: calling it starts it on the component.
      .Method("CaptureToShare", [](CaptrueScreenShot& c, engine::Camera* camera, const engine::Rect& r) {
        c.StartRoutine(c.CaptureToShare(camera, r));
      });
  lua::Class<BrowserHelper>(vm, "ZvFramework.BrowserHelper", "BrowserHelper")
      .Base<engine::Component>()
      .Property(
          "webView", [](BrowserHelper& b) { return b.webView.Get(); },
          [](BrowserHelper& b, engine::WebView* w) { b.webView = engine::Ref<engine::WebView>(w); })
      .Property(
          "embeddedBrowser", [](BrowserHelper& b) { return b.embeddedBrowser.Get(); },
          [](BrowserHelper& b, engine::Component* c) { b.embeddedBrowser = engine::Ref<engine::Component>(c); })
      .Property(
          "browserObj", [](BrowserHelper& b) { return b.browserObj.Get(); },
          [](BrowserHelper& b, engine::SceneObject* o) { b.browserObj = engine::Ref<engine::SceneObject>(o); })
      .Method("LoadPage", &BrowserHelper::LoadPage)
      .Method("GetWebView", &BrowserHelper::GetWebView)
      .Method("GetEmbeddedBrowser", &BrowserHelper::GetEmbeddedBrowser);
}

void RegisterPlatformComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  if (!registry.Has("CaptrueScreenShot")) registry.Register<CaptrueScreenShot>("CaptrueScreenShot");
  if (!registry.Has("BrowserHelper")) registry.Register<BrowserHelper>("BrowserHelper");
}

}  // namespace ZvFramework
