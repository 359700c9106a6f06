/*
 * Forwards the download's callbacks to three places: the shared counters of UpdateProgress, the
 * bar of LoadingStage, and the percent and description of UpdateManager. The last two also serve
 * as memory: a waiting notice reuses the percent and description that the latest progress callback
 * stored there.
 */
#include "update/loading_progress_sink.h"

#include "update/loading_stage.h"
#include "update/update_manager.h"
#include "update/update_progress.h"

namespace ZvFramework {

void LoadingProgressSink::OnDownloadBegin(std::int64_t totalBytes, std::int32_t archives) {
  UpdateProgress::Begin(UpdatePhase::Download, totalBytes, archives);
}

void LoadingProgressSink::OnDownloadBytes(std::int64_t doneBytes) { UpdateProgress::SetDoneBytes(doneBytes); }

void LoadingProgressSink::OnDownloadProgress(float percent, const std::string& description) {
  LoadingStage::UpdateProgress_DownZips(percent, description);
  auto& manager = UpdateManager::Instance();
  manager.percent = percent;
  manager.description = description;
}

void LoadingProgressSink::OnArchiveWritten() { UpdateProgress::AddDoneItems(1); }

void LoadingProgressSink::OnDownloadWaiting(int seconds) {
  UpdateProgress::SetWaitingSeconds(seconds);
  // The bar stays; its text tells that the download waits (and for how long) until bytes flow.
  const auto& manager = UpdateManager::Instance();
  // The suffix goes into a local string, not back into the manager, so repeated notices do not
  // pile up "… 5s … 6s".
  const std::string text =
      seconds > 0 ? manager.description + " … " + std::to_string(seconds) + "s" : manager.description;
  LoadingStage::UpdateProgress_DownZips(manager.percent, text);
}

}  // namespace ZvFramework
