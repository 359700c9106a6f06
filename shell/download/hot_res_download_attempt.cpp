#include "download/hot_res_download_attempt.h"

#include "download/hot_res_downloader.h"
#include "engine/core/object.h"
#include "engine/scene/scene_object.h"

namespace Download {

HotResDownloadAttempt::HotResDownloadAttempt(const std::vector<ZvFramework::FileEntityPtr>& downloadFiles,
                                             const std::string& hotResUrl, const std::string& saveFilePath,
                                             std::shared_ptr<IDownloadProgressSink> sink) {
  HotResDownloader* downloader = HotResDownloader::Get();
  if (downloader == nullptr) return;  // reads as a failed attempt
  m_downloader = engine::Ref<HotResDownloader>(downloader);
  downloader->SetDownloadFiles(downloadFiles, hotResUrl, saveFilePath);
  downloader->SetProgressSink(std::move(sink));
  downloader->StartWithCB(nullptr);  // the end is read through IsDone
}

HotResDownloadAttempt::~HotResDownloadAttempt() {
  HotResDownloader* downloader = m_downloader.Get();
  if (downloader == nullptr) return;
  // The object lives on until the end of the frame: nothing of the run may reach the sink,
  // whose owner may be gone with this attempt.
  downloader->Stop();
  downloader->OnComplete = nullptr;
  downloader->SetProgressSink(nullptr);
  engine::Object::Destroy(downloader->sceneObject());
}

bool HotResDownloadAttempt::IsDone() const {
  const HotResDownloader* downloader = m_downloader.Get();
  return downloader == nullptr || downloader->IsDone();
}

bool HotResDownloadAttempt::IsSuccess() const {
  const HotResDownloader* downloader = m_downloader.Get();
  return downloader != nullptr && downloader->IsDone() && downloader->IsSuccess();
}

HotResDownloader* HotResDownloadAttempt::downloader() const { return m_downloader.Get(); }

}  // namespace Download
