#pragma once
// The first task of a resource update: obtains the remote manifest (from the server when the
// server's version number differs from the one last fetched, else from the cached copy), parses
// it and the local manifest into UpdateManager, and has Gen3DownloadListTask build the lists.
// OnCompelete is raised once with the failure text, or null on success; when the local
// "version_num.txt" is missing it shows the error-3001 dialog instead, sets `error` to its text
// and does not raise it.
//
//   auto task = std::make_shared<GetUpdateFilesTask>(UpdateManager::Instance().hotresUpdateUrl,
//                                                    Util::DataZipPath(), remoteVersionNum);
//   task->OnCompelete.Add([](const std::optional<std::string>& error) { ... });
//   co_await task->Run();
//   if (task->hasUpdate()) download task->updateFiles, then verify and extract

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "formats/file_entity.h"
#include "update/base_enumerator.h"

namespace ZvFramework {

class GetUpdateFilesTask : public BaseEnumerator {
 public:
  static constexpr int ERROR_VERSION_NUM_MISSING = 3001;

  GetUpdateFilesTask(std::string url, std::string zipPath, std::string remoteVersionNum);

  bool hasUpdate() const { return !needUncompressFiles.empty(); }

  // Forgets the cached remote manifest (and its signature), so the next check fetches it again:
  // after an update that used it failed, the copy may be the cause.
  static void DropCachedManifest();

  std::string url;               // hot-update base address
  std::vector<uint8_t> version;  // the remote manifest's bytes
  std::string dataZipPath;
  std::optional<std::string> error;
  std::vector<FileEntityPtr> updateFiles;          // base archives to download
  std::vector<FileEntityPtr> needUncompressFiles;  // base archives to extract
  int64_t totalSize = 0;                           // bytes of updateFiles
  engine::Event<const std::optional<std::string>&> OnCompelete;
  int32_t timeOut = 20;  // seconds, the manifest download
  std::string remoteVersionNum;

 protected:
  engine::Routine DoTask() override;

 private:
  // Fetches "version.txt" into `version`; the failure text, or nothing.
  engine::Routine Download(std::optional<std::string>& failure);
};

}  // namespace ZvFramework
