/*
 * Runs the scripts' loads and copies as routines on one component per scene object. The static
 * entry points fetch or add that component, store the Lua callback in it and start a routine,
 * which calls the callback at its end. Copies go through ExtractFile, which loads a file with a
 * web request and writes it to disk; Move and FirstMove await it file by file. The callback is a
 * single field, so a later call on the same object replaces the one an unfinished routine would
 * have called.
 */
#include "download/www_comp.h"

#include <filesystem>
#include <fstream>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "diag/text_lines.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/storage/secure_store.h"
#include "engine/storage/stored_settings.h"
#include "luahost/resource_manager.h"
#include "luahost/util.h"

namespace VuRaRu::Download {

namespace fs = std::filesystem;
using ZvFramework::AppConst;

WWWComp* WWWComp::GetComp(engine::SceneObject& go) {
  if (auto* comp = go.GetComponent<WWWComp>()) return comp;
  return go.AddComponent<WWWComp>();
}

WWWComp* WWWComp::DownloadFile(engine::SceneObject& go, const std::string& url, lua::Function onFinished) {
  WWWComp* comp = GetComp(go);
  comp->onFinished = std::move(onFinished);
  comp->DownloadFileCor(url);
  return comp;
}

WWWComp* WWWComp::DownloadFiles(engine::SceneObject& go, const std::vector<std::string>& urls,
                                lua::Function onFinished) {
  WWWComp* comp = GetComp(go);
  comp->onFinished = std::move(onFinished);
  comp->DownloadFilesCor(urls);
  return comp;
}

WWWComp* WWWComp::MoveFiles(engine::SceneObject& go, const std::vector<std::string>& srcPaths,
                            const std::vector<std::string>& dstPaths, lua::Function onFinished) {
  WWWComp* comp = GetComp(go);
  comp->onFinished = std::move(onFinished);
  comp->StartRoutine(comp->Move(srcPaths, dstPaths));
  return comp;
}

WWWComp* WWWComp::FirstMoveFiles(engine::SceneObject& go, lua::Function onFinished) {
  WWWComp* comp = GetComp(go);
  comp->onFinished = std::move(onFinished);
  comp->StartRoutine(comp->FirstMove());
  return comp;
}

WWWComp* WWWComp::MoveStreamingAssetsFiles(engine::SceneObject& go, const std::vector<std::string>& urls,
                                           lua::Function onFinished) {
  // The two lists are filled in step, since Move pairs source and target by index.
  std::vector<std::string> src;
  std::vector<std::string> dst;
  const std::string package = engine::Application::packageDataPath();
  const std::string data = ZvFramework::Util::DataPath();
  for (const auto& name : urls) {
    src.push_back((fs::path(package) / name).string());
    dst.push_back((fs::path(data) / name).string());
  }
  return MoveFiles(go, src, dst, std::move(onFinished));
}

void WWWComp::DownloadFileCor(const std::string& url) { StartRoutine(DownloadOne(url)); }

void WWWComp::DownloadFilesCor(const std::vector<std::string>& urls) { StartRoutine(DownloadMany(urls)); }

// The url is taken by value: the routine goes on after the caller's string may be gone.
engine::Routine WWWComp::DownloadOne(std::string url) {
  auto load = engine::WebRequest::Get(url);
  load->Send();
  co_await load;
  // Runs for a failed load too; the listener learns the result from the request it is given.
  if (onFinished) onFinished.Call(load);
}

engine::Routine WWWComp::DownloadMany(std::vector<std::string> urls) {
  loadList.clear();
  for (const auto& url : urls) {
    auto load = engine::WebRequest::Get(url);
    load->Send();
    // Each load ends before the next is sent, and failed ones are kept as well, so within one run
    // loadList[i] belongs to urls[i].
    co_await load;
    loadList.push_back(load);
  }
  if (onFinished) onFinished.Call(loadList);
}

engine::Routine WWWComp::ExtractFile(std::string localPath, std::string writePath) {
  auto load = engine::WebRequest::Get(localPath);
  load->Send();
  co_await load;
  // The return comes before the target is opened: opening truncates, so a failed load would
  // otherwise empty a file already there.
  if (load->HasError()) {
    engine::Log::Error("ExtractFile " + localPath + ": " + load->error());
    co_return;
  }
  std::error_code ec;
  const fs::path target(writePath);
  // A bare file name has no parent to create. An error here is not reported by itself; it shows
  // when the file cannot be opened.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(load->data().data()), static_cast<std::streamsize>(load->data().size()));
  // A stream that failed to open is in the failed state too, so this check covers opening as well
  // as writing.
  if (!out) engine::Log::Error("ExtractFile: cannot write " + writePath);
}

engine::Routine WWWComp::Move(std::vector<std::string> srcPaths, std::vector<std::string> dstPaths) {
  // With 3 sources and 2 targets, the first two pairs are copied.
  const std::size_t count = std::min(srcPaths.size(), dstPaths.size());
  if (srcPaths.size() != dstPaths.size())
    engine::Log::Warning("MoveFiles: " + std::to_string(srcPaths.size()) + " sources for " +
                         std::to_string(dstPaths.size()) + " targets; the extra ones are left");
  for (std::size_t i = 0; i < count; ++i) co_await ExtractFile(srcPaths[i], dstPaths[i]);
  if (onFinished) onFinished.Call();
}

engine::Routine WWWComp::FirstMove() {
  const std::string dataDir = ZvFramework::Util::DataPath();
  const std::string package = engine::Application::packageDataPath();
  const auto platform = engine::Application::platform();
  // A code shorter than four characters gives the whole code, and an empty one an empty prefix,
  // without throwing.
  const std::string prefix = AppConst::ChannelCode.substr(0, 4);
  bool created = false;
  std::error_code ec;
  if (platform == engine::RuntimePlatform::WindowsPlayer && prefix != "VODO") {
    // An existing directory is left as it is and created stays false, so the copies below are
    // skipped.
    if (!fs::exists(dataDir, ec)) created = fs::create_directories(dataDir, ec);
  } else {
    // Emptying a directory that overlaps the package would delete the very files that are to be
    // copied from it.
    if (engine::Application::OverlapsPackageData(dataDir))
      engine::Log::Error("data directory " + dataDir + " is the package itself; it is not emptied");
    else if (fs::exists(dataDir, ec))
      fs::remove_all(dataDir, ec);
    fs::create_directories(dataDir, ec);
    // Set even if the directory was there before: it has been emptied, so the version files must
    // be written again.
    created = true;
  }
  if (auto* resources = ZvFramework::AppFacade::Instance().GetManager<ZvFramework::ResourceManager>(
          ZvFramework::ManagerName::Resource))
    resources->UpdateMainifest();
  ZvGame::ZvDebug::Log("load", std::string("application init : ") + engine::Application::PlatformName(platform));
  const std::string version = AppConst::HotresVersion;
  const std::string versionNum = AppConst::HotresVersionNum;
  const std::string remote = AppConst::HotresRemoteVersion;
  // Off Android the package is read as plain files, and just the version files are copied; on
  // Android the listed archives are copied too, through web requests.
  if (platform != engine::RuntimePlatform::Android) {
    if (created) {
      fs::copy_file(fs::path(package) / version, fs::path(dataDir) / version, fs::copy_options::overwrite_existing, ec);
      fs::copy_file(fs::path(package) / versionNum, fs::path(dataDir) / versionNum,
                    fs::copy_options::overwrite_existing, ec);
      // The package's version file also becomes the first remote version, so the two start out
      // equal.
      fs::copy_file(fs::path(package) / version, fs::path(dataDir) / remote, fs::copy_options::overwrite_existing, ec);
      engine::SecureStore::SetString("LocalVersion", AppConst::AppVersion());
      engine::SecureStore::Save();
    }
    if (onFinished) onFinished.Call();
    co_return;
  }
  auto list = engine::WebRequest::Get(package + "/" + AppConst::InitFile);
  list->Send();
  co_await list;
  // A line "ui/main" is loaded from "ui/main.assetbundle" in the package and written as "ui/main"
  // in the data directory.
  for (const auto& line : ZvGame::NonEmptyLines(list->text()))
    co_await ExtractFile((fs::path(package) / line).string() + ".assetbundle", (fs::path(dataDir) / line).string());
  // The version files follow the archives, so a run cut short during the loop has not yet written
  // them.
  co_await ExtractFile(package + "/" + version, dataDir + "/" + version);
  co_await ExtractFile(package + "/" + versionNum, dataDir + "/" + versionNum);
  co_await ExtractFile(package + "/" + version, dataDir + "/" + remote);
  engine::SecureStore::SetString("LocalVersion", AppConst::AppVersion());
  engine::SecureStore::Save();
  if (onFinished) onFinished.Call();
}

}  // namespace VuRaRu::Download
