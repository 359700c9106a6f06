/*
 * Keeps the remote and local manifests plus `update`, the map of archives still to be fetched, and
 * merges finished modules into the manifest on disk. ParseVersion turns manifest bytes into a map,
 * InsertUpdateBundle fills `update`, and the queries select from it by module bits. Both manifests
 * must be set before Complete, since UpdateVersion builds the new file from those two maps.
 */
#include "update/update_manager.h"

#include <filesystem>
#include <set>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/text/composite_format.h"
#include "formats/version_manifest.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace fs = std::filesystem;

UpdateManager& UpdateManager::Instance() {
  // Allocated once and never deleted, so references to it stay valid even while other statics are
  // destroyed at exit.
  static UpdateManager* instance = new UpdateManager();
  return *instance;
}

void UpdateManager::Start() {
  percent = 0;
  decompressPercent = 0;
  description.clear();
}

FileEntityMap UpdateManager::ParseVersion(const std::vector<uint8_t>& bytes, const std::string& url) {
  const auto entries = VersionManifest::Read(bytes);
  const std::string dataPath = Util::DataPath();
  const std::string zipPath = Util::DataZipPath();
  FileEntityMap map;
  for (const auto& e : entries) {
    auto entity = std::make_shared<FileEntity>();
    entity->fileName = e.fileName;
    entity->md5 = e.md5;
    entity->size = e.size;
    entity->check = e.check;
    entity->module = e.module;
    entity->startPos = e.startPos;
    entity->endPos = e.endPos;
    // filePath is the archive's own place in the zip folder, while savePath is the data folder
    // shared by all entries.
    entity->filePath = (fs::path(zipPath) / e.fileName).string();
    entity->savePath = dataPath;
    entity->fileUrl = url + "/" + e.fileName;
    // Outside PROD a repeated name is logged, but it does not stop the parse.
    if (AppConst::Environment != "PROD" && map.Contains(e.fileName))
      engine::Log::Error("ParseVersion fileName AlreadyExist = " + e.fileName);
    map.Set(e.fileName, std::move(entity));
  }
  return map;
}

void UpdateManager::InsertUpdateBundle(const std::string& filename, FileEntityPtr entity) {
  ZvGame::ZvDebug::Log("ab", "need update => " + filename);
  update.Set(filename, std::move(entity));
}

bool UpdateManager::NeedUpdate(int32_t code) const {
  if (code == 0) return false;
  for (const auto& [name, entity] : update)
    if ((entity->module & code) != 0) return true;
  return false;
}

std::vector<FileEntityPtr> UpdateManager::GetModuleFileEntity(int32_t code) {
  // Clears the progress values of an earlier download; the pending map itself stays as it is.
  Start();
  std::vector<FileEntityPtr> list;
  for (const auto& [name, entity] : update)
    if ((entity->module & code) != 0) list.push_back(entity);
  return list;
}

int32_t UpdateManager::GetUpdateModuleAssetsSize(int32_t module) {
  // The first sum for a mask is reused until UpdateVersion clears the cache, so `update` should be
  // filled before the first query.
  if (auto it = m_cacheModuleSize.find(module); it != m_cacheModuleSize.end()) return it->second;
  int32_t sum = 0;
  for (const auto& [name, entity] : update)
    if ((module & entity->module) != 0) sum += static_cast<int32_t>(entity->size);
  m_cacheModuleSize[module] = sum;
  return sum;
}

int32_t UpdateManager::GetRealUpdateModuleSize(int32_t module) const {
  int32_t sum = 0;
  for (const auto& [name, entity] : update) {
    if ((module & entity->module) == 0) continue;
    const std::string zip = (fs::path(Util::DataZipPath()) / entity->fileName).string();
    // Existence alone is not enough: a partial or outdated archive fails the hash and counts with
    // its full size. Each call hashes the files again, which takes time with large archives.
    if (fs::exists(zip) && Util::md5file(zip) == entity->md5) continue;  // already downloaded
    sum += static_cast<int32_t>(entity->size);
  }
  return sum;
}

void UpdateManager::Complete(int32_t module) {
  engine::Log::Info(engine::Format("update finishend {0}", module));
  UpdateVersion(module);
}

void UpdateManager::UpdateVersion(int32_t module) {
  const std::string path = Util::DataPath() + "/" + AppConst::HotresVersion;
  std::vector<FileEntityPtr> list;
  for (const auto& [name, entity] : localEntities)
    if (entity->module != 0 && (entity->module & module) == 0) list.push_back(entity);
  std::vector<std::string> taken;
  for (const auto& [name, entity] : remoteEntities) {
    if (entity->module != 0 && (entity->module & module) == 0) continue;
    // The list task skipped such names: nothing of them was installed, so the manifest does not
    // claim them.
    if (!FileEntity::IsSafeFileName(name)) continue;
    taken.push_back(name);
    const std::string& remoteName = name;  // clang 14 cannot capture a structured binding
    // Prevents two entries for one file, for instance when its module differs between the two
    // manifests.
    std::erase_if(list, [&](const FileEntityPtr& kept) { return kept->fileName == remoteName; });
    list.push_back(entity);
  }
  std::vector<ManifestEntry> entries;
  for (const auto& entity : list) entries.push_back(VersionManifest::EntryOf(*entity));
  // Written to a temporary file and renamed over the old one: the manifest is either the old or
  // the new one, never half of each.
  VersionManifest::WriteFile(path, entries);
  // Done after the write, so that an exception from it leaves the archives pending. The cached
  // sums were computed from `update` and go with them.
  for (const auto& name : taken) update.Remove(name);
  m_cacheModuleSize.clear();
}

void UpdateManager::ResetForTests() {
  hotresUpdateUrl.clear();
  remoteEntities.Clear();
  localEntities.Clear();
  update.Clear();
  percent = 0;
  decompressPercent = 0;
  description.clear();
  updateSize = 0;
  m_cacheModuleSize.clear();
  m_allDownloadHotresSize = 0;
}

}  // namespace ZvFramework
