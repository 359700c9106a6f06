#pragma once
// Fetches a list of archives out of one concatenated data file with ranged requests: the list
// becomes download units (archives that lie back to back share a unit when merging), at most
// m_concurrentCount requests are in flight, failed units go before units not yet tried, and the
// run ends with OnComplete once every unit was judged.
//
// Threads: the network thread and the worker pool move the run on by themselves: a finished
// request is judged, and the next one started, on the worker that wrote the last of its body,
// whatever the frame rate. What the owner hears stays on the main thread and in the order it
// happened: OnFileComplete, OnFileError and OnComplete are queued as they occur and raised
// through the main-thread dispatcher (or at once inside Start), and Update, once per frame,
// raises OnProgress with the running byte count; the count the run ended with is raised before
// OnComplete. After Stop nothing more is raised. One lock guards the run's state.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/download_data.h"
#include "download/downloader_config.h"
#include "download/request.h"

namespace VuRaRu {

class Downloader {
 public:
  // Requests in flight for owners that do not choose.
  static inline int ConcurrentCount = 10;
  // Merge limit in bytes: a unit takes no further archive once its sum reaches it.
  static inline std::uint32_t MaxMergeCount = 1048576;
  static constexpr float ProgressInterval = 0.5f;

  explicit Downloader(std::shared_ptr<DownloaderConfig> config);
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Main thread, before Start.
  void SetConcurrentCount(int count) { m_concurrentCount = count; }
  // Main thread.
  void Start();
  // Main thread. Stops every request; no event is raised, and nothing starts afterwards.
  void Stop();
  // Main thread, once per frame: OnProgress with the running byte count.
  void Update();

  // The listeners attached to every request (any thread; they take the run's lock).
  void OnSuccess(const Download::Request::Ptr& request);
  void OnFailed(const Download::Request::Ptr& request);
  void OnReceiveData(std::int64_t size);

  const DownloaderConfig& config() const { return *m_config; }
  const std::vector<std::shared_ptr<Download::DownloadData>>& Units() const { return m_dataDic; }
  std::int64_t DownloadSize() const;
  bool IsDownloading() const;
  // OnComplete has been raised.
  bool IsDone() const { return m_completeRaised; }
  // Units judged so far, also those whose events have not reached the main thread yet.
  int ErrorCount() const;
  int SuccessCount() const;
  // Requests started and not yet judged (tests, diagnostics).
  int InFlightCount() const;

 private:
  // What the requests' listeners and the dispatcher's actions hold: the lock of the run, the
  // running byte count, and the downloader while it lives (null once it is gone).
  struct Life {
    std::mutex lock;
    Downloader* self = nullptr;
    std::atomic<std::int64_t> downloadSize{0};  // 64-bit: the sum of a whole run may pass 2 GiB
  };
  // An event on its way to the main thread.
  struct Report {
    enum class Kind { FileComplete, FileError, Complete } kind;
    std::string url;
    std::string fileName;
    std::string reason;
    std::shared_ptr<Download::DownloadData> unit;
    bool success = false;
  };

  void Init();
  void InitInMerge();
  void Enqueue(std::shared_ptr<Download::DownloadData> unit);
  // The rest run under the run's lock.
  void StartNextRequest();
  void Judge(const Download::Request::Ptr& request);
  void CheckIsDone();
  void Finish();
  void Post(Report report);
  // Main thread: raises the queued events in order.
  void RaiseReports();

  std::shared_ptr<DownloaderConfig> m_config;
  std::shared_ptr<Life> m_life;
  bool m_isDownloading = false;
  bool m_isDone = false;  // every unit judged
  int m_errorCount = 0;
  int m_successCount = 0;
  std::vector<std::shared_ptr<Download::DownloadData>> m_dataDic;  // every unit of the run
  std::deque<std::shared_ptr<Download::DownloadData>> m_waitQueue;
  std::deque<std::shared_ptr<Download::DownloadData>> m_retryQueue;
  std::vector<Download::Request::Ptr> m_inFlight;
  int m_concurrentCount = 10;
  std::deque<Report> m_reports;
  bool m_raiseQueued = false;  // an action that raises m_reports is on the dispatcher

  // Main thread only.
  bool m_stopped = false;
  bool m_completeRaised = false;
  std::int64_t m_progressRaised = 0;  // the count OnProgress last showed
};

}  // namespace VuRaRu
