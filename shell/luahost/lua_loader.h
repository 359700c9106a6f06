#pragma once
// Finds the bytes of every script the Lua machine runs or requires: inside script bundles
// ("lua", "lua_<folder>") in release mode, or as files on the search paths in development
// mode, and decrypts scripts that carry the encryption header.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "formats/script_format.h"

namespace ZvFramework {

class LuaFileUtils {
 public:
  virtual ~LuaFileUtils();
  static LuaFileUtils* Instance() { return s_instance; }

  // The module path the machine asks for ("Game/View/Login", with or without ".lua").
  virtual std::optional<std::vector<uint8_t>> ReadFile(const std::string& fileName);

  // Search patterns are a directory followed by "/?.lua"; false when already present.
  bool AddSearchPath(const std::string& path, bool front = false);
  void RemoveSearchPath(const std::string& path);
  const std::vector<std::string>& SearchPaths() const { return searchPaths; }
  // The file a module resolves to on the search paths, or empty.
  std::string FindFile(const std::string& fileName) const;

  void AddSearchBundle(const std::string& name, std::shared_ptr<engine::AssetBundle> bundle);
  bool ContainsBundle(const std::string& name) const { return zipMap.count(name) > 0; }

  bool beZip = false;

 protected:
  LuaFileUtils();
  std::optional<std::vector<uint8_t>> ReadZipFile(std::string fileName);

  std::vector<std::string> searchPaths;
  std::map<std::string, std::shared_ptr<engine::AssetBundle>> zipMap;

 private:
  static inline LuaFileUtils* s_instance = nullptr;
};

class LuaLoader : public LuaFileUtils {
 public:
  LuaLoader();

  std::optional<std::vector<uint8_t>> ReadFile(const std::string& fileName) override;

  // Loads a script bundle, from the data directory first and then from the package, and records it.
  std::shared_ptr<engine::AssetBundle> LoadLuaBundle(const std::string& bundleName);
  std::shared_ptr<engine::AssetBundle> LoadBundleFromPath(const std::string& path);
  void AddBundle(const std::string& bundleName, std::shared_ptr<engine::AssetBundle> bundle);
  void UnLoadBundle();

  // Scripts starting with "---@zvgamelua---" are AES-encrypted with a key derived from the
  // shared secret and the script's file name ("name.lua.bytes"); others pass unchanged.
  // A wrong key or a damaged body raises the cipher's error.
  static std::optional<std::vector<uint8_t>> DecryptLuaBytes(const std::optional<std::vector<uint8_t>>& oriBytes,
                                                             const std::string& fileName);
  // The key text for a script file name (the secret followed by "name.lua.bytes").
  static std::string KeyMaterial(const std::string& fileName);

  static constexpr const char* kHeader = ScriptFormat::EncryptedHeader;
  static inline int64_t costTime = 0;
};

}  // namespace ZvFramework
