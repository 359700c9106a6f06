#pragma once
// The shell's one table of settings: built-in defaults, then "config.txt", then the override
// document of the encrypted settings store. Lua reads and writes it at run time, so every field
// name here is part of the contract with the scripts.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZvFramework {

struct IpPort {
  std::string ip;  // a bare host or address, or a full base address starting with "http"
  std::string port;
};

enum class DownloadType : int32_t { NewDownload = 1, NexoDownload = 2, HttpClientDownload = 3 };

struct AppConst {
  // Constants of the formats and the directory layout.
  static constexpr const char* AssetDir = "StreamingAssets";
  static constexpr const char* ZipDirName = "Zips";
  static constexpr const char* InitFile = "init.txt";
  static constexpr const char* InitLuaBundle = "lua";
  static constexpr const char* LuaBundleFile = "luabundle.txt";
  static constexpr const char* HotresVersion = "version.txt";
  static constexpr const char* HotresRemoteVersion = "version_remote.txt";
  static constexpr const char* HotresVersionNum = "version_num.txt";
  static constexpr const char* ResRootDir = "exportRes/hotres1";
  static constexpr const char* BundleDataName = "res_bundle_data.dat";
  static constexpr const char* MemoryBundleFile = "menory.txt";
  static constexpr const char* EncryptExtName = ".bytes";
  static constexpr const char* LuaTempDir = "Lua/";
  static constexpr const char* binKey = "JpAcyz87";
  static constexpr const char* binKey1 = "QlPusv20";
  static constexpr const char* binKey2 = "TmQzxq75";
  static constexpr bool LuaByteMode = false;
  static constexpr int TimerInterval = 1;
  static constexpr const char* AppName = "zvgame";

  // Settings (defaults; see ResetToDefaults).
  static inline bool UpdateMode = true;
  static inline bool UpdateCheck = true;
  static inline bool LuaBundleMode = true;
  static inline bool ResBundleMode = true;
  static inline bool Visitor = false;
  static inline bool GM = false;
  static inline bool isReleaseEnvironment = true;
  static inline std::string ExcuteEnvironment = "DEFAULT";
  static inline std::string Environment = "PROD";
  static inline std::string VersionFlag = "PROD";
  static inline std::string UpdateUrl = "http://127.0.0.1/game_manager/GMServlet";
  static inline std::string CheckStopServerUrl = "http://127.0.0.1/game_manager/GMServlet";
  static inline std::vector<std::string> UpdateUrls;
  static inline std::vector<std::string> CheckStopServerUrls;
  static inline std::string ApkName = "/vorep.apk";
  static inline bool EnableInstallApk = false;
  static inline std::string Channel = "Default";
  static inline std::string UpdateChannel;
  static inline std::string ChannelCode = "GF0SN10000";
  static inline std::string GameIp = "127.0.0.1";
  static inline std::string GamePort = "8888";
  static inline std::string WebIp = "127.0.0.1";
  static inline std::string WebPort = "80";
  static inline std::vector<IpPort> WebIps;
  static inline std::string Version = "1.1.21.1208";
  static inline std::string ConfigName = "config.txt";
  static inline bool AppStartUpFirst = false;
  static inline int32_t SocketPort = 0;
  static inline std::string SocketAddress;
  static inline bool showAssertDialog = false;
  static inline bool isDotBeforeLogin = true;
  static inline bool isGameDotEnable = true;
  static inline std::string clientIp;
  static inline DownloadType UseDownloadType = DownloadType::NewDownload;
  static inline int32_t dowloadRetryTimes = 2;
  // Seconds without a byte after which a download request fails (config "DownloadStallSeconds"):
  // with the nine attempts of a unit, a CDN that stalls every request ends in about a minute.
  static inline int32_t DownloadStallSeconds = 7;
  // The package's scripts are encrypted (config "EncryptedScripts", which `zvpack package
  // --encrypt-scripts` writes): an update that brings a plain script is refused.
  static inline bool EncryptedScripts = false;
  static inline int32_t downloadMergeFile = 1;
  static inline std::string ReferenceChannel;
  static inline bool ZvLoadingTest = false;
  static inline bool ZvTestStopServerUrl = false;
  static inline bool ZvLoadingTestDownloadAll = true;
  static inline bool ZvZipVerifyMd5 = false;
  static inline bool ZvModule0InApk = true;
  static inline bool ZvUseConfigGameIp = true;
  static inline std::string ZvSubChannel = "def";
  static inline std::vector<std::string> LogFlag;
  static inline int32_t ZvStoreType = 0;
  static inline int32_t ZvUpdataUrlIndex = 0;
  static inline int32_t ZvGooglePlayReviewVersion = 0;
  static inline bool ZvGPRM = true;
  static inline std::string DefaultLanguage = "en";
  static inline int32_t CSVersion = 14;
  // Built-in channel tables (operator deployment data).
  static std::map<std::string, std::string> BuiltInReqParamV();
  static std::map<std::string, std::string> BuiltInCustomSubChannels();
  static inline std::map<std::string, std::string> reqParamV = BuiltInReqParamV();
  static inline std::map<std::string, std::string> customSubChannelDict = BuiltInCustomSubChannels();

  // Endpoint selection and rotation over WebIps; all of them do nothing while WebIps is empty.
  static void InitWebIp();
  static void NextWebIp();
  static void InitUpdateUrl();
  static void NextUpdateUrl();
  static void InitCheckStopServerUrl();
  static void NextCheckStopServerUrl();

  static std::string AppVersion();
  static std::string BundleType();
  static std::string FrameworkRoot();
  static std::string getReqParamV();
  static std::string GetCustomSubChannel();

  // Puts every setting back to its built-in default (a fresh process; tests use it).
  static void ResetToDefaults();
};

}  // namespace ZvFramework
