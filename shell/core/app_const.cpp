/*
 * Builds the service addresses from WebIps and derives version and channel values from the
 * settings. The index of the chosen entry is kept in the stored settings, not in a field.
 * InitWebIp has to run before the two Init methods for the URLs, which only format the current
 * WebIp and WebPort; the Next methods for the URLs do both steps. The fields are static and used
 * without a lock.
 */
#include "core/app_const.h"

#include "engine/runtime/application.h"
#include "engine/storage/stored_settings.h"
#include "engine/text/composite_format.h"

namespace ZvFramework {

namespace {

constexpr const char* kWebIpIndexKey = "cur_web_ip_index";

// Address and port change together; an index outside the list changes nothing and gives false.
bool SelectWebIp(int index) {
  if (index < 0 || index >= static_cast<int>(AppConst::WebIps.size())) return false;
  AppConst::WebIp = AppConst::WebIps[index].ip;
  AppConst::WebPort = AppConst::WebIps[index].port;
  return true;
}

// A WebIp that starts with "http" is taken as a complete base, so only the path is appended and
// WebPort is not used. Otherwise scheme and port are added: "host" and "80" put the path after
// host:80/.
std::string BuildWebUrl(const char* path) {
  if (AppConst::WebIp.rfind("http", 0) == 0) return engine::Format("{0}/{1}", AppConst::WebIp, path);
  return engine::Format("http://{0}:{1}/{2}", AppConst::WebIp, AppConst::WebPort, path);
}

}  // namespace

// Index 0 is used when nothing is stored; a stored index that does not fit the list leaves WebIp
// and WebPort as configured.
void AppConst::InitWebIp() {
  if (WebIps.empty()) return;
  SelectWebIp(engine::StoredSettings::GetInt(kWebIpIndexKey, 0));
}

void AppConst::NextWebIp() {
  if (WebIps.empty()) return;
  const int i = engine::StoredSettings::GetInt(kWebIpIndexKey, 0);
  const int count = static_cast<int>(WebIps.size());
  // An index outside the list is left alone: the configured address stays in use.
  if (i < 0 || i >= count) return;
  // Wraps around: with three entries, index 1 goes to 2, and index 2 goes to (2 + 1) % 3 = 0.
  const int j = (i + 1) % count;
  engine::StoredSettings::SetInt(kWebIpIndexKey, j);
  SelectWebIp(j);
}

void AppConst::InitUpdateUrl() {
  if (WebIps.empty()) return;
  UpdateUrl = BuildWebUrl("UpdateUrl");
}

// The stored index is shared with NextCheckStopServerUrl, so a rotation here also moves the
// other's starting point; CheckStopServerUrl keeps its text until it is rebuilt.
void AppConst::NextUpdateUrl() {
  if (WebIps.empty()) return;
  NextWebIp();
  InitUpdateUrl();
}

void AppConst::InitCheckStopServerUrl() {
  if (WebIps.empty()) return;
  CheckStopServerUrl = BuildWebUrl("CheckStopServerUrl");
}

void AppConst::NextCheckStopServerUrl() {
  if (WebIps.empty()) return;
  NextWebIp();
  InitCheckStopServerUrl();
}

// With the defaults this is "1.1.21.1208_PROD".
std::string AppConst::AppVersion() { return engine::Format("{0}_{1}", Version, VersionFlag); }

std::string AppConst::BundleType() { return getReqParamV(); }

std::string AppConst::FrameworkRoot() { return engine::Application::dataPath() + "/" + AppName; }

// The channel table wins over the platform: its built-in entry for "Vivo" gives "3" on any device.
// Only a channel missing from the table falls back to "ios" on an iPhone or in the macOS editor,
// and to "1" elsewhere.
std::string AppConst::getReqParamV() {
  if (auto it = reqParamV.find(Channel); it != reqParamV.end()) return it->second;
  const auto platform = engine::Application::platform();
  if (platform == engine::RuntimePlatform::IPhonePlayer || platform == engine::RuntimePlatform::OSXEditor) return "ios";
  return "1";
}

std::string AppConst::GetCustomSubChannel() {
  if (auto it = customSubChannelDict.find(Channel); it != customSubChannelDict.end()) return it->second;
  return {};
}

// Repeats the initialisers in the header, so a changed default has to be changed in both places.
// The two channel tables are rebuilt, which drops entries added at run time.
void AppConst::ResetToDefaults() {
  UpdateMode = true;
  UpdateCheck = true;
  LuaBundleMode = true;
  ResBundleMode = true;
  Visitor = false;
  GM = false;
  isReleaseEnvironment = true;
  ExcuteEnvironment = "DEFAULT";
  Environment = "PROD";
  VersionFlag = "PROD";
  UpdateUrl = "http://127.0.0.1/game_manager/GMServlet";
  CheckStopServerUrl = UpdateUrl;
  UpdateUrls.clear();
  CheckStopServerUrls.clear();
  ApkName = "/vorep.apk";
  EnableInstallApk = false;
  Channel = "Default";
  UpdateChannel.clear();
  ChannelCode = "GF0SN10000";
  GameIp = "127.0.0.1";
  GamePort = "8888";
  WebIp = "127.0.0.1";
  WebPort = "80";
  WebIps.clear();
  Version = "1.1.21.1208";
  ConfigName = "config.txt";
  AppStartUpFirst = false;
  SocketPort = 0;
  SocketAddress.clear();
  showAssertDialog = false;
  isDotBeforeLogin = true;
  isGameDotEnable = true;
  clientIp.clear();
  UseDownloadType = DownloadType::NewDownload;
  dowloadRetryTimes = 2;
  DownloadStallSeconds = 7;
  EncryptedScripts = false;
  downloadMergeFile = 1;
  ReferenceChannel.clear();
  ZvLoadingTest = false;
  ZvTestStopServerUrl = false;
  ZvLoadingTestDownloadAll = true;
  ZvZipVerifyMd5 = false;
  ZvModule0InApk = true;
  ZvUseConfigGameIp = true;
  ZvSubChannel = "def";
  LogFlag.clear();
  ZvStoreType = 0;
  ZvUpdataUrlIndex = 0;
  ZvGooglePlayReviewVersion = 0;
  ZvGPRM = true;
  DefaultLanguage = "en";
  CSVersion = 14;
  reqParamV = BuiltInReqParamV();
  customSubChannelDict = BuiltInCustomSubChannels();
}

// Channel name -> request parameter "v" of the version service.
std::map<std::string, std::string> AppConst::BuiltInReqParamV() {
  return {
      {"Default", "1"}, {"GooglePlay", "1"},   {"GooglePlay2", "1"}, {"Official", "1"},     {"OfficialVN", "1"},
      {"Huawei", "1"},  {"Samsung", "2"},      {"Oppo", "2"},        {"Vivo", "3"},         {"Xiaomi", "3"},
      {"Amazon", "3"},  {"TestFlightCN", "3"}, {"AppStore", "ios"},  {"AppStoreVN", "ios"}, {"TestFlight", "ios"},
  };
}

// Channel name -> sub-channel name reported to telemetry.
std::map<std::string, std::string> AppConst::BuiltInCustomSubChannels() {
  return {{"GooglePlay2", "gp2"}, {"OfficialVN", "offvn"}, {"AppStoreVN", "asvn"}, {"TestFlight", "tf"}};
}

}  // namespace ZvFramework
