#pragma once
// The bridge between the game and the app's platform SDK (login, payment, sharing, device ids,
// clipboard, package install, attribution events). Calls go to the SDK by method name; the SDK
// answers later with text messages to named methods of this component (ReceiveMessage), which
// hand them to the Lua module "BridgeSDK". It also runs the WeChat and QQ OAuth login flow.
//
// On this desktop player the SDK is SdkStandIn, a method table read from the package's
// "platform_sdk.json"; its messages arrive on a later frame, on the main thread, from OnFrame.
//
// Settings read from the table's "_settings" object (none of the credentials is built in and none
// is ever logged; logged addresses have their query values masked):
//   WechatAPPID, WechatAPPSecret, QQAPPID, QQAPPKey   OAuth client credentials
//   WechatApiHost   scheme and host of the WeChat endpoints (default "https://api.weixin.qq.com")
//   QQApiHost       scheme and host of the QQ endpoints (default "https://graph.qq.com")
//   QQRedirectHost  scheme and host of the registration server the QQ redirect URI points to
//   AnalyticsStatus what the analytics SDK's dependency check reports ("Available" sets
//                   IsAnalyticsOK; default "Unavailable": the desktop has no analytics SDK)
//
// Main thread only, except IsAnalyticsOK.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "platform/sdk_stand_in.h"

namespace ZvFramework {

enum class WebLoginType : int { QQ = 0, Wechat = 1 };

class NativeBridge : public engine::Component {
 public:
  static NativeBridge* Instance() { return _instance; }
  static bool IsAnalyticsOK() { return _isAnalyticsOK.load(); }

  // OAuth endpoint formats ("{0}".. placeholders), built from the host settings at creation.
  static inline std::string UrlWechatGetToken;
  static inline std::string UrlWechatGetInfo;
  static inline std::string UrlQQGetToken;
  static inline std::string UrlQQGetUnionId;
  static inline std::string UrlQQRedirect;

  std::string WechatAPPID;
  std::string WechatAPPSecret;
  std::string QQAPPID;
  std::string QQAPPKey;
  WebLoginType currType = WebLoginType::Wechat;
  nlohmann::json loginJson = nlohmann::json::object();
  engine::Ref<engine::SceneObject> Browserobj;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }

  // Generic calls. A failing SDK call throws to the caller.
  void NativeCall(const std::string& method);
  std::string NativeCallNoArgs(const std::string& method);
  // The answer as a decimal int; 0 when it is not one.
  int NativeCall_Int_Method(const std::string& method);
  std::string NativeCallArgs1(const std::string& method, const std::string& arg1);

  std::string GetDeviceId();
  std::string GetIMEI(int slotId);
  std::string GetMEID();
  std::string GetInstallSource();
  void Login(const std::string& call);
  void WeChatLogin(const std::string& state);
  void Logout();
  void Customer();
  void BindPhone();
  void Pay(const std::string& call, const std::string& order);
  void Share(const std::string& call, const std::string& para);
  void InstallAPK(const std::string& apkPath);
  void UploadUserInfo(const std::string& userInfo);
  void CopyTextToClipboard(const std::string& content);
  void UpdatePhoto(const std::string& fileName);
  void GooglePayNoyifyResult(const std::string& result);
  // Hands every purchase of the SDK's JSON array to BridgeSDK.PayCallback, in order.
  std::string GoogleQureyPurchaseJson();

  // The text CopyTextToClipboard put on the device's clipboard.
  std::string GetTextFromClipboard();
  // "1.0.3" -> 10003, "2.5" -> 20500; 0 for more than three parts.
  static int VersionString2Int(const std::string& version);
  // IPv4 addresses (not loopback) of `defHostName`, or of this host when empty; {defHostName} on
  // any error.
  static std::vector<std::string> GetIpList(const std::string& defHostName);
  void InitSDK() {}
  void ShowBrowserUI(int, engine::SceneObject*) {}
  void HideBrowserUI();

  // OAuth: the second step (the code is exchanged for a token), only while the scene "main" runs.
  void GetAccessToken(const std::string& code);
  void WechatLoginCallback(const std::string& str);

  // Messages of the SDK.
  void OnLoginCallback(const std::string& result);
  void OnPayCallBack(const std::string& result);
  void OnGooglePayCallBack(const std::string& result);
  void OnShareCallBack(const std::string& result);
  void OnCommonCallback(const std::string& result);
  void OnSelectImageCallBack(const std::string& result);
  void OnGetIDFACallback(const std::string& result);
  void GAME_MIIT_CALL_BACK(const std::string& _result);
  void OnExitCallBack(const std::string& result);
  // Invokes the message method `method` by name, as the SDK does; false (logged) for a name this
  // component has no method of.
  bool ReceiveMessage(const std::string& method, const std::string& text);

  // The SDK this bridge talks to; tests and tools may replace its table.
  SdkStandIn& Sdk() { return m_sdk; }
  void SetSdk(SdkStandIn sdk);

  // The URL with every query value replaced by "***", for log lines.
  static std::string MaskedUrl(const std::string& url);

  static void ResetForTests();

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  std::string CallSdk(const std::string& method, const std::vector<std::string>& args);
  void ApplySettings();
  void StartAnalyticsCheck();
  engine::Routine IEGetToken(std::string url);
  engine::Routine IEGetUnionId(std::string url);

  static inline NativeBridge* _instance = nullptr;
  static inline std::atomic<bool> _isAnalyticsOK{false};

  SdkStandIn m_sdk;
  std::jthread m_analyticsCheck;
};

}  // namespace ZvFramework
