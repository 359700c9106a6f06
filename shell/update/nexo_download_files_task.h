#pragma once
// Archives fetched one at a time from their own addresses through the engine's web request;
// files that failed are tried again in up to AppConst::dowloadRetryTimes later passes, each
// after half a second.
//
// The body goes to a hidden file beside the archive (".<name>.download") as it arrives. A
// transfer that breaks leaves that file behind, and the next attempt (a retry pass, or a later
// task) asks only for the bytes after it ("Range: bytes=<kept>-") and appends them; a server that
// ignores the range and answers 200 starts the file afresh. When the body is complete its size
// and MD5 are checked against the manifest entry and only then is it renamed to the archive's
// name: a file that does not match is deleted and counts as failed, so the next attempt starts
// from scratch. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/web/web_request.h"
#include "formats/file_entity.h"
#include "update/base_enumerator.h"
#include "update/download_files_task.h"

namespace ZvFramework {

class NexoDownloadFilesTask;

// One file.
class NexoDownloadTask : public std::enable_shared_from_this<NexoDownloadTask> {
 public:
  static inline int32_t TIMEOUT = 60;
  static constexpr int64_t LargeFileSize = 2097152;
  static constexpr int32_t LargeFileTimeout = 240;

  explicit NexoDownloadTask(FileEntityPtr entity);

  // The hidden file the body of `archivePath` grows in.
  static std::string PartialPath(const std::string& archivePath);

  // One attempt: waits for the request and leaves the result in isError / error / downloadSize.
  engine::Routine DownloadFile();

  std::string url;
  std::string path;
  std::string error;
  int64_t fileSize = 0;
  FileEntityPtr fileEntity;
  bool isError = false;
  bool isDone = false;
  int32_t downloadSize = 0;
  int64_t resumedFrom = 0;  // bytes kept from an earlier attempt when this one started
  std::shared_ptr<engine::WebRequest> request;
  bool pathExsit = false;

 private:
  void Fail(std::string text);
  // Size and MD5 of the finished body; renames it to `path`. False with `error` set.
  bool Install(const std::string& partial);
};

class NexoDownloadFilesTask : public BaseEnumerator {
 public:
  static constexpr int32_t MaxDownload = 5;

  explicit NexoDownloadFilesTask(std::vector<FileEntityPtr> updateFiles);

  std::vector<FileEntityPtr> updateFiles;
  int64_t allSize = 0;
  int64_t currentSize = 0;
  LockedList<std::shared_ptr<NexoDownloadTask>> failedList;

 protected:
  engine::Routine DoTask() override;

 private:
  engine::Routine DownloadOne(FileEntityPtr entity);
};

}  // namespace ZvFramework
