#pragma once
// One attempt of the hot-resource download, as a frame routine awaits it: the attempt makes
// the scene object "HotResDownloader", installs the progress sink and starts the run; when the
// attempt is dropped, however the run went (or because the awaiting routine was stopped), the
// run is stopped, the sink is taken off and the object is destroyed.
//
//   {
//     Download::HotResDownloadAttempt attempt(files, hotResUrl, zipPath, sink);
//     co_await attempt;
//     downloaded = attempt.IsSuccess();
//   }  // the object goes at the end of this frame

#include <memory>
#include <string>
#include <vector>

#include "download/i_download_progress_sink.h"
#include "engine/core/ref.h"
#include "formats/file_entity.h"

namespace Download {

class HotResDownloader;

class HotResDownloadAttempt {
 public:
  HotResDownloadAttempt(const std::vector<ZvFramework::FileEntityPtr>& downloadFiles, const std::string& hotResUrl,
                        const std::string& saveFilePath, std::shared_ptr<IDownloadProgressSink> sink);
  ~HotResDownloadAttempt();
  // A routine's wait holds the attempt's address: it stays where it was made.
  HotResDownloadAttempt(const HotResDownloadAttempt&) = delete;
  HotResDownloadAttempt& operator=(const HotResDownloadAttempt&) = delete;

  // The run has ended, or its object was destroyed by someone else (a failed attempt then).
  bool IsDone() const;
  bool IsSuccess() const;
  // Null once the object is gone.
  HotResDownloader* downloader() const;

 private:
  engine::Ref<HotResDownloader> m_downloader;
};

}  // namespace Download
