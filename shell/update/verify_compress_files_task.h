#pragma once
// Recomputes the MD5 of every downloaded archive on disk and compares it with the manifest,
// spread over a few worker jobs (at least DefaultFilesCount archives per job, at most
// ThreadManager::MaxWorkerThreads jobs). Results, read once the task has finished: `verify`
// (true: every archive matched) and `failedList` (the archives that did not).
//
// A job stops at its first failing archive and reports through OnFinish, which takes the
// task's lock. `isStop` (the in-game owner's cancel) ends the frame routine at its next step;
// jobs already running finish, jobs not yet started return without reporting.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "formats/file_entity.h"
#include "update/base_enumerator.h"

namespace ZvFramework {

class GetUpdateFilesTask;
class VerifyCompressFilesTask;

// One worker job: its share of the archives, checked in order.
class VerifyDecompressSubTask : public std::enable_shared_from_this<VerifyDecompressSubTask> {
 public:
  VerifyDecompressSubTask(std::shared_ptr<VerifyCompressFilesTask> owner, std::vector<FileEntityPtr> files);

  // Queues ProcessVerify on a worker thread.
  void DoVerify();
  void ProcessVerify();

  bool subVerify = false;
  std::vector<FileEntityPtr> files;
  std::weak_ptr<VerifyCompressFilesTask> task;
  std::vector<FileEntityPtr> failedList;
};

class VerifyCompressFilesTask : public BaseEnumerator {
 public:
  static constexpr int32_t DefaultFilesCount = 5;

  explicit VerifyCompressFilesTask(const GetUpdateFilesTask& task);
  explicit VerifyCompressFilesTask(std::vector<FileEntityPtr> updateEntity);

  // How `fileCount` archives are shared out: one count per job, in order (the last job also
  // takes the remainder). Empty for no archives.
  static std::vector<std::size_t> SplitJobs(std::size_t fileCount, int32_t maxWorkerThreads);

  // Called by a job on its worker thread.
  void OnFinish(VerifyDecompressSubTask& task, bool subVerify);

  std::size_t PendingJobs() const;
  // A copy, safe while jobs still report.
  std::vector<FileEntityPtr> FailedFiles() const;

  std::vector<FileEntityPtr> updateFiles;
  std::atomic<bool> finish{false};
  std::atomic<bool> verify{true};
  std::atomic<bool> isStop{false};
  // Written under the task's lock by the jobs; read it once `finish` is true, or use FailedFiles.
  std::vector<FileEntityPtr> failedList;

 protected:
  engine::Routine DoTask() override;

 private:
  friend class VerifyDecompressSubTask;
  void AddCheckedBytes(int64_t bytes);

  mutable std::mutex m_lock;
  std::vector<std::shared_ptr<VerifyDecompressSubTask>> subTasks;  // jobs not yet reported
  std::atomic<int64_t> m_checkedBytes{0};
};

}  // namespace ZvFramework
