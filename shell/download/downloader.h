#pragma once
// Fetches a list of archives out of one concatenated data file with ranged requests: the list
// becomes download units (archives that lie back to back share a unit when merging), at most
// m_concurrentCount requests are in flight, failed units go before units not yet tried, and the
// run ends with OnComplete once every unit was judged. The owner calls Update once per frame;
// everything runs on the main thread.

#include <cstdint>
#include <deque>
#include <memory>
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

  void SetConcurrentCount(int count) { m_concurrentCount = count; }
  void Start();
  // Stops every request; no event is raised, and nothing starts afterwards.
  void Stop();
  void Update();

  // The listeners attached to every request.
  void OnSuccess(const Download::Request::Ptr& request);
  void OnFailed(const Download::Request::Ptr& request);
  void OnReceiveData(std::int64_t size);

  const DownloaderConfig& config() const { return *m_config; }
  const std::vector<std::shared_ptr<Download::DownloadData>>& Units() const { return m_dataDic; }
  std::int64_t DownloadSize() const { return m_downloadSize; }
  bool IsDownloading() const { return m_isDownloading; }
  bool IsDone() const { return m_isDone; }
  int ErrorCount() const { return m_errorCount; }
  int SuccessCount() const { return m_successCount; }
  // Requests started or being polled (tests, diagnostics).
  int InFlightCount() const;

 private:
  void Init();
  void InitInMerge();
  void Enqueue(std::shared_ptr<Download::DownloadData> unit);
  void StartNextRequest();
  void Judge(const Download::Request::Ptr& request);
  void CheckIsDone();
  void Finish();

  std::shared_ptr<DownloaderConfig> m_config;
  // 64-bit: the sum of a whole run may pass 2 GiB.
  std::int64_t m_downloadSize = 0;
  bool m_isDownloading = false;
  bool m_isDone = false;
  int m_errorCount = 0;
  int m_successCount = 0;
  std::vector<std::shared_ptr<Download::DownloadData>> m_dataDic;  // every unit of the run
  std::deque<std::shared_ptr<Download::DownloadData>> m_waitQueue;
  std::deque<std::shared_ptr<Download::DownloadData>> m_retryQueue;
  std::vector<Download::Request::Ptr> m_downloadingList;
  std::vector<Download::Request::Ptr> m_addList;
  std::vector<Download::Request::Ptr> m_removeList;
  int m_concurrentCount = 10;
  // Reports reach the downloader through the dispatcher, possibly after it is gone: the
  // listeners hold this token weakly and drop reports once it has expired.
  std::shared_ptr<Downloader*> m_life;
};

}  // namespace VuRaRu
