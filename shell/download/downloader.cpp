/*
 * Turns the configured archive list into download units and keeps up to a set number of ranged
 * requests going until each unit has succeeded or failed. The constructor fills the wait queue,
 * Start launches the first requests, and each judged request launches the next through Judge,
 * CheckIsDone and StartNextRequest. Judging runs on the thread that ended the request, under the
 * lock in Life. Its results are queued as reports, which RaiseReports hands to the config's events
 * on the main thread with the lock released.
 */
#include "download/downloader.h"

#include <algorithm>
#include <cstdlib>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/text/composite_format.h"
#include "engine/web/stream_request.h"

namespace VuRaRu {

using Download::DownloadData;
using Download::DownloadStatus;
using Download::Request;

namespace {

// Null when the list is absent or too short, so one test covers both.
template <class T>
const T* At(const std::optional<std::vector<T>>& list, std::size_t i) {
  return list && i < list->size() ? &(*list)[i] : nullptr;
}

}  // namespace

Downloader::Downloader(std::shared_ptr<DownloaderConfig> config)
    : m_config(std::move(config)), m_life(std::make_shared<Life>()) {
  m_life->self = this;
  if (m_config->isMergeFile) {
    InitInMerge();
  } else {
    Init();
  }
}

Downloader::~Downloader() {
  // Waits for a judgement in progress on a worker; later ones find no downloader.
  std::lock_guard lock(m_life->lock);
  m_life->self = nullptr;
  m_isDownloading = false;
  for (auto& request : m_inFlight) request->Stop();
}

// m_dataDic keeps each unit for the whole run, and its size is the total the end of the run is
// measured against; m_waitQueue gives its units up as they start.
void Downloader::Enqueue(std::shared_ptr<DownloadData> unit) {
  unit->SetSavePath(m_config->SaveFilePath);
  m_dataDic.push_back(unit);
  m_waitQueue.push_back(std::move(unit));
}

void Downloader::Init() {
  const auto& names = m_config->FileNames;
  const auto& md5s = m_config->Md5s();
  if (md5s) {
    ZvFramework::LOG::Assert(md5s->size() == names.size(),
                             "文件个数与md5个数不一致. file count: " + std::to_string(names.size()) +
                                 " md5 count: " + std::to_string(md5s->size()));
  }
  const bool withPositions = m_config->startPositions && m_config->endPositions;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto unit = std::make_shared<DownloadData>(m_config->RetryCount);
    // A missing digest is an empty one: it matches nothing, so the archive is never taken unchecked.
    if (md5s) unit->SetMd5(std::vector<std::string>{At(md5s, i) ? *At(md5s, i) : std::string()});
    if (withPositions) {
      const std::uint32_t* start = At(m_config->startPositions, i);
      const std::uint32_t* end = At(m_config->endPositions, i);
      if (start && end) {
        unit->SetPos({*start}, {*end}, {names[i]});
      } else {
        ZvFramework::LOG::Error("Downloader: no byte range for " + names[i] + "; give one per archive");
        // Queued all the same, without a range, so there is still one unit per name to be counted
        // at the end.
        unit->SetPos({}, {}, {names[i]});
      }
    }
    Enqueue(std::move(unit));
  }
  m_isDownloading = false;
}

// Joins neighbouring archives in list order. With the limit at 1048576, archives at 0-599999 and
// 600000-1099999 share a unit: the second starts 1 past the last end and the sum so far is 600000.
// The unit then holds 1100000 bytes, so the next archive opens a new one even if it follows
// directly.
void Downloader::InitInMerge() {
  const auto& names = m_config->FileNames;
  const auto& md5s = m_config->Md5s();
  const auto& starts = m_config->startPositions;
  const auto& ends = m_config->endPositions;
  if (!md5s || !starts || !ends || md5s->size() < names.size() || starts->size() < names.size() ||
      ends->size() < names.size()) {
    ZvFramework::LOG::Error(
        "Downloader: merging needs a digest and a byte range for every archive; downloading them one by one");
    Init();
    return;
  }

  struct Open {
    std::shared_ptr<DownloadData> unit;
    std::vector<std::string> md5s;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> ends;
    std::vector<std::string> names;
    std::int64_t sum = 0;
  };
  std::optional<Open> current;
  auto close = [this](Open& open, bool log) {
    const std::size_t count = open.names.size();
    open.unit->SetMd5(std::move(open.md5s));
    open.unit->SetPos(std::move(open.starts), std::move(open.ends), std::move(open.names));
    Enqueue(open.unit);
    if (log && ZvFramework::AppConst::Environment != "PROD")
      ZvGame::ZvDebug::Log("ab", engine::Format("merge file count = {0}", static_cast<std::int64_t>(count)));
  };

  const std::int64_t limit = MaxMergeCount;
  std::int64_t lastEnd = (*starts)[0];
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::int64_t start = (*starts)[i];
    const std::int64_t end = (*ends)[i];
    // Ends are inclusive, hence the 1: 100-249 is 150 bytes, and an end one before its start is 0
    // bytes.
    const std::int64_t length = static_cast<std::uint32_t>(end - start + 1);
    // A gap closes the unit, say a start of 260 after an end of 249. An archive that reaches the
    // limit by itself never joins an open unit.
    if (current && (std::llabs(start - lastEnd) > 1 || current->sum >= limit || length >= limit)) {
      close(*current, true);
      current.reset();
    }
    if (!current) current.emplace().unit = std::make_shared<DownloadData>(m_config->RetryCount);
    current->md5s.push_back((*md5s)[i]);
    current->starts.push_back(static_cast<std::uint32_t>(start));
    current->ends.push_back(static_cast<std::uint32_t>(end));
    current->names.push_back(names[i]);
    lastEnd = end;
    current->sum += length;
  }
  // No later archive closes the last unit, so without this its archives would not be fetched.
  if (current) close(*current, false);
  m_isDownloading = false;
}

void Downloader::Start() {
  // Every request in flight gets a connection of its own rather than waiting for one.
  engine::StreamRequest::AllowConnectionsPerHost(m_concurrentCount);
  {
    // Held over the whole loop, so a request that ends early is judged after the first batch is
    // out. Released before RaiseReports, which takes the same non-recursive lock.
    std::lock_guard lock(m_life->lock);
    m_isDownloading = true;
    for (int i = 0; i < m_concurrentCount; ++i) StartNextRequest();
  }
  // A run that ends here (no host) has ended when Start returns.
  RaiseReports();
}

void Downloader::Stop() {
  m_stopped = true;
  std::lock_guard lock(m_life->lock);
  for (auto& request : m_inFlight) request->Stop();
  m_isDownloading = false;
}

std::int64_t Downloader::DownloadSize() const { return m_life->downloadSize.load(); }

bool Downloader::IsDownloading() const {
  std::lock_guard lock(m_life->lock);
  return m_isDownloading;
}

int Downloader::ErrorCount() const {
  std::lock_guard lock(m_life->lock);
  return m_errorCount;
}

int Downloader::SuccessCount() const {
  std::lock_guard lock(m_life->lock);
  return m_successCount;
}

int Downloader::InFlightCount() const {
  std::lock_guard lock(m_life->lock);
  return static_cast<int>(m_inFlight.size());
}

// Puts at most one more request in flight, retries first; the caller holds the lock. A unit that
// yields no request counts as failed on the spot and the loop tries the next one, otherwise that
// slot would stay empty.
void Downloader::StartNextRequest() {
  // A stopped or finished run starts nothing, also when late reports of its requests arrive.
  while (m_isDownloading && !m_isDone) {
    bool isRetry = false;
    std::shared_ptr<DownloadData> unit;
    if (!m_retryQueue.empty()) {
      unit = std::move(m_retryQueue.front());
      m_retryQueue.pop_front();
      isRetry = true;
    } else if (!m_waitQueue.empty()) {
      unit = std::move(m_waitQueue.front());
      m_waitQueue.pop_front();
    } else {
      return;
    }
    Request::Ptr request = unit->CreateRequest(m_config->HttpHost, m_config->integrationFileName);
    if (!request) {
      Post({Report::Kind::FileError, "", m_config->integrationFileName, unit->FailedReason, unit});
      m_errorCount += 1;
      // The last unit may end the run here, when no request is left to report.
      if (m_errorCount + m_successCount == static_cast<int>(m_dataDic.size())) {
        Finish();
        return;
      }
      continue;
    }
    // The callbacks may fire after the downloader is gone: lock() keeps the mutex alive while they
    // use it, and self tells whether there is still a run to judge.
    std::weak_ptr<Life> life = m_life;
    request->OnReceiveData.Add([life](const Request::Ptr&, const std::string&, std::int64_t size, const std::any&) {
      if (auto held = life.lock()) held->downloadSize += size;
    });
    // Both events lead here because the unit's Status decides, not the event: an answered request
    // with a wrong digest can still be retried. The unit's own listeners were attached earlier, in
    // CreateRequest, so that Status is set before it is read.
    auto judge = [life](const Request::Ptr& r) {
      auto held = life.lock();
      if (!held) return;
      std::lock_guard lock(held->lock);
      if (held->self != nullptr) held->self->Judge(r);
    };
    request->OnSuccess.Add(
        [judge](const Request::Ptr& r, const std::string&, const Download::ByteArray&, const std::any&) { judge(r); });
    request->OnFailed.Add(
        [judge](const Request::Ptr& r, const std::string&, const std::string&, const std::any&) { judge(r); });
    // In the list before it starts: its end may be judged on another thread at once after.
    m_inFlight.push_back(request);
    request->Start(isRetry);
    return;
  }
}

void Downloader::OnSuccess(const Request::Ptr& request) {
  std::lock_guard lock(m_life->lock);
  Judge(request);
}

void Downloader::OnFailed(const Request::Ptr& request) {
  std::lock_guard lock(m_life->lock);
  Judge(request);
}

void Downloader::OnReceiveData(std::int64_t size) { m_life->downloadSize += size; }

void Downloader::Judge(const Request::Ptr& request) {
  const auto* data = std::any_cast<std::shared_ptr<DownloadData>>(&request->UserData());
  if (data == nullptr || !*data) {
    ZvFramework::LOG::Error("Downloader OnProcess userData is NotDownloadData");
    return;
  }
  // A copy, so the unit outlives whatever Dispose releases.
  const std::shared_ptr<DownloadData> unit = *data;
  request->Dispose();
  std::erase(m_inFlight, request);
  // A run that was stopped or has ended judges nothing more.
  if (m_isDone || !m_isDownloading) return;
  switch (unit->Status) {
    case DownloadStatus::SUCCESS:
      m_successCount += 1;
      Post({Report::Kind::FileComplete, "", request->FilePath(), "", unit});
      break;
    case DownloadStatus::FAILED:
      m_errorCount += 1;
      m_life->downloadSize -= unit->DownloadSize;
      Post({Report::Kind::FileError, request->Url(), request->FilePath(), unit->FailedReason, unit});
      break;
    default:
      // The unit has attempts left, and the next one fetches its range again. Taking the bytes
      // back keeps the count right: 300 from a broken attempt and 1000 from a good one must show
      // as 1000, not 1300.
      m_life->downloadSize -= unit->DownloadSize;
      m_retryQueue.push_back(unit);
      break;
  }
  // Bodies went to their files as they arrived; one kept in memory is of no further use.
  unit->Buff.reset();
  CheckIsDone();
}

// A unit waiting for a retry is in neither count, so the sum reaches the number of units only when
// none is queued or in flight.
void Downloader::CheckIsDone() {
  if (m_isDone) return;
  if (m_errorCount + m_successCount == static_cast<int>(m_dataDic.size())) {
    Finish();
  } else {
    StartNextRequest();
  }
}

// Callers post the last unit's own report first, so in the shared queue this one comes after it.
void Downloader::Finish() {
  m_isDone = true;
  Post({Report::Kind::Complete, "", "", "", nullptr, m_errorCount == 0});
}

// The caller holds the lock. Reports that arrive while an action is pending ride along with it, so
// a burst of 20 needs one dispatcher entry.
void Downloader::Post(Report report) {
  m_reports.push_back(std::move(report));
  if (m_raiseQueued) return;
  m_raiseQueued = true;
  std::weak_ptr<Life> life = m_life;
  engine::MainThreadDispatcher::Enqueue([life] {
    auto held = life.lock();
    if (!held) return;
    Downloader* self = nullptr;
    {
      std::lock_guard lock(held->lock);
      self = held->self;
    }
    // Destroyed only on the main thread, where this runs: it stays alive until the call.
    if (self != nullptr) self->RaiseReports();
  });
}

// Takes one report per pass and calls the listener with the lock released, because a listener may
// call Stop or read the counts, which take that lock.
void Downloader::RaiseReports() {
  const std::shared_ptr<Life> life = m_life;  // a listener may destroy this downloader
  for (;;) {
    Report report;
    {
      std::lock_guard lock(life->lock);
      if (life->self != this) return;
      // Cleared under the lock that guards the queue, so a report posted later is either taken by
      // this loop or brings a new action, which returns at once if the queue is empty.
      m_raiseQueued = false;
      if (m_reports.empty()) return;
      if (m_stopped) {
        m_reports.clear();
        return;
      }
      report = std::move(m_reports.front());
      m_reports.pop_front();
    }
    switch (report.kind) {
      case Report::Kind::FileComplete:
        m_config->OnFileCompleteProc(report.fileName, report.unit->Buff, report.unit);
        break;
      case Report::Kind::FileError:
        m_config->OnFileErrorProc(report.url, report.fileName, report.reason, report.unit);
        break;
      case Report::Kind::Complete: {
        // The owner has seen the count the run ended with before it hears of the end.
        const std::int64_t size = life->downloadSize.load();
        if (size != m_progressRaised) {
          m_progressRaised = size;
          m_config->OnProgressProc(size);
        }
        // The progress listener may have destroyed this object, so only the local life may be read
        // before this test.
        if (life->self != this) return;
        m_completeRaised = true;
        m_config->OnCompleteProc(report.success);
        break;
      }
    }
  }
}

// Finish leaves m_isDownloading set, so m_completeRaised is what silences this after the end.
void Downloader::Update() {
  if (m_stopped || m_completeRaised || !IsDownloading()) return;
  const std::int64_t size = m_life->downloadSize.load();
  m_progressRaised = size;
  m_config->OnProgressProc(size);
}

}  // namespace VuRaRu
