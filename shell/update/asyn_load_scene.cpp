/*
 * Runs the loading scene: it checks whether a module needs an update, downloads what is lacking in
 * the zip directory, verifies and extracts it, then loads the next scene in the background. The
 * steps are coroutines that await one another, starting at CheckRoutine, and a step that fails
 * calls Failure and returns before the scene load. Meanwhile OnFrame copies the progress to the
 * slider as long as updateting is set, with decompressing choosing between the two percentages.
 * AsynLoadSceneGlobe holds the current handler, through which start and stop are forwarded.
 */
#include "update/asyn_load_scene.h"

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "download/downloader.h"
#include "download/hot_res_download_attempt.h"
#include "engine/core/log.h"
#include "engine/text/composite_format.h"
#include "engine/ui/field_reader.h"
#include "luahost/util.h"
#include "platform/web_post.h"
#include "update/decompress_task.h"
#include "update/download_files_task.h"
#include "update/loading_progress_sink.h"
#include "update/nexo_download_files_task.h"
#include "update/script_guard.h"
#include "update/update_manager.h"
#include "update/update_progress.h"
#include "update/verify_compress_files_task.h"

namespace ZvFramework {

namespace fs = std::filesystem;
using ZvGame::ZvDebug;

namespace {

// The failed files of a per-file download, each reported and logged; true when there were any.
template <class FailedList>
bool ReportFailedFiles(const FailedList& failed, const std::string& prefix) {
  for (const auto& f : failed) {
    // The prefix tells the two per-file downloaders apart in the report; the log line carries the
    // path alone.
    WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_FAILED, prefix + f->path, nullptr);
    engine::Log::Error("fail file : " + f->path);
  }
  return !failed.empty();
}

}  // namespace

// ---- AsynLoadSceneGlobe ----

void AsynLoadSceneGlobe::start() {
  // Without a live handler the call does nothing.
  if (AsynLoadScene* handler = loadhandler.Get()) handler->start();
}

void AsynLoadSceneGlobe::stop() {
  if (AsynLoadScene* handler = loadhandler.Get()) handler->stop();
}

// ---- AsynLoadScene ----

void AsynLoadScene::ApplyFields(const nlohmann::json& fields) {
  const engine::FieldReader reader(fields);
  reader.Read("loadingSlider", m_sliderPath);
  reader.Read("targetValue", targetValue);
}

void AsynLoadScene::OnCreate() {
  if (!m_sliderPath.empty()) {
    engine::SceneObject* go = engine::ResolveFieldReference(*this, m_sliderPath);
    loadingSlider = engine::Ref<engine::Slider>(go != nullptr ? go->GetComponent<engine::Slider>() : nullptr);
    if (!loadingSlider)
      engine::Log::Warning("AsynLoadScene: no Slider at \"" + m_sliderPath + "\"; the progress is not shown");
  }
  // The handler is published before the script call, so a script that calls start or stop from
  // there already reaches this object. The latest one created takes the place of an earlier one.
  AsynLoadSceneGlobe::loadhandler = engine::Ref<AsynLoadScene>(this);
  Util::CallMethod("LoadingCtrl", "LoadPanel");
}

void AsynLoadScene::OnFirstActive() { m_routine = StartRoutine(CheckRoutine()); }

void AsynLoadScene::OnFrame() {
  if (!updateting) return;
  const auto& manager = UpdateManager::Instance();
  SetSlider(decompressing ? manager.decompressPercent.load() : manager.percent);
}

void AsynLoadScene::OnDestroy() {
  // The load is forgotten first, so that stopping does not release it to activate. One still
  // held back is dropped: nobody is left to release it, and it would keep every later background
  // load waiting behind it.
  if (operation && !operation->allowSceneActivation()) engine::SceneManager::AbandonSceneLoad(operation);
  operation.reset();
  stop();
  // The engine may have ended the routine already; its tasks are told to stop all the same.
  StopTasks();
  // Cleared only if it still points here, since a newer loader may have registered itself in the
  // meantime.
  if (AsynLoadSceneGlobe::loadhandler.Get() == this) AsynLoadSceneGlobe::loadhandler = {};
}

// The handle can stay set after the routine has ended, so the engine is asked as well.
bool AsynLoadScene::IsRunning() const { return m_routine && IsRoutineRunning(m_routine); }

void AsynLoadScene::start() {
  // One check at a time: a second one would drive the same slider and tasks.
  if (IsRunning()) {
    // stop() is not used here because it would also let a held scene load activate. The operation
    // is kept, and SceneLoadRoutine picks it up again.
    StopRoutine(m_routine);
    StopTasks();
  }
  m_routine = StartRoutine(CheckRoutine());
}

void AsynLoadScene::stop() {
  if (!IsRunning()) return;
  StopRoutine(m_routine);
  m_routine = {};
  StopTasks();
  // Releases the load that SceneLoadRoutine held back, so the scene may activate.
  if (operation) operation->SetAllowSceneActivation(true);
}

void AsynLoadScene::StopTasks() {
  // The flag is set before the pointer is dropped, because dropping it tells a task nothing while
  // others still share it.
  if (m_verifyTask) m_verifyTask->isStop = true;
  if (m_decompressTask) m_decompressTask->isStop = true;
  m_verifyTask.reset();
  m_decompressTask.reset();
}

void AsynLoadScene::SetSlider(float value) {
  if (engine::Slider* slider = loadingSlider.Get()) slider->SetValue(value);
}

void AsynLoadScene::Failure() {
  // Closes the progress report and informs the script, but does not end the routine: callers must
  // return afterwards.
  UpdateProgress::End(false);
  Util::CallMethod("LoadingCtrl", "UpdateFailure");
}

engine::Routine AsynLoadScene::CheckRoutine() {
  SetSlider(0);
  Util::CallMethod("LoadingView", "InitSlider", loadingSlider.Get());
  if (AppConst::UpdateCheck) {
    needUpdate = UpdateManager::Instance().NeedUpdate(AsynLoadSceneGlobe::hotres);
    ZvDebug::Log(engine::Format("asyn.need update {0}", needUpdate));
  }
  // With UpdateCheck off, needUpdate keeps its earlier value, so the switch is tested here again.
  if (needUpdate && AppConst::UpdateCheck) {
    // Both branches end in SceneLoadRoutine; this one gets there through ExtractionRoutine once
    // the files are installed.
    co_await DownloadRoutine(UpdateManager::Instance().GetModuleFileEntity(AsynLoadSceneGlobe::hotres));
  } else {
    co_await SceneLoadRoutine();
  }
}

// The list is taken by value so that it lives in the coroutine across its suspensions.
engine::Routine AsynLoadScene::DownloadRoutine(std::vector<FileEntityPtr> files) {
  updateting = true;
  decompressing = false;
  std::vector<FileEntityPtr> downloadList;
  int64_t sum = 0;
  // Walks backwards, so missing entries A, B, C are queued as C, B, A, while files keeps its order
  // for the later steps. The sum covers only what is queued: sizes 10, 20 and 30 with the second
  // already present give 40.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    const FileEntityPtr& entity = *it;
    // A name that would leave the zip directory is never looked up there; it is fetched and
    // then refused by the download and the verification.
    if (FileEntity::IsSafeFileName(entity->fileName)) {
      const std::string zip = (fs::path(Util::DataZipPath()) / entity->fileName).string();
      std::error_code ec;
      // An archive on disk with the right MD5 is not fetched again, so a repeated attempt
      // downloads only the rest. The error code overload makes a failed lookup count as absent
      // instead of throwing.
      if (fs::is_regular_file(zip, ec)) {
        if (Util::md5file(zip) == entity->md5) continue;
        ZvDebug::Log(engine::Format("check md5 failed ..{0}", zip));
      }
    }
    ZvDebug::Log("asyn.load " + entity->fileName);
    downloadList.push_back(entity);
    sum += entity->size;
  }
  ZvDebug::Log(
      engine::Format("asyn.upate size = {0}, download cnt = {1}", sum, static_cast<int32_t>(downloadList.size())));

  auto& manager = UpdateManager::Instance();
  if (downloadList.empty()) {
    manager.percent = 1;
    manager.description =
        engine::Format("{0}M/{1}M", Util::ToByteUnitFormat(sum / 10), Util::ToByteUnitFormat(sum / 10));
    // The wait gives OnFrame a chance to show the full bar before decompressing switches it to the
    // other percentage.
    co_await engine::NextFrame{};
  } else {
    Util::CallMethod("LoadingView", "StartDownload");
    bool failed = false;
    const DownloadType type = AppConst::UseDownloadType;
    if (type == DownloadType::HttpClientDownload) {
      // The shared pointer keeps the task, and with it failedList, readable after the wait.
      auto task = std::make_shared<DownloadFilesTask>(downloadList);
      co_await task->Run();
      failed = ReportFailedFiles(task->failedList.Snapshot(), "3 fail download: ");
    } else if (type == DownloadType::NexoDownload) {
      auto task = std::make_shared<NexoDownloadFilesTask>(downloadList);
      co_await task->Run();
      failed = ReportFailedFiles(task->failedList.Snapshot(), "4 fail download: ");
    } else {
      VuRaRu::Downloader::MaxMergeCount = 524288;
      // The ranged downloader fetches the whole set: its units span the data file in order.
      // The attempt's scene object goes with this scope, also when the routine is stopped.
      Download::HotResDownloadAttempt attempt(files, manager.hotresUpdateUrl, Util::DataZipPath(),
                                              std::make_shared<LoadingProgressSink>());
      co_await attempt;
      failed = !attempt.IsSuccess();
    }
    if (failed) {
      Failure();
      ZvDebug::Log("Download failedlist > 0.");
      co_return;
    }
    co_await engine::NextFrame{};
  }

  Util::CallMethod("LoadingView", "StartDecompress");
  decompressing = true;
  // Reset for each run, so a retry does not begin at the figure the last one reached.
  manager.decompressPercent = 0;
  // Checks the whole set, including archives that were already on disk and skipped by the
  // download.
  m_verifyTask = std::make_shared<VerifyCompressFilesTask>(files);
  // The member lets StopTasks reach the task; this local copy keeps it alive, so verify can still
  // be read after the member is reset.
  const auto verifyTask = m_verifyTask;
  co_await verifyTask->Run();
  m_verifyTask.reset();
  if (!verifyTask->verify) {
    Failure();
    ZvDebug::Log("Download verify failed.");
    co_return;
  }
  // A result names the offending script. The check sits between verification and extraction, so a
  // refusal comes before this update is unpacked.
  if (const auto plain = ScriptGuard::RefusePlainScripts(files)) {
    engine::Log::Error("the module update brings a script that is not encrypted (" + *plain +
                       "): refused, nothing installed");
    Failure();
    co_return;
  }
  ZvDebug::Log("DecompressWhenFinish-");
  co_await ExtractionRoutine(std::move(files));
}

engine::Routine AsynLoadScene::ExtractionRoutine(std::vector<FileEntityPtr> files) {
  m_decompressTask = std::make_shared<DecompressTask>(files);
  const auto decompressTask = m_decompressTask;
  // Marking comes before Run, so it has been done even if the extraction fails or is stopped
  // midway.
  DecompressTask::MarkBundlesStale(files);
  co_await decompressTask->Run();
  m_decompressTask.reset();
  if (decompressTask->Error()) {
    Failure();
    ZvDebug::Log("DecompressWhenFinish UpdateFailure");
    co_return;
  }
  Util::CallMethod("LoadingView", "FinishedDownload");
  // Reached only after an extraction without error; a failed one returns above and does not
  // complete the module.
  UpdateManager::Instance().Complete(AsynLoadSceneGlobe::hotres);
  UpdateProgress::End(true);
  co_await SceneLoadRoutine();
}

engine::Routine AsynLoadScene::SceneLoadRoutine() {
  // Stops OnFrame from writing the update percentage over the zero set next.
  updateting = false;
  SetSlider(0);
  // A load left from an earlier run is reused after a restart, rather than starting a second one
  // behind it.
  if (!operation) {
    operation = engine::SceneManager::LoadSceneAsync(AsynLoadSceneGlobe::nextSceneIndex);
    if (!operation) {
      // The manager has logged why (an index outside the package's scene list).
      Failure();
      co_return;
    }
    // The scene does not take over as soon as it is loaded. Nothing in this routine lifts the
    // hold: stop() does, and the script is handed the operation below.
    operation->SetAllowSceneActivation(false);
  }
  // The local copy keeps the load alive during the wait even if the member is reset.
  const auto load = operation;
  Util::CallMethod("LoadingView", "StartLoadingRes", load);
  co_await load;
}

}  // namespace ZvFramework
