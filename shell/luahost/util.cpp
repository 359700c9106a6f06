#include "luahost/util.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/app_const.h"
#include "app/facade.h"
#include "app/manager_name.h"
#include "crypto/zv_util.h"
#include "engine/runtime/application.h"
#include "luahost/lua_manager.h"

namespace ZvFramework {

namespace {

bool RunsFromPackage() { return !AppConst::UpdateMode && !AppConst::ZvLoadingTest; }

bool IsDesktopPlayer() { return engine::Application::platform() == engine::RuntimePlatform::WindowsPlayer; }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string Util::DataPath() {
  const std::string package = engine::Application::packageDataPath();
  if (RunsFromPackage()) return package;
  if (IsDesktopPlayer()) return ReplaceAll(package, "StreamingAssets", "_Data/VuRaRu");
  return engine::Application::writableDataPath() + "/" + AppConst::AssetDir;
}

std::string Util::DataZipPath() {
  const std::string package = engine::Application::packageDataPath();
  if (RunsFromPackage()) return package + "/" + AppConst::ZipDirName;
  if (IsDesktopPlayer()) return ReplaceAll(package, "StreamingAssets", "_Data/Zips");
  return engine::Application::writableDataPath() + "/" + AppConst::ZipDirName;
}

std::string Util::GetStreamingAssetUrl() { return engine::Application::packageDataPath() + "/"; }

std::string Util::GetFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Util::ToMD5String(const std::string& text) { return ZVUtil::md5(text); }

void Util::CallMethod(const std::string& module, const std::string& func) {
  if (auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua)) lua->CallFunction(module + "." + func, true);
}

void Util::CallFunctionIfExists(const std::string& funcName, bool beLogMiss, bool argument) {
  if (auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua)) lua->CallFunction(funcName, beLogMiss, argument);
}

}  // namespace ZvFramework
