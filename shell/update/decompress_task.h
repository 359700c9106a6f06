#pragma once
// Extracts every archive to be installed into its data directory, one worker job per archive
// (the pool bounds the parallelism). The worker that runs Process publishes the progress in
// UpdateManager::decompressPercent and through LoadingStage::TriggerProgress_UnZips while jobs
// run; the last job's report sets it full before `finish` turns true. Process holds one pool
// thread while it waits, so at most pool-size-minus-one of these tasks may run at once. Result,
// read once the task has finished: `error`, null when every archive was extracted, else one
// line per failed archive, each preceded by "\n".
//
// `isStop` (the in-game owner's cancel) ends the frame routine and the progress worker at their
// next step; jobs already running finish their archive, jobs not yet started return without
// reporting.

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formats/file_entity.h"
#include "update/base_enumerator.h"

namespace ZvFramework {

class DecompressTask;
class GetUpdateFilesTask;

// One worker job: one archive into one directory.
class DecompressSubTask : public std::enable_shared_from_this<DecompressSubTask> {
 public:
  DecompressSubTask(std::shared_ptr<DecompressTask> owner, std::string zipfile, std::string localfile, int64_t size);

  // Queues ProcessDecompress on a worker thread.
  void DoDecompress();
  void ProcessDecompress();

  std::string zipfile;    // the archive
  std::string localfile;  // the directory it unpacks into
  int64_t size = 0;       // the archive's manifest size, for the progress record
  std::atomic<bool> finish{false};
  std::optional<std::string> error;
  std::weak_ptr<DecompressTask> task;
};

class DecompressTask : public BaseEnumerator {
 public:
  explicit DecompressTask(const GetUpdateFilesTask& task);
  explicit DecompressTask(std::vector<FileEntityPtr> updateEntity);

  // The worker body that starts the jobs and publishes the progress; `state` is unused.
  void Process(std::any state);
  // Called by a job on its worker thread.
  void OnFinish(DecompressSubTask& subTask);

  // Marks the bundle of each archive stale (its name without extension) in the resource manager,
  // so the next load reads what the extraction writes.
  static void MarkBundlesStale(const std::vector<FileEntityPtr>& archives);

  std::size_t PendingJobs() const;
  // A copy of `error`, safe while jobs still report.
  std::optional<std::string> Error() const;

  std::vector<FileEntityPtr> updateFiles;
  // Written under the task's lock; read it once `finish` is true, or use Error().
  std::optional<std::string> error;
  int32_t all = 0;
  std::atomic<bool> finish{false};
  std::vector<std::string> skips;
  std::atomic<bool> isStop{false};

 protected:
  engine::Routine DoTask() override;

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_reported;
  std::vector<std::shared_ptr<DecompressSubTask>> subTasks;  // jobs not yet reported
  std::atomic<int64_t> m_extractedBytes{0};
};

}  // namespace ZvFramework
