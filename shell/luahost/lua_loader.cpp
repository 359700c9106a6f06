/*
 * Turns a module name into the bytes of its script. The base ReadFile takes one of two routes by
 * beZip, a bundle recorded in zipMap or the first match on searchPaths, and LuaLoader passes the
 * result through DecryptLuaBytes. A read never loads a bundle on demand, so LoadLuaBundle or
 * AddBundle has to record it first. A script that can't be found comes back as nullopt, which
 * callers must tell apart from an empty one.
 */
#include "luahost/lua_loader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/app_const.h"
#include "crypto/cipher_keys.h"
#include "crypto/crypto_util.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/text/composite_format.h"
#include "luahost/bundle_decoder.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can give for non-ASCII bytes.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// nullopt means the file couldn't be opened; an empty file gives an empty vector.
std::optional<std::vector<uint8_t>> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

LuaFileUtils::LuaFileUtils() { s_instance = this; }

LuaFileUtils::~LuaFileUtils() {
  // A newer loader may have taken the pointer already; destroying the older one must not clear it.
  if (s_instance == this) s_instance = nullptr;
}

bool LuaFileUtils::AddSearchPath(const std::string& path, bool front) {
  const std::string pattern = path + "/?.lua";
  if (std::find(searchPaths.begin(), searchPaths.end(), pattern) != searchPaths.end()) return false;
  if (front) {
    searchPaths.insert(searchPaths.begin(), pattern);
  } else {
    searchPaths.push_back(pattern);
  }
  return true;
}

// Matches the text of the pattern, so the path must be spelled as it was when added: "scripts"
// doesn't remove "scripts/".
void LuaFileUtils::RemoveSearchPath(const std::string& path) { std::erase(searchPaths, path + "/?.lua"); }

std::string LuaFileUtils::FindFile(const std::string& fileName) const {
  if (fileName.empty()) return {};
  // An absolute path skips the search and is returned without a check that the file exists;
  // ReadFile makes that check.
  if (fs::path(fileName).is_absolute()) return EndsWith(fileName, ".lua") ? fileName : fileName + ".lua";
  // The patterns bring their own ".lua", so "Main.lua" is cut to "Main" before it replaces the
  // '?'. Otherwise the candidate would end in ".lua.lua".
  std::string name = EndsWith(fileName, ".lua") ? fileName.substr(0, fileName.size() - 4) : fileName;
  // The first existing file wins, so a path added with front = true overrides the same module in
  // later ones.
  for (const auto& pattern : searchPaths) {
    std::string candidate = pattern;
    const auto at = candidate.find('?');
    candidate.replace(at, 1, name);
    if (fs::exists(candidate)) return candidate;
  }
  return {};
}

void LuaFileUtils::AddSearchBundle(const std::string& name, std::shared_ptr<engine::AssetBundle> bundle) {
  // A second bundle under the same name replaces the first.
  zipMap[name] = std::move(bundle);
}

// The folder picks the bundle and the last part picks the file: "Game/View/Login" looks for
// "Login.lua" in "lua_game_view", and "Main" for "Main.lua" in "lua".
std::optional<std::vector<uint8_t>> LuaFileUtils::ReadZipFile(std::string fileName) {
  std::string bundleName = "lua";
  const auto slash = fileName.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string folder = Lower(fileName.substr(0, slash));
    std::replace(folder.begin(), folder.end(), '/', '_');
    bundleName = "lua_" + folder;
    fileName = fileName.substr(slash + 1);
  }
  if (!EndsWith(fileName, ".lua")) fileName += ".lua";
  // The key is what GetABName returns, so a bundle is found only if it was recorded under that
  // same form. A bundle that isn't there is a silent miss; a script absent from its bundle is
  // logged.
  auto it = zipMap.find(Util::GetABName(bundleName));
  if (it == zipMap.end() || !it->second) return std::nullopt;
  auto bytes = it->second->LoadBytes(fileName);
  if (!bytes) {
    engine::Log::Error(engine::Format("LuaFileUtils Load failed luaCode is null fileName = {0}", fileName));
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> LuaFileUtils::ReadFile(const std::string& fileName) {
  if (beZip) return ReadZipFile(fileName);
  const std::string path = FindFile(fileName);
  if (path.empty() || !fs::exists(path)) return std::nullopt;
  return ReadAll(path);
}

// ZvLoadingTest forces file mode whatever LuaBundleMode says. Both are read once here, so a later
// change takes effect only with a new loader.
LuaLoader::LuaLoader() { beZip = AppConst::ZvLoadingTest ? false : AppConst::LuaBundleMode; }

std::optional<std::vector<uint8_t>> LuaLoader::ReadFile(const std::string& fileName) {
  // Only the last part of the path enters the key, so "Game/Login" and "View/Login" decrypt with
  // the same one.
  const std::string lastComponent =
      fileName.substr(fileName.rfind('/') == std::string::npos ? 0 : fileName.rfind('/') + 1);
  return DecryptLuaBytes(LuaFileUtils::ReadFile(fileName), lastComponent);
}

std::shared_ptr<engine::AssetBundle> LuaLoader::LoadBundleFromPath(const std::string& path) {
  ZvGame::ZvDebug::Log("res", "LoadBundleFromPath=" + path);
  return BundleDecoder::LoadFromFile(path);
}

std::shared_ptr<engine::AssetBundle> LuaLoader::LoadLuaBundle(const std::string& bundleName) {
  engine::Log::Info("LoadLuaBundle bundleName=" + bundleName);
  std::shared_ptr<engine::AssetBundle> bundle;
  std::string path = Util::DataPath() + "/" + bundleName;
  // The data directory's copy takes precedence, and the package is tried both when that copy is
  // absent and when it fails to load.
  if (fs::exists(path)) bundle = LoadBundleFromPath(path);
  if (!bundle) {
    path = engine::Application::packageDataPath() + "/" + bundleName + ".assetbundle";
    bundle = LoadBundleFromPath(path);
  }
  if (!bundle) {
    engine::Log::Error("load fail " + path);
    return nullptr;
  }
  bundle->SetName(bundleName);
  AddSearchBundle(bundleName, bundle);
  return bundle;
}

void LuaLoader::AddBundle(const std::string& bundleName, std::shared_ptr<engine::AssetBundle> bundle) {
  if (bundleName.empty() || !bundle) return;
  // Names are lowered here but not in LoadLuaBundle, which records the name exactly as given.
  AddSearchBundle(Lower(bundleName), std::move(bundle));
}

void LuaLoader::UnLoadBundle() {
  for (auto& [name, bundle] : zipMap) {
    engine::Log::Info("unload " + name);
    if (bundle) bundle->Unload(true);
  }
}

// "Login", "Login.lua" and "Login.lua.bytes" all end in "Login.lua.bytes", so the key doesn't
// depend on how a script asks for the module.
std::string LuaLoader::KeyMaterial(const std::string& fileName) {
  std::string key = CipherKeys::Current().LuaSecretKey + fileName;
  if (EndsWith(fileName, ".lua")) {
    key += ".bytes";
  } else if (!EndsWith(fileName, ".lua.bytes")) {
    key += ".lua.bytes";
  }
  return key;
}

std::optional<std::vector<uint8_t>> LuaLoader::DecryptLuaBytes(const std::optional<std::vector<uint8_t>>& oriBytes,
                                                               const std::string& fileName) {
  if (!oriBytes) return std::nullopt;
  const std::size_t headerLength = std::strlen(kHeader);
  if (!ScriptFormat::IsEncrypted(*oriBytes)) {
    // A package whose scripts are encrypted runs none in plain text: such a script did not come
    // from whoever holds the script key.
    if (AppConst::EncryptedScripts) {
      engine::Log::Error(fileName + " is not encrypted: this package runs encrypted scripts only");
      return std::nullopt;
    }
    return oriBytes;
  }
  // A file of the header alone is only reported here; its empty body still goes to AESDecrypt.
  if (oriBytes->size() == headerLength) engine::Log::Error(fileName + " is empty");
  const std::vector<uint8_t> body(oriBytes->begin() + static_cast<std::ptrdiff_t>(headerLength), oriBytes->end());
  // The body excludes the header, and the key is the digest of the key text, so renaming an
  // encrypted script changes its key.
  return CryptoUtil::AESDecrypt(body, Util::ToMD5String(KeyMaterial(fileName)));
}

}  // namespace ZvFramework
