/*
 * Checks update archives against their expected MD5 on worker threads while a coroutine waits
 * frame by frame. DoTask splits updateFiles into jobs, lists them in subTasks and queues them.
 * Unless stopped, a job hashes its share, adds to the shared progress and hands its result to
 * OnFinish, which takes it off subTasks. The job that empties the list sets finish, and that lets
 * DoTask go on. m_lock guards subTasks and the task's failedList, whereas the flags are atomics
 * that DoTask polls without it.
 */
#include "update/verify_compress_files_task.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "engine/text/composite_format.h"
#include "luahost/thread_manager.h"
#include "luahost/util.h"
#include "update/get_update_files_task.h"
#include "update/update_progress.h"

namespace ZvFramework {

namespace {

using ZvGame::ZvDebug;

constexpr int kLockedRetries = 10;
constexpr auto kLockedWait = std::chrono::milliseconds(100);

// The error_code overload returns false instead of throwing, so a path that cannot be examined
// counts as a missing file.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The owner is kept as a weak pointer because its subTasks already points at the job; a strong one
// would form a cycle.
VerifyDecompressSubTask::VerifyDecompressSubTask(std::shared_ptr<VerifyCompressFilesTask> owner,
                                                 std::vector<FileEntityPtr> entries)
    : files(std::move(entries)), task(owner) {}

void VerifyDecompressSubTask::DoVerify() {
  // The job holds its owner while it runs; the owner holds the job only until it reports.
  auto self = shared_from_this();
  auto owner = task.lock();
  ThreadManager::QueueUserWorkItem([self, owner](std::any) { self->ProcessVerify(); }, {});
}

void VerifyDecompressSubTask::ProcessVerify() {
  auto owner = task.lock();
  if (!owner) return;
  ZvDebug::Log("ProcessVerify start");
  if (owner->isStop) {
    ZvDebug::Log("ProcessVerify task is stop");
    return;
  }
  bool matched = true;
  FileEntityPtr current;
  try {
    for (const auto& file : files) {
      current = file;
      const std::string& path = file->filePath;
      ZvDebug::Log(engine::Format("verify {0}", path));
      bool failed = false;
      if (!IsFile(path)) {
        LOG::Error("文件不存在:" + path);
        failed = true;
      } else {
        // Waits at most 10 times 100 ms, about a second, for a lock to go. After that the file is
        // hashed anyway and the digest decides.
        for (int i = 0; i < kLockedRetries && Util::IsFileLocked(path); ++i) {
          LOG::Error("VerifyLocalData 文件被锁定:" + path);
          std::this_thread::sleep_for(kLockedWait);
        }
        const std::string digest = Util::md5file(path);
        if (digest != file->md5) {
          LOG::Error("VerifyLocalData 文件md5不同:local=" + digest + ",remote=" + file->md5 + ",file=" + path);
          failed = true;
        }
      }
      // Adds the listed size, for a failing archive too. The break below skips the rest of the
      // share, so after a failure progress can end short of the total.
      owner->AddCheckedBytes(file->size);
      if (failed) {
        failedList.push_back(file);
        matched = false;
        break;
      }
    }
    current.reset();
  } catch (const std::exception& e) {
    LOG::Error("校验文件失败!" + std::string(e.what()));
    // The archive that could not be checked failed as much as one that did not match.
    if (current) failedList.push_back(current);
    matched = false;
  }
  subVerify = matched;
  // Called outside the try so that a job whose check threw still reports; otherwise it would stay
  // in subTasks and DoTask would keep waiting. OnFinish reads this job's failedList, which must be
  // complete by now.
  owner->OnFinish(*this, matched);
}

VerifyCompressFilesTask::VerifyCompressFilesTask(const GetUpdateFilesTask& task) : updateFiles(task.updateFiles) {}

VerifyCompressFilesTask::VerifyCompressFilesTask(std::vector<FileEntityPtr> updateEntity)
    : updateFiles(std::move(updateEntity)) {}

// With 8 workers, 23 archives give 23 / 5 = 4 jobs of 5, 5, 5 and 8, while 100 archives give 20
// jobs, cut to 8: seven of 12 and a last one of 16. Fewer than 5 archives make one job.
std::vector<std::size_t> VerifyCompressFilesTask::SplitJobs(std::size_t fileCount, int32_t maxWorkerThreads) {
  if (fileCount < 1) return {};
  const auto perJob = static_cast<std::size_t>(DefaultFilesCount);
  std::size_t jobs = fileCount < perJob ? 1 : fileCount / perJob;
  // A worker limit of zero or less is raised to 1, which keeps the divisions below from dividing
  // by zero.
  jobs = std::min(jobs, static_cast<std::size_t>(std::max(maxWorkerThreads, 1)));
  std::vector<std::size_t> counts(jobs, fileCount / jobs);
  counts.back() += fileCount % jobs;
  return counts;
}

void VerifyCompressFilesTask::AddCheckedBytes(int64_t bytes) {
  // The atomic += yields the new sum, so the value passed on includes this archive even when
  // several jobs add at once.
  UpdateProgress::SetDoneBytes(m_checkedBytes += bytes);
  UpdateProgress::AddDoneItems(1);
}

std::size_t VerifyCompressFilesTask::PendingJobs() const {
  std::lock_guard lock(m_lock);
  return subTasks.size();
}

std::vector<FileEntityPtr> VerifyCompressFilesTask::FailedFiles() const {
  std::lock_guard lock(m_lock);
  return failedList;
}

engine::Routine VerifyCompressFilesTask::DoTask() {
  LOG::Log("校验压缩包");
  finish = false;
  verify = true;
  {
    std::lock_guard lock(m_lock);
    failedList.clear();
    subTasks.clear();
  }
  const std::size_t n = updateFiles.size();
  if (n < 1) {
    ZvDebug::Log("ab", "Verify updateFiles fileCount <= 0");
    finish = true;
    verify = true;
    co_return;
  }
  // Stopping here leaves finish false and verify true, so verify says nothing until finish is set.
  if (isStop) {
    ZvDebug::Log("VerifyCompressFilesTask DoTask isStop");
    co_return;
  }

  int64_t totalBytes = 0;
  for (const auto& file : updateFiles) totalBytes += file->size;
  m_checkedBytes = 0;
  UpdateProgress::Begin(UpdatePhase::Verify, totalBytes, static_cast<int32_t>(n));

  std::vector<std::shared_ptr<VerifyDecompressSubTask>> snapshot;
  std::size_t started = 0;
  try {
    const auto counts = SplitJobs(n, ThreadManager::MaxWorkerThreads());
    ZvDebug::BLog("md5线程数：" + std::to_string(counts.size()));
    auto self = SharedAs<VerifyCompressFilesTask>();
    std::size_t next = 0;
    for (const std::size_t count : counts) {
      std::vector<FileEntityPtr> share(updateFiles.begin() + static_cast<std::ptrdiff_t>(next),
                                       updateFiles.begin() + static_cast<std::ptrdiff_t>(next + count));
      next += count;
      snapshot.push_back(std::make_shared<VerifyDecompressSubTask>(self, std::move(share)));
    }
    {
      // The list must be filled before the first job starts: a job that reported earlier would
      // find nothing to erase, and its later entry would keep finish false.
      std::lock_guard lock(m_lock);
      subTasks = snapshot;
    }
    ZvDebug::Log(engine::Format("file count {0}", static_cast<int64_t>(n)));
    // Started from the snapshot, last first: jobs take themselves off subTasks as they report.
    for (std::size_t i = snapshot.size(); i-- > 0;) {
      ZvDebug::Log(engine::Format("DoVerify {0}", static_cast<int64_t>(i)));
      snapshot[i]->DoVerify();
      // Counted only once DoVerify has returned, so a job whose queueing threw is treated as not
      // started.
      ++started;
    }
  } catch (const std::exception& e) {
    verify = false;
    LOG::Error("校验文件失败: {0}", std::string(e.what()));
    // Jobs that never started will never report; waiting for them would never end.
    std::lock_guard lock(m_lock);
    // Starting runs from the back, so the jobs not started are the lowest indexes: with 4 jobs and
    // 1 started, 0 to 2 are erased and job 3 may still report.
    for (std::size_t i = 0; i + started < snapshot.size(); ++i) std::erase(subTasks, snapshot[i]);
  }
  std::size_t left = 0;
  {
    std::lock_guard lock(m_lock);
    left = subTasks.size();
    // Covers a failure before any job was queued, when no OnFinish call would come to set finish.
    if (subTasks.empty()) {
      finish = true;
      ZvDebug::Log("subTasks.Count <= 0");
    }
  }
  ZvDebug::Log(engine::Format("subTasks.Count {0}", static_cast<int64_t>(left)));

  while (!finish) {
    if (isStop) co_return;
    co_await engine::NextFrame{};
  }
  if (AppConst::Environment != "PROD" && !verify) {
    std::lock_guard lock(m_lock);
    ZvDebug::Log(engine::Format("verify failed subTasks.Count = {0}, finish = {1}",
                                static_cast<int64_t>(subTasks.size()), finish.load()));
    for (const auto& file : updateFiles)
      ZvDebug::Log(engine::Format("verify failed updateFiles = {0}", file->filePath));
  }
  LOG::Log("校验压缩包结束");
}

void VerifyCompressFilesTask::OnFinish(VerifyDecompressSubTask& task, bool subVerify) {
  std::lock_guard lock(m_lock);
  if (AppConst::Environment != "PROD")
    LOG::Log(engine::Format("验证文件完毕: {0},left={1}", subVerify, static_cast<int64_t>(subTasks.size())));
  if (!subVerify) failedList.insert(failedList.end(), task.failedList.begin(), task.failedList.end());
  verify = verify && subVerify;
  // Matches by address. Erasing the entry does not destroy the job, since the queued lambda still
  // holds a pointer to it.
  std::erase_if(subTasks, [&task](const auto& job) { return job.get() == &task; });
  // Set last, after failedList and verify, so that whoever sees finish true also sees the final
  // results.
  finish = subTasks.empty();
}

}  // namespace ZvFramework
