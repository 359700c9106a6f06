/*
 * Takes the shell from the managers' first activation to running Lua, either directly or through
 * an update path. On that path a coroutine compares the stored package version with the running
 * one, copies packaged files into the data directory when they differ, and then asks for the
 * maintenance state and the version check. Coroutine steps suspend on web requests, while the
 * later steps are chained by callbacks that hold a weak reference to the manager. The routes meet
 * in StartGame, which refreshes the manifest and language before it starts Lua. The stored
 * "LocalVersion" links one run to the next: it is written at the end of a copy and read at the
 * next start.
 */
#include "app/game_manager.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/stop_server_check.h"
#include "core/app_const.h"
#include "crypto/bundle_scramble.h"
#include "crypto/cipher_keys.h"
#include "crypto/crypto_util.h"
#include "diag/log.h"
#include "diag/text_lines.h"
#include "diag/zv_debug.h"
#include "diag/zv_io.h"
#include "diag/zv_startup.h"
#include "dialogs/abonormal.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/secure_store.h"
#include "engine/storage/stored_settings.h"
#include "engine/text/composite_format.h"
#include "engine/web/web_request.h"
#include "localization/localization_manager.h"
#include "luahost/lua_manager.h"
#include "luahost/resource_manager.h"
#include "luahost/thread_manager.h"
#include "luahost/util.h"
#include "net/network_manager.h"
#include "platform/native_bridge.h"
#include "platform/web_post.h"
#include "update/loading_stage.h"

namespace ZvFramework {

namespace fs = std::filesystem;

namespace {

// Does nothing when both paths name the same file, since overwriting would then hit its own
// source. A missing target makes equivalent report an error and return false, so the copy goes
// ahead. Failures are logged, not thrown.
void CopyFileLogged(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::equivalent(from, to, ec)) return;
  fs::create_directories(to.parent_path(), ec);
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
    engine::Log::Error("copy " + from.string() + " to " + to.string() + " failed: " + ec.message());
}

}  // namespace

void GameManager::OnCreate() {
  sceneObject()->DontDestroyOnLoad();
  ThreadManager::Init();
  // The platform SDK addresses its messages to the bridge's own object, kept across scenes
  // like this one (the managers' object holds the eight managers only).
  if (NativeBridge::Instance() == nullptr) {
    engine::SceneObject* bridge = engine::SceneObject::Create("NativeBridge");
    bridge->DontDestroyOnLoad();
    bridge->AddComponent<NativeBridge>();
  }
}

void GameManager::OnFirstActive() {
  engine::Log::Info("加载AB清单开始，在Assets/StreamingAssets/StreamingAssets.assetbundle");
  if (auto* resources = resourceManager()) resources->InitStartUp();
  if (auto* languages = localizationManager()) languages->UpdateLanguageConfig(AppConst::DefaultLanguage);
  // One of these flags is enough to enter the update path; the game starts at once only when all
  // three are off.
  if (AppConst::UpdateMode || AppConst::ZvLoadingTest || AppConst::ZvTestStopServerUrl) {
    StartRoutine(InitUpdate());
  } else {
    StartGame();
  }
  SendInitLogEvent();
}

void GameManager::OnDestroy() {
  // The network is unloaded before Lua is closed, so Unload still runs ahead of the script
  // shutdown.
  if (auto* net = netManager()) net->Unload();
  if (auto* lua = luaManager()) lua->Close();
  engine::Log::Info("~GameManager was destroyed");
}

// Each report has its own try block, so a missing bridge or a failing native call neither skips
// the server event nor interrupts start-up.
void GameManager::SendInitLogEvent() {
  try {
    NativeBridge* bridge = NativeBridge::Instance();
    if (bridge == nullptr) throw std::runtime_error("no native bridge");
    nlohmann::ordered_json event{{"eventType", "app_start"}, {"_custom_data", "xsfcjh"}};
    bridge->NativeCallArgs1("SendAppFlyEvent", event.dump());
  } catch (...) {
  }
  try {
    WebPost::Instance().SendServerEvent("1");
  } catch (...) {
  }
}

engine::Routine GameManager::InitUpdate() {
  ZvStartup::Inst().Stage("进入更新 InitUpdate()", true);
  const std::string localVersion = engine::SecureStore::GetString("LocalVersion", "");
  engine::Log::Info("local apk version = " + localVersion + "; package apk version = " + AppConst::AppVersion());

  // A missing data directory forces the copy even when the version matches, because the stored
  // version says nothing about whether the files are still there.
  if (localVersion != AppConst::AppVersion() || !fs::exists(Util::DataPath()) || AppConst::ZvLoadingTest ||
      AppConst::ZvTestStopServerUrl) {
    ZvGame::ZvDebug::Log("load", "apk版本号不同，说明是package首次启动");
    co_await CopyAssetToDataPath();
  } else {
    AppConst::AppStartUpFirst = false;
    ZvGame::ZvDebug::Log("load", "版本号相同，不用拷贝包内的lua ab");
  }

  // With checking switched off the game starts here. Otherwise this routine ends after sending the
  // request, and StartGame is reached later from the version check's callback.
  if (!AppConst::UpdateCheck && !AppConst::ZvLoadingTest && !AppConst::ZvTestStopServerUrl) {
    StartGame();
    co_return;
  }
  co_await engine::NextFrame{};
  RequestStopServerState();
}

engine::Routine GameManager::CopyAssetToDataPath() {
  AppConst::AppStartUpFirst = true;
  bool copy = false;
  const std::string assetDir = Util::DataPath();
  // The first four characters select the channel family: the default "GF0SN10000" gives "GF0S",
  // which is not "VODO", so a Windows player with that channel keeps an existing data directory.
  const std::string prefix = AppConst::ChannelCode.substr(0, 4);
  const auto platform = engine::Application::platform();
  const std::string package = engine::Application::packageDataPath();

  std::error_code ec;
  // Off Windows, or on the "VODO" channel, the directory is emptied and rebuilt, except in a
  // loading test, which keeps its contents. Other Windows players only get a missing directory
  // created, and copy stays false if it already exists.
  if (platform != engine::RuntimePlatform::WindowsPlayer || prefix == "VODO") {
    copy = true;
    if (!AppConst::ZvLoadingTest) {
      // Emptying a directory that overlaps the package would delete the very files the later steps
      // copy from.
      if (engine::Application::OverlapsPackageData(assetDir)) {
        engine::Log::Error("data directory " + assetDir + " is the package itself; it is not emptied");
      } else if (fs::exists(assetDir)) {
        fs::remove_all(assetDir, ec);
      }
      fs::create_directories(assetDir, ec);
    } else if (!fs::exists(assetDir)) {
      fs::create_directories(assetDir, ec);
    }
  } else if (!fs::exists(assetDir)) {
    copy = true;
    fs::create_directories(assetDir, ec);
  }

  co_await engine::NextFrame{};
  if (auto* resources = resourceManager()) resources->UpdateMainifest();
  if (auto* languages = localizationManager()) languages->UpdateLanguageConfig(AppConst::DefaultLanguage);
  engine::Log::Info(std::string("application init : ") + engine::Application::PlatformName(platform));

  // Leaves before "LocalVersion" is stored, so this test run does not mark the package version as
  // copied.
  if (AppConst::ZvTestStopServerUrl) co_return;
  if (platform != engine::RuntimePlatform::Android && !AppConst::ZvLoadingTest) {
    // Other platforms read the bundles from the package; only the version files are mirrored.
    if (!copy) co_return;
    CopyFileLogged(fs::path(package) / AppConst::HotresVersion, fs::path(assetDir) / AppConst::HotresVersion);
    CopyFileLogged(fs::path(package) / AppConst::HotresVersionNum, fs::path(assetDir) / AppConst::HotresVersionNum);
    // The packaged version file is written under the remote name too, so the local and remote
    // versions start out equal.
    CopyFileLogged(fs::path(package) / AppConst::HotresVersion, fs::path(assetDir) / AppConst::HotresRemoteVersion);
    engine::SecureStore::SetString("LocalVersion", AppConst::AppVersion());
    engine::SecureStore::Save();
    engine::StoredSettings::Save();
    co_return;
  }

  ZvGame::ZvDebug::Log("load", "拷贝包内的lua ab到可写目录: " + assetDir);
  auto list = engine::WebRequest::Get(package + "/" + AppConst::InitFile);
  list->Send();
  co_await *list;
  const auto lines = ZvGame::NonEmptyLines(list->text());
  list.reset();

  int copied = 0;
  for (const auto& line : lines) {
    // The extension is added to the source only: a line "arts/language" reads
    // "arts/language.assetbundle" from the package and writes "arts/language" in the data
    // directory. Files are extracted one after another, each awaited before the next.
    const std::string source = (fs::path(package) / line).string();
    if (AppConst::ZvLoadingTest && !fs::exists(source)) {
      ZvGame::ZvDebug::RLog("文件不存在: " + source);
      ZvGame::ZvDebug::RLog("文件不存在包内拷贝lua ab和version_num.txt version.txt");
    }
    const std::string target = (fs::path(assetDir) / line).string();
    co_await ExtractFile(source + ".assetbundle", target);
    ++copied;
    if (copied <= 4 && !ZvGame::ZvIo::IsValidFile(target))
      engine::Log::Info("writePath = " + target + "; 拷贝文件失败，大小为0");
  }
  // The 3 added covers the version files extracted just below, so 20 listed bundles are reported
  // as 23.
  ZvStartup::Inst().Stage(engine::Format("拷贝: {0} lua ab 结束", copied + 3), true);

  co_await ExtractFile(package + "/" + AppConst::HotresVersion, assetDir + "/" + AppConst::HotresVersion);
  co_await ExtractFile(package + "/" + AppConst::HotresVersionNum, assetDir + "/" + AppConst::HotresVersionNum);
  co_await ExtractFile(package + "/" + AppConst::HotresVersion, assetDir + "/" + AppConst::HotresRemoteVersion);

  // Stored last on purpose: if the first copy of a new package version is interrupted, the old
  // value remains, still differs at the next start, and the copy is repeated.
  engine::SecureStore::SetString("LocalVersion", AppConst::AppVersion());
  engine::SecureStore::Save();
  engine::StoredSettings::Save();
}

// Both paths are taken by value so that the coroutine owns them while it is suspended on the
// request.
engine::Routine GameManager::ExtractFile(std::string localPath, std::string writePath) {
  auto request = engine::WebRequest::Get(localPath);
  request->Send();
  co_await *request;
  // An unreadable packaged file gives an empty copy; the caller checks the first few copies.
  std::error_code ec;
  // Listed names may contain subdirectories, and opening the output stream does not create them.
  fs::create_directories(fs::path(writePath).parent_path(), ec);
  std::ofstream out(writePath, std::ios::binary | std::ios::trunc);
  const auto& data = request->data();
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) engine::Log::Error("cannot write " + writePath);
}

void GameManager::StartGame() {
  ZvStartup::Inst().Stage("StartGame() 开始", true);
  if (auto* resources = resourceManager()) resources->UpdateMainifest();
  if (auto* languages = localizationManager()) languages->UpdateLanguageConfig("");
  if (auto* lua = luaManager()) lua->InitStart();
  // Set after InitStart has returned, so scripts run during that call still see false.
  initialize = true;
  ZvStartup::Inst().Stage("StartGame() 结束", true);
  LoadingStage::HideLoadingText();
}

void GameManager::RequestStopServerState() {
  // The reply or the player's confirmation may come after this component is destroyed; the
  // reference then tests false and the callback does nothing.
  engine::Ref<GameManager> self(this);
  StopServerCheck::Send([self] {
    if (self) self->RequestUpdateUrl();
  });
}

void GameManager::RequestUpdateUrl() {
  ZvStartup::Inst().Stage("访问CheckStopServerUrl结束", true);
  // The member keeps the check alive while it runs. A retry replaces it with a new object that has
  // its own single handler, so handlers do not pile up.
  m_checkGameVersion = Version::CheckGameVersion::Create();
  engine::Ref<GameManager> self(this);
  m_checkGameVersion->OnComplete.Add([self](bool, bool isSucess) {
    if (!self) return;
    if (isSucess)
      self->StartGame();
    else
      self->ShowRetry(1003);
  });
  // Started after the handler is added, so even a completion raised inside Start is received.
  m_checkGameVersion->Start();
}

// Retrying repeats only the version check, not the maintenance request, and a further failure
// leads back here. Without a localization manager the dialog is still shown, with empty text, so
// the player can retry or quit.
void GameManager::ShowRetry(int code) {
  Abonormal::ShowUploadBtn();
  WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_FAILED, "check game version", nullptr);
  auto* languages = localizationManager();
  const std::string text = languages != nullptr ? languages->GetString("tip_update_error", code) : std::string();
  engine::Ref<GameManager> self(this);
  Abonormal::Show(
      text,
      [self] {
        if (self) self->RequestUpdateUrl();
      },
      QuitGame);
}

void GameManager::TestVersionNumTxt() { StartRoutine(FetchVersionNum(testVersionNumUrl)); }

// Takes a copy of the address, because the static testVersionNumUrl can be changed while the
// request is pending.
engine::Routine GameManager::FetchVersionNum(std::string url) {
  auto request = engine::WebRequest::Get(url);
  request->Send();
  co_await *request;
  if (request->HasError()) {
    LOG::Error(engine::Format("get version num = {0}", request->error()));
    LOG::Error("error!!!!!!!!!!!!!!");
  } else {
    LOG::Warn("ok");
  }
}

void GameManager::QuitGame() { engine::Application::Quit(); }

}  // namespace ZvFramework
