/*
 * Unpacks a list of archives on pool workers while a frame routine waits for them. DoTask clears
 * the state of an earlier run, queues Process and then polls finish once per frame. Process lists
 * one job per archive in subTasks, starts them and publishes the share that has reported. A job
 * ends in OnFinish, which takes it off the list, and the job that empties the list sets finish.
 * m_lock guards subTasks and error, while the stop and finish flags are atomics read without it.
 */
#include "update/decompress_task.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "core/facade.h"
#include "core/manager_name.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "luahost/resource_manager.h"
#include "luahost/thread_manager.h"
#include "update/get_update_files_task.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"
#include "update/update_progress.h"
#include "update/zip_extractor.h"

namespace ZvFramework {

namespace {

namespace fs = std::filesystem;

// The progress worker wakes at each report, and at least this often to notice a cancel.
constexpr auto kProgressWait = std::chrono::milliseconds(10);

void PublishProgress(float precent) {
  UpdateManager::Instance().decompressPercent = precent;
  LoadingStage::TriggerProgress_UnZips(precent);
}

}  // namespace

DecompressSubTask::DecompressSubTask(std::shared_ptr<DecompressTask> owner, std::string zipFile, std::string localFile,
                                     int64_t zipSize)
    : zipfile(std::move(zipFile)), localfile(std::move(localFile)), size(zipSize), task(owner) {}

// The queued closure holds the job and its owner strongly, so both outlive the wait in the pool.
// The job itself keeps just a weak pointer, because the owner's subTasks already points back at it
// and a strong one would form a cycle.
void DecompressSubTask::DoDecompress() {
  auto self = shared_from_this();
  auto owner = task.lock();
  ThreadManager::QueueUserWorkItem([self, owner](std::any) { self->ProcessDecompress(); }, {});
}

void DecompressSubTask::ProcessDecompress() {
  auto owner = task.lock();
  if (!owner) return;
  if (owner->isStop) {
    LOG::Log("ProcessDecompress Process is stop.");
    return;
  }
  try {
    const fs::path target(localfile);
    if (target.has_parent_path() && !fs::exists(target.parent_path())) fs::create_directories(target.parent_path());
    // A regular file at the target path would make create_directories fail, so it goes first.
    // symlink_status looks at the entry itself, so a link is not taken for the file it points to.
    if (fs::is_regular_file(fs::symlink_status(target))) fs::remove(target);
    fs::create_directories(target);
    ZipExtractor::Extract(zipfile, localfile);
  } catch (const std::exception& e) {
    // The exception becomes text instead of leaving the worker, so a failed archive still reaches
    // OnFinish and is counted off. Otherwise the list would never empty.
    error = e.what();
    engine::Log::Error("解压失败:" + std::string(e.what()));
  }
  finish = true;
  owner->OnFinish(*this);
}

DecompressTask::DecompressTask(const GetUpdateFilesTask& task) : updateFiles(task.needUncompressFiles) {}

DecompressTask::DecompressTask(std::vector<FileEntityPtr> updateEntity) : updateFiles(std::move(updateEntity)) {}

std::size_t DecompressTask::PendingJobs() const {
  std::lock_guard lock(m_lock);
  return subTasks.size();
}

std::optional<std::string> DecompressTask::Error() const {
  std::lock_guard lock(m_lock);
  return error;
}

engine::Routine DecompressTask::DoTask() {
  finish = false;
  {
    std::lock_guard lock(m_lock);
    error.reset();
    subTasks.clear();
  }
  int64_t totalBytes = 0;
  // OnFinish adds these same sizes, so the done bytes meet this total when no archive fails.
  for (const auto& file : updateFiles) totalBytes += file->size;
  m_extractedBytes = 0;
  UpdateProgress::Begin(UpdatePhase::Extract, totalBytes, static_cast<int32_t>(updateFiles.size()));
  if (updateFiles.empty()) {
    finish = true;
    LOG::Log("解压zip结束 Decomress finish");
    co_return;
  }

  auto self = SharedAs<DecompressTask>();
  ThreadManager::QueueUserWorkItem([self](std::any state) { self->Process(std::move(state)); }, {});
  for (;;) {
    // Tested before isStop, so a task that finished and was then stopped still ends as finished. A
    // stop alone returns with finish false.
    if (finish) {
      LOG::Log("解压zip结束 Decomress finish");
      co_return;
    }
    if (isStop) co_return;
    co_await engine::NextFrame{};
  }
}

void DecompressTask::Process(std::any) {
  if (isStop) {
    LOG::Log("DecompressTask Process is stop.");
    return;
  }
  std::vector<std::shared_ptr<DecompressSubTask>> snapshot;
  std::size_t started = 0;
  try {
    auto self = SharedAs<DecompressTask>();
    for (const auto& file : updateFiles)
      snapshot.push_back(std::make_shared<DecompressSubTask>(self, file->filePath, file->savePath, file->size));
    {
      // The whole list stands before the first job starts. A quick job would otherwise find the
      // list empty after its own report and set finish too early.
      std::lock_guard lock(m_lock);
      subTasks = snapshot;
    }
    // Started from the snapshot, last first: jobs take themselves off subTasks as they report.
    for (std::size_t i = snapshot.size(); i-- > 0;) {
      snapshot[i]->DoDecompress();
      // Counted from the end of the snapshot: with 5 jobs and 2 started, indices 4 and 3 are
      // running, and the handler below takes 0 to 2 off the list.
      ++started;
    }
    // Published under the lock, so that a value computed before the last report can never
    // overwrite the full value that the last report publishes.
    const auto n = static_cast<float>(snapshot.size());
    std::unique_lock lock(m_lock);
    while (!subTasks.empty() && !isStop) {
      // With 4 archives and 3 still listed this publishes (4 - 3) / 4 = 0.25. The wait that
      // follows releases the lock so that jobs can report.
      PublishProgress((n - static_cast<float>(subTasks.size())) / n);
      m_reported.wait_for(lock, kProgressWait);
    }
  } catch (const std::exception& e) {
    engine::Log::Error("解压缩失败:" + std::string(e.what()));
    std::lock_guard lock(m_lock);
    error = e.what();
    // Jobs that never started will never report; waiting for them would never end.
    for (std::size_t i = 0; i + started < snapshot.size(); ++i) std::erase(subTasks, snapshot[i]);
  }
  std::lock_guard lock(m_lock);
  // Covers the failure path, where dropping the unstarted jobs may empty the list with no report
  // left to come. After a stop with jobs still listed, finish stays false.
  if (subTasks.empty()) finish = true;
}

void DecompressTask::OnFinish(DecompressSubTask& subTask) {
  if (!subTask.error) {
    UpdateProgress::SetDoneBytes(m_extractedBytes += subTask.size);
    UpdateProgress::AddDoneItems(1);
  }
  std::lock_guard lock(m_lock);
  // Two failures "a" and "b" give "\na\nb".
  if (subTask.error) error = error.value_or("") + "\n" + *subTask.error;
  std::erase_if(subTasks, [&subTask](const auto& job) { return job.get() == &subTask; });
  if (subTasks.empty()) {
    // Full before finish turns true: whoever sees the task finished sees the whole progress.
    PublishProgress(1.0f);
    // Logged first as well: whoever sees the task finished finds the line in the log.
    ZvGame::ZvDebug::Log("Decompress完毕!");
    finish = true;
  }
  m_reported.notify_all();
}

// Cuts at the last dot: "a.b.zip" marks "a.b", and a name without a dot is used whole.
void DecompressTask::MarkBundlesStale(const std::vector<FileEntityPtr>& archives) {
  auto* resources = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource);
  if (resources == nullptr) return;
  for (const auto& entity : archives) {
    const auto dot = entity->fileName.rfind('.');
    resources->SetDirty(dot == std::string::npos ? entity->fileName : entity->fileName.substr(0, dot));
  }
}

}  // namespace ZvFramework
