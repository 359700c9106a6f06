#include "update/check_game_version.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "crypto/des_encrypt.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "dialogs/abonormal.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/platform_services.h"
#include "engine/storage/stored_settings.h"
#include "engine/text/composite_format.h"
#include "engine/web/http_client.h"
#include "localization/localization_manager.h"
#include "luahost/util.h"
#include "platform/native_bridge.h"
#include "platform/web_post.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"

namespace Version {

namespace {

using nlohmann::json;
using ZvFramework::Abonormal;
using ZvFramework::AppConst;
using ZvFramework::LoadingStage;
using ZvFramework::UpdateManager;
using ZvFramework::WebPost;
using ZvGame::ZvDebug;

constexpr const char* kUrlIndexKey = "ZvUpdataUrlIndex";

// Reply values are read as text; a JSON number gives its decimal text.
std::string TextOf(const json& value, const std::string& key) {
  if (value.is_string()) return value.get<std::string>();
  // An error_code sent as 0 and one sent as "0" both end as the text 0. A fraction such as 3.0
  // keeps its point and is later refused by Parse; null, booleans, arrays and objects throw below.
  if (value.is_number()) return value.dump();
  throw std::runtime_error("\"" + key + "\" is neither text nor a number");
}

std::string Required(const json& data, const std::string& key) {
  const auto it = data.find(key);
  if (it == data.end()) throw std::runtime_error("missing \"" + key + "\"");
  return TextOf(*it, key);
}

// The fallback stands in for an absent key only. A key that is present with null still goes
// through TextOf and throws.
std::string Optional(const json& data, const std::string& key, const std::string& fallback = {}) {
  const auto it = data.find(key);
  return it == data.end() ? fallback : TextOf(*it, key);
}

// Integer text as the server writes it: optional sign and surrounding blanks, nothing else.
template <class T>
bool TryParse(const std::string& text, T& out) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const auto last = text.find_last_not_of(" \t\r\n");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // from_chars accepts a minus but no plus, so the plus is skipped by hand: " +12 " is trimmed to
  // "+12" and read as 12.
  if (*begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, out);
  // The end test refuses trailing characters. For "12a" the result is false although out already
  // holds 12, so callers must look at the result before the value. A number too large for T also
  // gives false.
  return ec == std::errc() && ptr == end;
}

template <class T>
T Parse(const std::string& text, const std::string& key) {
  T value{};
  if (!TryParse(text, value)) throw std::runtime_error("\"" + key + "\" is not an integer: " + text);
  return value;
}

void Quit() { engine::Application::Quit(); }

constexpr std::size_t kApkFragmentSize = 1048576;
// Platform-service operations of the SDK, asked for when no bridge runs.
constexpr const char* kInstallApk = "InstallAPK";                    // {package path}
constexpr const char* kCopyTextToClipboard = "CopyTextToClipboard";  // {text}

// The platform SDK's installer and clipboard, through the bridge. Without a bridge the request
// goes to the platform services, which record it and serve it only when a host installed a
// handler; otherwise it fails with a log line, as a platform without the service does.
void InstallPackage(const std::string& path) {
  if (ZvFramework::NativeBridge* bridge = ZvFramework::NativeBridge::Instance()) {
    bridge->InstallAPK(path);
  } else if (!engine::PlatformServices::Request(kInstallApk, {path})) {
    engine::Log::Error("InstallAPK: no platform bridge runs to install " + path);
  }
}

void CopyToClipboard(const std::string& text) {
  if (ZvFramework::NativeBridge* bridge = ZvFramework::NativeBridge::Instance()) {
    bridge->CopyTextToClipboard(text);
  } else if (!engine::PlatformServices::Request(kCopyTextToClipboard, {text})) {
    engine::Log::Warning("CopyTextToClipboard: no platform bridge runs; nothing was copied");
  }
}

// Logs on "load" and sends the same text as a telemetry dot.
// An address of the reply, deciphered with the package's DES key. One that does not decipher
// was almost always enciphered with another package's key: the error says so.
std::string DecryptAddress(const std::string& cipherText, const std::string& key) {
  try {
    return ZvFramework::DESEncrypt::decrypt(cipherText);
  } catch (const std::exception& e) {
    throw std::runtime_error("the update service's \"" + key + "\" address does not decrypt with this package's key (" +
                             e.what() +
                             "): the service was set up with another package's keys file; give it this package's");
  }
}

// Logs on "load" and sends the same text as a telemetry dot.
void LogAndDot(const std::string& text) {
  ZvDebug::Log("load", text);
  WebPost::Instance().PostDot(text);
}

bool OnWindows() {
  const auto platform = engine::Application::platform();
  return platform == engine::RuntimePlatform::WindowsPlayer || platform == engine::RuntimePlatform::WindowsEditor;
}

std::string LanguageCode() {
  auto* languages = ZvFramework::AppFacade::Instance().GetManager<ZvFramework::LocalizationManager>(
      ZvFramework::ManagerName::Localization);
  return languages != nullptr ? languages->CurrentLanguageCode() : AppConst::DefaultLanguage;
}

}  // namespace

std::string CheckGameVersion::PlatformDirectory() {
  // The macOS platforms share the iOS folder. A platform without a case leaves the switch and gets
  // "Linux".
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android:
      return "Android";
    case engine::RuntimePlatform::IPhonePlayer:
    case engine::RuntimePlatform::OSXPlayer:
    case engine::RuntimePlatform::OSXEditor:
      return "iOS";
    case engine::RuntimePlatform::WindowsPlayer:
    case engine::RuntimePlatform::WindowsEditor:
      return "Windows";
    case engine::RuntimePlatform::LinuxPlayer:
      return "Linux";
  }
  return "Linux";
}

int CheckGameVersion::GetResponseCode(const engine::HttpResponse* response) {
  // The -1 matches neither 200 nor 304, so a missing response takes the same path as a bad status.
  return response != nullptr ? response->statusCode() : -1;
}

void CheckGameVersion::RequestUpdateUrl() {
  // shared_from_this() would throw for an object that no shared_ptr owns; locking the weak pointer
  // gives null instead, which can be logged.
  std::shared_ptr<CheckGameVersion> self = weak_from_this().lock();
  if (!self) {
    engine::Log::Error(
        "CheckGameVersion.RequestUpdateUrl: create the check with CheckGameVersion::Create(); "
        "its request and dialogs keep it alive through a shared_ptr");
    return;
  }
  LogAndDot("访问UpdateUrl = " + AppConst::UpdateUrl);
  ZvFramework::LoadingStage::HideLoadingText();
  ZvFramework::LoadingStage::DisplayLoading();

  // Built anew on each call, so a retry picks up the endpoint that NextUpdateUrl selected after a
  // network failure.
  const std::string url = AppConst::UpdateUrl + "?appv=" + AppConst::Version + "&v=" + AppConst::BundleType() +
                          "&langCode=" + LanguageCode();
  auto request = engine::HttpRequest::Create(
      url, engine::HTTPMethods::Get,
      [self](engine::HttpRequest& done, engine::HttpResponse* response) { self->HandleReply(done, response); });
  request->AddField("cmd", "version");
  request->AddField("param", !AppConst::UpdateChannel.empty() ? AppConst::UpdateChannel : AppConst::Channel);
  request->AddField("type", PlatformDirectory());
  request->AddField("version", AppConst::AppVersion());
  request->SetConnectTimeout(ConnectTimeout);
  request->SetTimeout(Timeout);
  request->Send();
}

void CheckGameVersion::HandleReply(engine::HttpRequest& request, engine::HttpResponse* response) {
  auto self = shared_from_this();
  const int status = GetResponseCode(response);
  if (request.state() != engine::HTTPRequestStates::Finished || (status != 200 && status != 304)) {
    Abonormal::Show(
        engine::Format("Error({0}): Network connection failed", ERROR_NETWORK), [self] { self->RequestUpdateUrl(); },
        Quit);
    // The retry goes to the next endpoint, whatever the player answers.
    const std::string failedUrl = AppConst::UpdateUrl;
    AppConst::NextUpdateUrl();
    const std::string state = engine::HTTPRequestStateName(request.state());
    ZvDebug::RLog("连接服务器失败，请检查网络 " + failedUrl);
    ZvFramework::LOG::Error("version request failed: " + failedUrl + " answered " +
                            (status > 0 ? "HTTP " + std::to_string(status) : std::string("nothing")) + " (" +
                            engine::HTTPRequestStateName(request.state()) + ")");
    ZvDebug::RLog("req.State = " + state);
    WebPost::Instance().PostDot(engine::Format("连接失败 {0},State={1}", failedUrl, state));
  } else {
    try {
      const std::string text = response->dataAsText();
      ZvDebug::Log("UpdateUrl返回json = " + text);
      const json data = json::parse(text);
      ZvDebug::Log(data.dump());
      if (!data.is_object() || !data.contains("error_code") || !data.contains("version"))
        throw std::runtime_error("data format error");
      const int code = Parse<int>(TextOf(data["error_code"], "error_code"), "error_code");
      ZvDebug::Log(engine::Format("RequestUpdateUrl code {0}", code));
      if (code != 0) throw std::runtime_error("code " + std::to_string(code));
      const json& versions = data["version"];
      if (!versions.is_array() || versions.empty() || !versions[0].is_object())
        throw std::runtime_error("\"version\" holds no version entry");
      CheckUpdate(versions[0]);
    } catch (const std::exception& e) {
      ZvFramework::LOG::Error(engine::Format("json parse error {0}", std::string(e.what())));
      ZvDebug::Log("AppConst.UpdateUrl==" + AppConst::UpdateUrl);
      WebPost::Instance().PostDot("Error(1001) 更新检查失败，重试");
      Abonormal::Show(
          engine::Format("Error({0}): Data format invalid", ERROR_DATA_INVALID), [self] { self->RequestUpdateUrl(); },
          Quit);
    }
  }
  request.Abort();  // no effect once finished; the client drops the request after this call
}

void CheckGameVersion::CheckUpdate(const json& data) {
  ZvDebug::Log("load", "CheckUpdate() 分析访问UpdateUrl返回的JSON数据");
  const std::string apkurl = DecryptAddress(Required(data, "apkurl"), "apkurl");

  const auto urls = data.find("urls");
  if (urls == data.end()) throw std::runtime_error("missing \"urls\"");
  if (!urls->is_array() || urls->empty()) throw std::runtime_error("\"urls\" holds no address");
  const int count = static_cast<int>(urls->size());
  // A negative stored index (a damaged settings file) still selects an address of the list.
  const int index = ((AppConst::ZvUpdataUrlIndex % count) + count) % count;
  engine::StoredSettings::SetInt(kUrlIndexKey, index);
  engine::StoredSettings::Save();
  const std::string url = DecryptAddress(TextOf((*urls)[index], "urls"), "urls");
  AppConst::ZvUpdataUrlIndex = index + 1;
  ZvDebug::Log("ASTC_RGBA_8x8资源下载地址：" + url);
  ZvDebug::Log("apk下载地址：" + apkurl);

  const std::string version = Required(data, "version");
  const std::string testModel = Optional(data, "test_model", "0");
  if (data.contains("clientIp")) AppConst::clientIp = Optional(data, "clientIp");
  if (const auto v = Optional(data, "down_type"); !v.empty())
    AppConst::UseDownloadType = static_cast<ZvFramework::DownloadType>(Parse<int32_t>(v, "down_type"));
  if (const auto v = Optional(data, "down_merge"); !v.empty())
    AppConst::downloadMergeFile = Parse<int32_t>(v, "down_merge");
  if (const auto v = Optional(data, "store_type"); !v.empty()) AppConst::ZvStoreType = Parse<int32_t>(v, "store_type");
  if (const auto v = Optional(data, "enable_install_apk"); !v.empty())
    AppConst::EnableInstallApk = Parse<int32_t>(v, "enable_install_apk") == 1;
  if (const auto v = Optional(data, "gg_review_version"); !v.empty())
    AppConst::ZvGPRM = Parse<int32_t>(v, "gg_review_version") < AppConst::ZvGooglePlayReviewVersion;

  ZvFramework::LoadingStage::SetVersionVisible(ZvFramework::Util::IsShowVersion());
  Abonormal::SetUploadBtnVisible(ZvFramework::Util::IsShowUploadLog());
  ZvDebug::Log(engine::Format("CheckUpdate cdnVersion = {0}, lovalVersion = {1}, clientIp = {2}", version,
                              AppConst::Version, AppConst::clientIp));

  const bool windowsWithoutPackageUpdate = OnWindows() && [] {
    if (AppConst::ChannelCode.size() < 4)
      throw std::runtime_error("ChannelCode \"" + AppConst::ChannelCode + "\" is shorter than four characters");
    return AppConst::ChannelCode.substr(0, 4) != "VODO";
  }();
  if (version == AppConst::Version || windowsWithoutPackageUpdate || testModel == "1" || AppConst::ZvLoadingTest) {
    StartHotRes(url);
    return;
  }
  OfferPackageUpdate(data, url, apkurl);
}

void CheckGameVersion::OfferPackageUpdate(const json& data, const std::string& url, const std::string& apkurl) {
  ZvDebug::Log("ab", "apk版本号不同，进入更新apk环节");
  int32_t forceValue = 0;
  const bool forceUpdate = !TryParse(Optional(data, "force_update"), forceValue) || forceValue == 0;
  const int64_t size = Parse<int64_t>(Required(data, "size"), "size");

  std::string text = engine::Format("Tìm phiên bản mới（{0}M），Cập nhật cho phiên bản mới nhất",
                                    ZvFramework::Util::ToByteUnitFormat(size));
  if (engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaCarrierDataNetwork)
    text += "\n\n<size=30>Bạn đang sử dụng giao thông di động</size>";
  Abonormal::SetTitle("Cập nhật phiên bản");
  Abonormal::SetButtonName(forceUpdate ? "hủy" : "bỏ qua", "cập nhật");
  const bool install =
      engine::Application::platform() == engine::RuntimePlatform::Android && AppConst::EnableInstallApk;

  auto self = shared_from_this();
  if (AppConst::ZvSubChannel == "web" || AppConst::ZvSubChannel == "web-agent") {
    auto confirm = [self, install, apkurl] {
      if (install) {
        ZvDebug::Log("load", "===> 直接下载apk，并直接安装");
        self->DownloadApk(apkurl);
      } else {
        ZvDebug::Log("load", "===> 浏览器下载apk");
        ZvFramework::Util::OpenUrl(apkurl);
      }
    };
    auto cancel = [self, forceUpdate, url] {
      if (forceUpdate) {
        LogAndDot("===> 不强更, 退出程序");
        Quit();
      } else {
        LogAndDot("===> 跳过更新，直接StartHotRes");
        self->StartHotRes(url);
      }
    };
    auto copy = [apkurl] { CopyToClipboard(apkurl); };
    Abonormal::ShowAddCopyLink(text, confirm, install, cancel, true, copy, false);
  } else {
    auto confirm = [apkurl] {
      if (engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer) {
        ZvFramework::Util::OpenUrl(apkurl);
      } else {
        ZvFramework::Util::JumpMarketShop("com.zvgame.zazudaz", "com.android.vending");
      }
    };
    auto cancel = [self, forceUpdate, url] {
      if (forceUpdate) {
        ZvDebug::Log("load", "===> 退出程序");
        WebPost::Instance().PostDot("===> 非web, 跳过更新，退出程序");
        Quit();
      } else {
        ZvDebug::Log("load", "===> 跳过更新，直接startGame");
        WebPost::Instance().PostDot("===> 非web, 跳过更新，直接StartHotRes");
        self->StartHotRes(url);
      }
    };
    Abonormal::ShowWithClose(text, confirm, false, cancel, true);
  }
}

void CheckGameVersion::DownloadApk(const std::string& apkurl) {
  LoadingStage::DisplayLoading();
  const std::string path = engine::Application::writableDataPath() + "/apk" + AppConst::ApkName;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::filesystem::remove(path, ec);

  // A body that is not the package (an error page) or that cannot be written is a failure too.
  auto broken = std::make_shared<bool>(false);
  auto request = engine::HttpRequest::Create(apkurl, engine::HTTPMethods::Get);
  request->SetHeader("Cache-Control", "no-cache");
  request->SetStreamFragmentSize(kApkFragmentSize);
  request->OnStreamingData = [path, broken](engine::HttpRequest& r, engine::HttpResponse& response,
                                            const uint8_t* fragment, std::size_t length) {
    if (*broken) return;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (response.isSuccess()) out.write(reinterpret_cast<const char*>(fragment), static_cast<std::streamsize>(length));
    if (!response.isSuccess() || !out) {
      *broken = true;
      engine::Log::Error(response.isSuccess() ? "DownloadApk: cannot write " + path
                                              : "DownloadApk: the server answered " +
                                                    std::to_string(response.statusCode()) + " for the package");
      r.Abort();
    }
  };
  request->OnDownloadProgress = [](engine::HttpRequest&, int64_t done, int64_t total) {
    if (total < done) total = done;  // length not announced
    const float percent = total > 0 ? std::clamp(static_cast<float>(done) / static_cast<float>(total), 0.0f, 1.0f) : 0;
    const std::string description = engine::Format("{0}M/{1}M", ZvFramework::Util::ToByteUnitFormat(done / 10),
                                                   ZvFramework::Util::ToByteUnitFormat(total / 10));
    LoadingStage::UpdateProgress_DownZips(percent, description);
    UpdateManager::Instance().percent = percent;
    UpdateManager::Instance().description = description;
  };
  request->OnFinished = [apkurl, path, broken](engine::HttpRequest& r, engine::HttpResponse* response) {
    std::error_code missing;
    if (r.state() == engine::HTTPRequestStates::Finished && response != nullptr && response->isSuccess() && !*broken &&
        std::filesystem::exists(path, missing)) {
      // The install button of the panel starts the installer again.
      auto install = [path] { InstallPackage(path); };
      LoadingStage::UpdateInstall(install);
      install();
      return;
    }
    engine::Log::Error(std::string("DownloadApk: ") + engine::HTTPRequestStateName(r.state()) + " " + r.error());
    r.Abort();
    // What arrived is no package; on a full disk it would also keep the space taken.
    std::filesystem::remove(path, missing);
    Abonormal::Show(
        "Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?", [apkurl] { DownloadApk(apkurl); }, [] { Quit(); });
  };
  request->Send();
}

void CheckGameVersion::OnTaskCompelete(bool isHotres, bool isSucces) {
  // The loading panel goes first, so that a retry dialog a listener shows is not under it.
  LoadingStage::CloseProgress();
  OnComplete.Invoke(isHotres, isSucces);
  if (OnCompleteCB) OnCompleteCB.Call(isHotres, isSucces);
}

}  // namespace Version
