#include "download/downloader.h"

#include <algorithm>
#include <cstdlib>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "engine/text/composite_format.h"

namespace VuRaRu {

using Download::DownloadData;
using Download::DownloadStatus;
using Download::Request;

namespace {

template <class T>
const T* At(const std::optional<std::vector<T>>& list, std::size_t i) {
  return list && i < list->size() ? &(*list)[i] : nullptr;
}

}  // namespace

Downloader::Downloader(std::shared_ptr<DownloaderConfig> config)
    : m_config(std::move(config)), m_life(std::make_shared<Downloader*>(this)) {
  if (m_config->isMergeFile) {
    InitInMerge();
  } else {
    Init();
  }
}

Downloader::~Downloader() {
  m_life.reset();
  for (auto& request : m_addList) request->Stop();
  for (auto& request : m_downloadingList) request->Stop();
}

void Downloader::Enqueue(std::shared_ptr<DownloadData> unit) {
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
        unit->SetPos({}, {}, {names[i]});
      }
    }
    Enqueue(std::move(unit));
  }
  m_isDownloading = false;
}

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
    const std::int64_t length = static_cast<std::uint32_t>(end - start + 1);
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
  if (current) close(*current, false);
  m_isDownloading = false;
}

void Downloader::Start() {
  m_isDownloading = true;
  for (int i = 0; i < m_concurrentCount; ++i) StartNextRequest();
}

void Downloader::Stop() {
  for (auto& request : m_addList) request->Stop();
  for (auto& request : m_downloadingList) request->Stop();
  m_isDownloading = false;
}

int Downloader::InFlightCount() const {
  int count = static_cast<int>(m_addList.size());
  for (const auto& request : m_downloadingList)
    if (std::find(m_removeList.begin(), m_removeList.end(), request) == m_removeList.end()) ++count;
  return count;
}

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
      m_config->OnFileErrorProc("", m_config->integrationFileName, unit->FailedReason, unit);
      m_errorCount += 1;
      // The last unit may end the run here, when no request is left to report.
      if (m_errorCount + m_successCount == static_cast<int>(m_dataDic.size())) {
        Finish();
        return;
      }
      continue;
    }
    std::weak_ptr<Downloader*> life = m_life;
    request->OnReceiveData.Add([life](const Request::Ptr&, const std::string&, std::int64_t size, const std::any&) {
      if (auto self = life.lock()) (*self)->OnReceiveData(size);
    });
    request->OnSuccess.Add(
        [life](const Request::Ptr& r, const std::string&, const Download::ByteArray&, const std::any&) {
          if (auto self = life.lock()) (*self)->OnSuccess(r);
        });
    request->OnFailed.Add([life](const Request::Ptr& r, const std::string&, const std::string&, const std::any&) {
      if (auto self = life.lock()) (*self)->OnFailed(r);
    });
    request->Start(isRetry);
    m_addList.push_back(std::move(request));
    return;
  }
}

void Downloader::OnSuccess(const Request::Ptr& request) { Judge(request); }
void Downloader::OnFailed(const Request::Ptr& request) { Judge(request); }

void Downloader::OnReceiveData(std::int64_t size) { m_downloadSize += size; }

void Downloader::Judge(const Request::Ptr& request) {
  const auto* data = std::any_cast<std::shared_ptr<DownloadData>>(&request->UserData());
  if (data == nullptr || !*data) {
    ZvFramework::LOG::Error("Downloader OnProcess userData is NotDownloadData");
    return;
  }
  const std::shared_ptr<DownloadData> unit = *data;
  // A run that was stopped or has ended judges nothing more.
  if (m_isDone || !m_isDownloading) return;
  switch (unit->Status) {
    case DownloadStatus::SUCCESS:
      m_successCount += 1;
      m_config->OnFileCompleteProc(request->FilePath(), unit->Buff, unit);
      break;
    case DownloadStatus::FAILED:
      m_errorCount += 1;
      m_downloadSize -= unit->DownloadSize;
      m_config->OnFileErrorProc(request->Url(), request->FilePath(), unit->FailedReason, unit);
      break;
    default:
      m_downloadSize -= unit->DownloadSize;
      m_retryQueue.push_back(unit);
      break;
  }
  // The owner has written a unit's archives out in OnFileComplete; a failed attempt's body is
  // of no further use. Holding every body until the run ends would keep the whole update in
  // memory.
  unit->Buff.reset();
  m_removeList.push_back(request);
  CheckIsDone();
}

void Downloader::CheckIsDone() {
  if (m_isDone) return;
  if (m_errorCount + m_successCount == static_cast<int>(m_dataDic.size())) {
    Finish();
  } else {
    StartNextRequest();
  }
}

void Downloader::Finish() {
  m_isDone = true;
  m_config->OnCompleteProc(m_errorCount == 0);
}

void Downloader::Update() {
  if (!m_isDownloading || m_isDone) return;
  m_downloadingList.insert(m_downloadingList.end(), m_addList.begin(), m_addList.end());
  m_addList.clear();
  for (auto& request : m_removeList) {
    request->Dispose();
    std::erase(m_downloadingList, request);
  }
  m_removeList.clear();
  // Requests report through the dispatcher, never from inside Update, so the list holds still.
  for (auto& request : m_downloadingList) request->Update();
  m_config->OnProgressProc(m_downloadSize);
}

}  // namespace VuRaRu
