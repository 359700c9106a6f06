#pragma once
// Builds, on a worker thread, the three lists of a resource update from the remote and the local
// manifest: the base archives to download, the base archives to extract, and the module
// archives left to in-game downloads (those go into UpdateManager::update).
//
// A base archive is downloaded when it is new or changed and no copy with the right digest lies
// in the zip directory, extracted when it is new or changed, and skipped when its change marker
// is unchanged and its extracted file exists. An entry whose name is empty, absolute or has a
// ".." part would point outside the data and zip directories: it is skipped with an error log.
//
// While the worker runs it alone touches the lists, UpdateManager::update and the module total;
// the frame routine only polls `finish`, which is set after every other write. Read the results
// once isFinish (or `finish`) is true.

#include <any>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/file_entity.h"
#include "formats/file_entity_map.h"
#include "update/base_enumerator.h"

namespace ZvFramework {

class Gen3DownloadListTask : public BaseEnumerator {
 public:
  // The two lists are the starting content of the results (normally empty); the task appends
  // to them.
  Gen3DownloadListTask(std::vector<uint8_t> version, std::string url, std::string dataZipPath, std::string dataABPath,
                       std::vector<FileEntityPtr> listUpdateFiles, std::vector<FileEntityPtr> listUncompressFiles,
                       FileEntityMap localEntityDic, FileEntityMap remoteEntityDic);

  // The worker body; `state` is unused.
  void Process(std::any state);

  std::vector<uint8_t> _version;
  std::string _url;
  std::string _dataZipPath;
  std::string _dataABPath;
  FileEntityMap _localEntityDic;
  FileEntityMap _remoteEntityDic;
  std::vector<FileEntityPtr> _updateFiles;
  std::vector<FileEntityPtr> _needUncompressFiles;
  int64_t TotalSize = 0;
  std::optional<std::string> error;
  std::atomic<bool> finish{false};

 protected:
  engine::Routine DoTask() override;
};

}  // namespace ZvFramework
