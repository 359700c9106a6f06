#pragma once
// Where the hot-resource download reports how far it has come. The download knows nothing of
// who shows it: the resource update installs a sink for its attempt (the loading screen and
// the values Lua reads), tests install one that records. Every call comes on the main thread:
// from the downloader's per-frame report, from the events it raises through the main-thread
// dispatcher, or from the start of a run.

#include <cstdint>
#include <string>

namespace Download {

class IDownloadProgressSink {
 public:
  virtual ~IDownloadProgressSink() = default;

  // A run starts: the bytes and the number of archives it fetches.
  virtual void OnDownloadBegin(std::int64_t totalBytes, std::int32_t archives) = 0;
  // The bytes received so far, on every report of the run (an unchanged count included).
  virtual void OnDownloadBytes(std::int64_t doneBytes) = 0;
  // The count changed: the share of the run (0..1) and its text ("2.5M/5.0M").
  virtual void OnDownloadProgress(float percent, const std::string& description) = 0;
  // One archive of a finished unit was written to its file.
  virtual void OnArchiveWritten() = 0;
  // No byte has arrived for `seconds` (whole seconds, reported as they pass); 0 once bytes flow
  // again. The requests themselves fail after AppConst::DownloadStallSeconds of it.
  virtual void OnDownloadWaiting(int seconds) {}
};

}  // namespace Download
