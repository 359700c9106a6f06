/*
 * Stores the basic input of a run and raises its four events for the Downloader. Each raise is
 * skipped when nobody listens and otherwise goes through Guarded, which turns a listener's
 * exception into a log line.
 */
#include "download/downloader_config.h"

#include <exception>

#include "diag/log.h"

namespace VuRaRu {

namespace {

// An exception let through here would leave the loop in RaiseReports with later reports still
// queued. Progress failures go to the plain log, those of the other events to the error log.
template <class F>
void Guarded(bool asError, F&& raise) {
  auto log = [asError](const std::string& text) {
    if (asError) {
      ZvFramework::LOG::Error(text);
    } else {
      ZvFramework::LOG::Log(text);
    }
  };
  try {
    raise();
  } catch (const std::exception& e) {
    log(e.what());
  } catch (...) {
    log("a downloader listener threw a value that is not an exception");
  }
}

}  // namespace

DownloaderConfig::DownloaderConfig(std::string httpHost, int retryCount, std::vector<std::string> fileNames) {
  // Tested before the moves below empty the parameters. Digests, ranges and paths are set
  // separately, and must be in place before a Downloader is constructed, since its constructor
  // reads them.
  ZvFramework::LOG::Assert(!httpHost.empty() && !fileNames.empty(), "httpurl and fileNames can not be empty or null!");
  HttpHost = std::move(httpHost);
  RetryCount = retryCount;
  FileNames = std::move(fileNames);
}

void DownloaderConfig::OnProgressProc(std::int64_t size) {
  if (OnProgress.Count() == 0) return;
  Guarded(false, [&] { OnProgress.Invoke(size); });
}

void DownloaderConfig::OnFileCompleteProc(const std::string& fileName, const Download::ByteArray& buff,
                                          const DataPtr& data) {
  if (OnFileComplete.Count() == 0) return;
  Guarded(true, [&] { OnFileComplete.Invoke(fileName, buff, data); });
}

void DownloaderConfig::OnFileErrorProc(const std::string& url, const std::string& fileName, const std::string& reason,
                                       const DataPtr& data) {
  if (OnFileError.Count() == 0) return;
  Guarded(true, [&] { OnFileError.Invoke(url, fileName, reason, data); });
}

void DownloaderConfig::OnCompleteProc(bool isSucces) {
  if (OnComplete.Count() == 0) return;
  Guarded(true, [&] { OnComplete.Invoke(isSucces); });
}

}  // namespace VuRaRu
