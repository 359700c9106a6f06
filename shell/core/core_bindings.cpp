// The application constants and the manager base classes as the scripts see them.

#include "core/core_bindings.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/app_const.h"
#include "core/base.h"
#include "core/facade.h"
#include "core/timer_manager.h"
#include "lua/class_builder.h"
#include "lua/table.h"

namespace ZvFramework {

using std::string;

namespace {

// The class table that carries DownloadType's values for the scripts.
struct DownloadTypeTable {};

// A timer target written in Lua: a table whose TimerUpdate the timer calls as a method.
struct LuaTimerTarget : ITimerBehaviour {
  explicit LuaTimerTarget(lua::Table t) : table(std::move(t)) {}
  void TimerUpdate() override {
    if (lua::Function update = table.GetFunction("TimerUpdate")) update.Call(table);
  }
  lua::Table table;
};

// TimerInfo.New(className, target): the info owns its Lua target.
std::shared_ptr<TimerInfo> NewLuaTimerInfo(const string& className, const lua::Table& target) {
  auto behaviour = target ? std::make_shared<LuaTimerTarget>(target) : nullptr;
  return std::shared_ptr<TimerInfo>(new TimerInfo(className, behaviour.get()),
                                    [behaviour](TimerInfo* info) { delete info; });
}

}  // namespace

void BindCoreClasses(lua::Vm& vm) {
  lua::Class<IpPort>(vm, "ZvFramework.IpPort", "IpPort")
      .Constructor<>()
      .Field("ip", &IpPort::ip)
      .Field("port", &IpPort::port);
  lua::Class<DownloadTypeTable>(vm, "ZvFramework.DownloadType", "DownloadType")
      .Constant("NewDownload", static_cast<int32_t>(DownloadType::NewDownload))
      .Constant("NexoDownload", static_cast<int32_t>(DownloadType::NexoDownload))
      .Constant("HttpClientDownload", static_cast<int32_t>(DownloadType::HttpClientDownload));
  lua::Class<AppConst>(vm, "ZvFramework.AppConst", "AppConst")
      .Constant("AssetDir", string(AppConst::AssetDir))
      .Constant("ZipDirName", string(AppConst::ZipDirName))
      .Constant("HotresVersion", string(AppConst::HotresVersion))
      .Constant("HotresVersionNum", string(AppConst::HotresVersionNum))
      .Constant("InitFile", string(AppConst::InitFile))
      .Constant("InitLuaBundle", string(AppConst::InitLuaBundle))
      .Constant("LuaBundleFile", string(AppConst::LuaBundleFile))
      .Constant("HotresRemoteVersion", string(AppConst::HotresRemoteVersion))
      .Constant("ResRootDir", string(AppConst::ResRootDir))
      .Constant("BundleDataName", string(AppConst::BundleDataName))
      .Constant("MemoryBundleFile", string(AppConst::MemoryBundleFile))
      .Constant("EncryptExtName", string(AppConst::EncryptExtName))
      .Constant("LuaTempDir", string(AppConst::LuaTempDir))
      .Constant("binKey", string(AppConst::binKey))
      .Constant("binKey1", string(AppConst::binKey1))
      .Constant("binKey2", string(AppConst::binKey2))
      .Constant("LuaByteMode", AppConst::LuaByteMode)
      .Constant("TimerInterval", AppConst::TimerInterval)
      .Constant("AppName", string(AppConst::AppName))
      .StaticProperty("UpdateMode", &AppConst::UpdateMode)
      .StaticProperty("UpdateCheck", &AppConst::UpdateCheck)
      .StaticProperty("LuaBundleMode", &AppConst::LuaBundleMode)
      .StaticProperty("ResBundleMode", &AppConst::ResBundleMode)
      .StaticProperty("Visitor", &AppConst::Visitor)
      .StaticProperty("GM", &AppConst::GM)
      .StaticProperty("isReleaseEnvironment", &AppConst::isReleaseEnvironment)
      .StaticProperty("ExcuteEnvironment", &AppConst::ExcuteEnvironment)
      .StaticProperty("Environment", &AppConst::Environment)
      .StaticProperty("VersionFlag", &AppConst::VersionFlag)
      .StaticProperty("UpdateUrl", &AppConst::UpdateUrl)
      .StaticProperty("CheckStopServerUrl", &AppConst::CheckStopServerUrl)
      .StaticProperty("Channel", &AppConst::Channel)
      .StaticProperty("UpdateChannel", &AppConst::UpdateChannel)
      .StaticProperty("ChannelCode", &AppConst::ChannelCode)
      .StaticProperty("GameIp", &AppConst::GameIp)
      .StaticProperty("GamePort", &AppConst::GamePort)
      .StaticProperty("WebIp", &AppConst::WebIp)
      .StaticProperty("WebPort", &AppConst::WebPort)
      .StaticProperty("Version", &AppConst::Version)
      .StaticProperty("AppStartUpFirst", &AppConst::AppStartUpFirst)
      .StaticProperty("SocketPort", &AppConst::SocketPort)
      .StaticProperty("SocketAddress", &AppConst::SocketAddress)
      .StaticProperty("showAssertDialog", &AppConst::showAssertDialog)
      .StaticProperty("isDotBeforeLogin", &AppConst::isDotBeforeLogin)
      .StaticProperty("isGameDotEnable", &AppConst::isGameDotEnable)
      .StaticProperty("clientIp", &AppConst::clientIp)
      .StaticProperty("dowloadRetryTimes", &AppConst::dowloadRetryTimes)
      .StaticProperty("downloadMergeFile", &AppConst::downloadMergeFile)
      .StaticProperty("ReferenceChannel", &AppConst::ReferenceChannel)
      .StaticProperty("ZvLoadingTest", &AppConst::ZvLoadingTest)
      .StaticProperty("ZvUseConfigGameIp", &AppConst::ZvUseConfigGameIp)
      .StaticProperty("ZvSubChannel", &AppConst::ZvSubChannel)
      .StaticProperty("ZvGooglePlayReviewVersion", &AppConst::ZvGooglePlayReviewVersion)
      .StaticProperty("ZvGPRM", &AppConst::ZvGPRM)
      .StaticProperty("UpdateUrls", &AppConst::UpdateUrls)
      .StaticProperty("CheckStopServerUrls", &AppConst::CheckStopServerUrls)
      .StaticProperty("ApkName", &AppConst::ApkName)
      .StaticProperty("EnableInstallApk", &AppConst::EnableInstallApk)
      .StaticProperty("WebIps", &AppConst::WebIps)
      .StaticProperty("ConfigName", &AppConst::ConfigName)
      // An int on the Lua side, like every enumeration; a number outside DownloadType is refused.
      .StaticProperty(
          "UseDownloadType", [] { return static_cast<int32_t>(AppConst::UseDownloadType); },
          [](int32_t type) {
            if (type < static_cast<int32_t>(DownloadType::NewDownload) ||
                type > static_cast<int32_t>(DownloadType::HttpClientDownload))
              throw std::invalid_argument("UseDownloadType: " + std::to_string(type) + " is no DownloadType");
            AppConst::UseDownloadType = static_cast<DownloadType>(type);
          })
      .StaticProperty("DownloadStallSeconds", &AppConst::DownloadStallSeconds)
      .StaticProperty("EncryptedScripts", &AppConst::EncryptedScripts)
      .StaticProperty("ZvTestStopServerUrl", &AppConst::ZvTestStopServerUrl)
      .StaticProperty("ZvLoadingTestDownloadAll", &AppConst::ZvLoadingTestDownloadAll)
      .StaticProperty("ZvZipVerifyMd5", &AppConst::ZvZipVerifyMd5)
      .StaticProperty("ZvModule0InApk", &AppConst::ZvModule0InApk)
      .StaticProperty("LogFlag", &AppConst::LogFlag)
      .StaticProperty("ZvStoreType", &AppConst::ZvStoreType)
      .StaticProperty("ZvUpdataUrlIndex", &AppConst::ZvUpdataUrlIndex)
      .StaticProperty("reqParamV", &AppConst::reqParamV)
      .StaticProperty("customSubChannelDict", &AppConst::customSubChannelDict)
      .StaticMethod("InitUpdateUrl", &AppConst::InitUpdateUrl)
      .StaticMethod("InitCheckStopServerUrl", &AppConst::InitCheckStopServerUrl)
      .StaticProperty("DefaultLanguage", &AppConst::DefaultLanguage)
      .StaticProperty("CSVersion", &AppConst::CSVersion)
      .StaticProperty("AppVersion", &AppConst::AppVersion)
      .StaticProperty("BundleType", &AppConst::BundleType)
      .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
      .StaticMethod("getReqParamV", &AppConst::getReqParamV)
      .StaticMethod("GetCustomSubChannel", &AppConst::GetCustomSubChannel)
      .StaticMethod("InitWebIp", &AppConst::InitWebIp)
      .StaticMethod("NextWebIp", &AppConst::NextWebIp)
      .StaticMethod("NextCheckStopServerUrl", &AppConst::NextCheckStopServerUrl)
      .StaticMethod("NextUpdateUrl", &AppConst::NextUpdateUrl);
  // The registry for the scripts: the process's one facade (never owned by Lua).
  lua::Class<AppFacade>(vm, "ZvFramework.AppFacade", "AppFacade")
      .StaticProperty("Instance", [] { return std::shared_ptr<AppFacade>(&AppFacade::Instance(), [](AppFacade*) {}); })
      .Method("GetManager", &AppFacade::GetManagerComponent)
      .Method("HasCommand", &AppFacade::HasCommand)
      .Method("RemoveManager", &AppFacade::RemoveManager);
  lua::Class<Base>(vm, "ZvFramework.Base", "Base")
      .Base<engine::Component>()
      .Property("facade", [](Base& b) { return std::shared_ptr<AppFacade>(&b.facade(), [](AppFacade*) {}); })
      .Property("LuaManager", [](Base& b) { return b.luaManager<engine::Component>(); })
      .Property("NetManager", [](Base& b) { return b.netManager<engine::Component>(); })
      .Property("SoundManager", [](Base& b) { return b.soundManager<engine::Component>(); })
      .Property("TimerManager", [](Base& b) { return b.timerManager<engine::Component>(); })
      .Property("ObjectPoolManager", [](Base& b) { return b.objectPoolManager<engine::Component>(); })
      .Property("ResourceManager", [](Base& b) { return b.resourceManager<engine::Component>(); })
      .Property("LocalizationManager", [](Base& b) { return b.localizationManager<engine::Component>(); })
      .Method("RegisterMessage",
              [](Base& b, View* view, const std::vector<string>& names) {
                if (view != nullptr) b.RegisterMessage(view, names);
              })
      .Method("RemoveMessage", [](Base& b, View* view, const std::vector<string>& names) {
        if (view != nullptr) b.RemoveMessage(view, names);
      });
  lua::Class<Manager>(vm, "ZvFramework.Manager", "Manager").Base<Base>();
  lua::Class<View>(vm, "ZvFramework.View", "View").Base<Base>().Method("OnMessage", [](View&) {});
  lua::Class<TimerInfo>(vm, "ZvFramework.TimerInfo", "TimerInfo")
      .StaticMethod("New", &NewLuaTimerInfo)
      .Field("tick", &TimerInfo::tick)
      .Field("stop", &TimerInfo::stop)
      .Field("delete", &TimerInfo::delete_)
      .Field("className", &TimerInfo::className)
      .Property("target", [](TimerInfo& info) {
        const auto* lua = dynamic_cast<const LuaTimerTarget*>(info.target);
        return lua != nullptr ? lua->table : lua::Table{};
      });
  lua::Class<TimerManager>(vm, "ZvFramework.TimerManager", "TimerManager")
      .Base<Manager>()
      .Property("Interval", &TimerManager::Interval, &TimerManager::SetInterval)
      .Property("objects", [](TimerManager& t) { return t.Objects(); })
      .Method("StartTimer", &TimerManager::StartTimer)
      .Method("StopTimer", &TimerManager::StopTimer)
      .Method("AddTimerEvent", &TimerManager::AddTimerEvent)
      .Method("RemoveTimerEvent", &TimerManager::RemoveTimerEvent)
      .Method("StopTimerEvent", &TimerManager::StopTimerEvent)
      .Method("ResumeTimerEvent", &TimerManager::ResumeTimerEvent)
      .Method("Run", &TimerManager::Run);
}

}  // namespace ZvFramework
