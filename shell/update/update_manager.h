#pragma once
// Holds the remote and the local manifest, the module archives that still wait for an in-game
// download, the progress values the loading screen and Lua read, and the write-back of the
// local manifest after an update.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "download/file_entity.h"
#include "update/file_entity_map.h"

namespace ZvFramework {

class UpdateManager {
 public:
  static UpdateManager& Instance();

  static constexpr int32_t allAssetsModule = 2047;
  static constexpr int32_t FlushSize = 20;

  void Start();
  // Throws ManifestFormatError for a manifest that ends before its entries.
  static FileEntityMap ParseVersion(const std::vector<uint8_t>& bytes, const std::string& url);
  void SetRemoteVersion(FileEntityMap dic) { remoteEntities = std::move(dic); }
  void SetLocalVersion(FileEntityMap dic) { localEntities = std::move(dic); }
  void ClearUpdateFiles() { update.Clear(); }
  void InsertUpdateBundle(const std::string& filename, FileEntityPtr entity);
  void SetTotalHotresSize(int32_t size) { m_allDownloadHotresSize = size; }
  int32_t GetTotalHotresSize() const { return m_allDownloadHotresSize; }
  bool NeedUpdate(int32_t code) const;
  std::vector<FileEntityPtr> GetModuleFileEntity(int32_t code);
  int32_t GetUpdateModuleAssetsSize(int32_t module);
  int32_t GetRealUpdateModuleSize(int32_t module) const;
  void Complete(int32_t module);
  void UpdateVersion(int32_t module);

  std::string hotresUpdateUrl;
  FileEntityMap remoteEntities;
  FileEntityMap localEntities;
  float percent = 0;
  std::string description;
  int64_t updateSize = 0;
  // Written by the extraction worker, read by the loading screens.
  std::atomic<float> decompressPercent{0};
  FileEntityMap update;

  void ResetForTests();

 private:
  UpdateManager() = default;

  std::map<int32_t, int32_t> m_cacheModuleSize;
  int32_t m_allDownloadHotresSize = 0;
};

}  // namespace ZvFramework
