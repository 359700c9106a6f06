#pragma once
// The resource update's sink for the hot-resource download: the loading screen's download bar,
// UpdateManager's percent and description (which Lua reads), and the progress record of the
// download phase.

#include <cstdint>
#include <string>

#include "download/i_download_progress_sink.h"

namespace ZvFramework {

class LoadingProgressSink : public Download::IDownloadProgressSink {
 public:
  void OnDownloadBegin(std::int64_t totalBytes, std::int32_t archives) override;
  void OnDownloadBytes(std::int64_t doneBytes) override;
  void OnDownloadProgress(float percent, const std::string& description) override;
  void OnArchiveWritten() override;
  void OnDownloadWaiting(int seconds) override;
};

}  // namespace ZvFramework
