/*
 * Runs one module update as a single routine: pick the archives that are absent or differ,
 * download them, verify, check the scripts, extract. Each phase starts only if the one before
 * succeeded, and a failure ends the routine with its own callback. The routine handle, the
 * downloader pointer and the two task pointers are shared with Stop, which can cut in while the
 * routine waits. The updateting and decompressing flags tell GetProgress which value to read.
 */
#include "update/res_download_comp.h"

#include <filesystem>
#include <string>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/text/composite_format.h"
#include "luahost/util.h"
#include "platform/web_post.h"
#include "update/decompress_task.h"
#include "update/download_files_task.h"
#include "update/nexo_download_files_task.h"
#include "update/script_guard.h"
#include "update/update_manager.h"

namespace ZvFramework {

namespace fs = std::filesystem;
using ZvGame::ZvDebug;

namespace {

// Gives the callbacks entries of their own, so changes made to them do not reach the shared ones
// the routine still uses.
std::vector<FileEntity> Copies(const std::vector<FileEntityPtr>& list) {
  std::vector<FileEntity> copies;
  for (const auto& entity : list) copies.push_back(*entity);
  return copies;
}

}  // namespace

// One component per scene object: a second call returns the existing one, with its callbacks and
// any running update.
ResDownloadComp* ResDownloadComp::ResDownload(engine::SceneObject& object) {
  if (auto* comp = object.GetComponent<ResDownloadComp>()) return comp;
  return object.AddComponent<ResDownloadComp>();
}

// Ends a running update first, since the component tracks only one routine. Set the callbacks
// before calling: with nothing to update, onFinished runs before this returns.
void ResDownloadComp::StartDownload(int32_t code) {
  Stop();
  hotresCode = code;
  needUpdate = UpdateManager::Instance().NeedUpdate(code);
  DownloadFiles(UpdateManager::Instance().GetModuleFileEntity(code));
}

void ResDownloadComp::DownloadWithFiles(int32_t code, const std::vector<FileEntityPtr>& entities) {
  Stop();
  hotresCode = code;
  // The caller has already chosen the files, so UpdateManager is not asked.
  needUpdate = true;
  DownloadFiles(entities);
}

// Relies on needUpdate, which the two entry points above set; a direct call uses whatever value
// the last one left.
void ResDownloadComp::DownloadFiles(const std::vector<FileEntityPtr>& entities) {
  if (needUpdate && !entities.empty()) {
    m_routine = StartRoutine(DownloadRoutine(entities));
    return;
  }
  if (onFinished) onFinished.Call();
}

// Reads 1 whenever no update runs, so it is also 1 before the first start and after a failure; the
// callbacks tell the outcome.
float ResDownloadComp::GetProgress() const {
  if (!updateting) return 1;
  return decompressing ? UpdateManager::Instance().decompressPercent.load() : UpdateManager::Instance().percent;
}

// Nonzero only while the ranged downloader exists; the other two download types leave m_downloader
// null and this gives 0.
int32_t ResDownloadComp::GetAllSize() const {
  return m_downloader != nullptr ? static_cast<int32_t>(m_downloader->AllSize()) : 0;
}

int32_t ResDownloadComp::GetCurrentSize() const {
  return m_downloader != nullptr ? static_cast<int32_t>(m_downloader->CurrentSize()) : 0;
}

void ResDownloadComp::DestroyDownloader() {
  if (m_downloader == nullptr) return;
  m_downloader->Stop();
  engine::Object::DestroyImmediate(m_downloader);
  m_downloader = nullptr;
}

void ResDownloadComp::Stop() {
  // No handle means no routine is waiting, so there is nothing to undo.
  if (!m_routine) return;
  StopRoutine(m_routine);
  m_routine = {};
  DestroyDownloader();
  // The tasks are asked to stop through a flag, not destroyed here; the pointers stay until a
  // later update replaces them.
  if (m_verifyTask) m_verifyTask->isStop = true;
  if (m_decompressTask) m_decompressTask->isStop = true;
  updateting = false;
  decompressing = false;
}

void ResDownloadComp::OnDestroy() {
  if (m_downloader != nullptr) m_downloader->Stop();
  m_downloader = nullptr;
  if (m_verifyTask) m_verifyTask->isStop = true;
  if (m_decompressTask) m_decompressTask->isStop = true;
}

// Takes the list by value, because the routine goes on after the caller's vector may be gone.
engine::Routine ResDownloadComp::DownloadRoutine(std::vector<FileEntityPtr> entities) {
  updateting = true;
  decompressing = false;
  std::vector<FileEntityPtr> downloadList;
  int64_t total = 0;
  for (const auto& entity : entities) {
    std::error_code ec;
    const std::string zip = (fs::path(Util::DataZipPath()) / entity->fileName).string();
    if (FileEntity::IsSafeFileName(entity->fileName) && fs::is_regular_file(zip, ec)) {
      // An archive already on disk with the right MD5 is not fetched again; one that differs falls
      // through to the download list.
      if (Util::md5file(zip) == entity->md5) continue;
      ZvDebug::Log("res", engine::Format("check md5 failed ..{0}", entity->fileName));
    }
    ZvDebug::Log("res", "asyn.load " + entity->fileName);
    downloadList.push_back(entity);
    // Adds up the downloads only: with archives of 100 and 200 bytes and the first already
    // present, total is 200. onStartCompress later receives this same number.
    total += entity->size;
  }
  ZvDebug::Log("res", engine::Format("asyn.upate size = {0}, download cnt = {1}", total,
                                     static_cast<int32_t>(downloadList.size())));

  if (!downloadList.empty()) {
    if (onStartDownload) onStartDownload.Call(static_cast<int32_t>(downloadList.size()), Copies(downloadList));
    std::vector<std::string> failedPaths;
    bool failed = false;
    const auto type = AppConst::UseDownloadType;
    if (type == DownloadType::HttpClientDownload) {
      auto task = std::make_shared<DownloadFilesTask>(downloadList);
      co_await task->Run();
      // Whatever is left in failedList after Run has used up its retries, so one entry fails the
      // whole update.
      for (const auto& f : task->failedList.Snapshot()) {
        WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_FAILED, "1 fail, download: " + f->path, nullptr);
        engine::Log::Error("fail file : " + f->path + " (" + f->Error() + ")");
        failedPaths.push_back(f->path);
      }
      failed = !failedPaths.empty();
    } else if (type == DownloadType::NexoDownload) {
      auto task = std::make_shared<NexoDownloadFilesTask>(downloadList);
      co_await task->Run();
      for (const auto& f : task->failedList.Snapshot()) {
        WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_FAILED, "5 fail, download: " + f->path, nullptr);
        engine::Log::Error("fail file : " + f->path + " (" + f->error + ")");
        failedPaths.push_back(f->path);
      }
      failed = !failedPaths.empty();
    } else {
      VuRaRu::Downloader::MaxMergeCount = 524288;
      m_downloader = Download::HotResDownloader::Get(*sceneObject());
      m_downloader->SetDownloadFiles(downloadList, UpdateManager::Instance().hotresUpdateUrl, Util::DataZipPath());
      m_downloader->SetConcurrentCount(m_concurrentCount);
      co_await m_downloader->StartWithCor();
      // The result has to be read before DestroyDownloader, which destroys the object and clears
      // the pointer.
      failed = !m_downloader->IsSuccess();
      DestroyDownloader();
    }
    if (failed) {
      if (onDownloadFailed) {
        // The ranged downloader's branch collects no paths, so its callback gets no argument.
        if (type == DownloadType::NewDownload)
          onDownloadFailed.Call();
        else
          onDownloadFailed.Call(failedPaths);
      }
      ZvDebug::Log("res", "Download failedlist > 0.");
      updateting = false;
      m_routine = {};
      co_return;
    }
  }

  if (isSkipCompress) {
    updateting = false;
    // Cleared before the callback, so a StartDownload made from onFinished finds no routine to
    // stop, instead of stopping the one that is calling it.
    m_routine = {};
    if (onFinished) onFinished.Call();
    co_return;
  }

  if (onStartCompress) onStartCompress.Call(total);
  decompressing = true;
  // GetProgress reads this value from now on; without the reset it would show the end of the
  // previous extraction.
  UpdateManager::Instance().decompressPercent = 0;
  // Covers all entries, including those that were already on disk and skipped the download.
  m_verifyTask = std::make_shared<VerifyCompressFilesTask>(entities);
  co_await m_verifyTask->Run();
  if (!m_verifyTask->verify) {
    // Fetched before the reset below releases the task that holds the result.
    const auto failedFiles = m_verifyTask->FailedFiles();
    m_verifyTask.reset();
    updateting = false;
    m_routine = {};
    if (onVerifyFailed) onVerifyFailed.Call(Copies(failedFiles));
    ZvDebug::Log("res", "Download verify failed.");
    co_return;
  }
  m_verifyTask.reset();
  // Placed between verification and extraction, so a refused archive stops the update before any
  // file is unpacked.
  if (const auto plain = ScriptGuard::RefusePlainScripts(entities)) {
    updateting = false;
    m_routine = {};
    const std::string text = "the update brings a script that is not encrypted (" + *plain + "): refused";
    engine::Log::Error(text);
    if (onCompressFailed) onCompressFailed.Call(text);
    co_return;
  }

  ZvDebug::Log("res", "DecompressWhenFinish-");
  DecompressTask::MarkBundlesStale(entities);
  m_decompressTask = std::make_shared<DecompressTask>(entities);
  co_await m_decompressTask->Run();
  // Copied out because the task is released on the next line, while both outcomes below still
  // depend on it.
  const auto error = m_decompressTask->Error();
  m_decompressTask.reset();
  updateting = false;
  m_routine = {};
  if (error) {
    if (onCompressFailed) onCompressFailed.Call(*error);
    ZvDebug::Log("res", "DecompressWhenFinish UpdateFailure");
    co_return;
  }
  if (onFinished) onFinished.Call();
}

}  // namespace ZvFramework
