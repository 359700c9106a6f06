#include "download/download_data.h"

#include <algorithm>

#include "diag/log.h"
#include "download/file_check.h"
#include "download/http_request.h"

namespace VuRaRu::Download {

DownloadData::DownloadData(int retryCount) : m_retryCount(retryCount), m_totalRetryCount(2 * retryCount) {}

void DownloadData::SetMd5(std::optional<std::vector<std::string>> md5) {
  m_md5 = std::move(md5);
  if (m_md5) m_totalRetryCount = 3 * m_retryCount;
}

void DownloadData::SetPos(std::vector<std::uint32_t> startPos, std::vector<std::uint32_t> endPos,
                          std::vector<std::string> saveFiles) {
  m_startPos = std::move(startPos);
  m_endPos = std::move(endPos);
  m_saveFiles = std::move(saveFiles);
  m_saveFileStr.reset();
}

Request::Ptr DownloadData::CreateRequest(const std::string& host, const std::string& fileName) {
  if (host.empty()) {
    FailedReason += "https host is null or empty";
    return nullptr;
  }
  std::shared_ptr<DownloadData> self = weak_from_this().lock();
  if (!self) {
    ZvFramework::LOG::Error(
        "DownloadData::CreateRequest: the unit is not shared-owned; create it with std::make_shared");
    return nullptr;
  }
  DownloadSize = 0;
  m_cdnFileName = fileName;
  std::shared_ptr<HttpRequest> request;
  std::vector<ArchiveStreamWriter::Archive> archives;
  if (m_startPos && m_endPos && !m_startPos->empty() && !m_endPos->empty()) {
    request = std::make_shared<HttpRequest>(host, fileName, m_startPos->front(), m_endPos->back(), self);
    const std::size_t count = std::min({m_saveFiles.size(), m_startPos->size(), m_endPos->size()});
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t length =
          static_cast<std::int64_t>((*m_endPos)[i]) - static_cast<std::int64_t>((*m_startPos)[i]) + 1;
      std::optional<std::string> md5;
      // A missing digest is an empty one: it matches nothing.
      if (m_md5) md5 = i < m_md5->size() ? (*m_md5)[i] : std::string();
      // A broken range (end before start) is an archive of no bytes, which no digest matches.
      archives.push_back({m_saveFiles[i], std::max<std::int64_t>(length, 0), std::move(md5)});
    }
  } else {
    request = std::make_shared<HttpRequest>(host, fileName, 0, 0, self);
    // An unranged unit of one archive: the whole body is the archive; it has no place to go.
    std::optional<std::string> md5;
    if (m_md5) md5 = m_md5->size() == 1 ? m_md5->front() : std::string();
    archives.push_back({std::string(), -1, std::move(md5)});
  }
  m_writer = std::make_shared<ArchiveStreamWriter>(std::move(archives), m_saveFilePath);
  request->SetBodyWriter(m_writer);
  // The unit judges itself before any listener the caller adds: they read Status.
  std::weak_ptr<DownloadData> weak = self;
  request->OnReceiveData.Add([weak](const Request::Ptr&, const std::string&, std::int64_t size, const std::any&) {
    if (auto unit = weak.lock()) unit->OnProgress(size);
  });
  request->OnSuccess.Add([weak](const Request::Ptr& r, const std::string&, const ByteArray& buff, const std::any&) {
    if (auto unit = weak.lock()) unit->OnSuccess(buff, r && r->IgnoredRange());
  });
  request->OnFailed.Add([weak](const Request::Ptr&, const std::string&, const std::string& reason, const std::any&) {
    if (auto unit = weak.lock()) unit->OnFailed(reason);
  });
  return request;
}

bool DownloadData::CheckMD5(const std::vector<std::uint8_t>& buff) const {
  if (!m_md5) return false;
  // An unranged unit of one archive: the whole body is the archive.
  if (!m_startPos || !m_endPos) return m_md5->size() == 1 && FileCheck::CheckByMD5(buff, m_md5->front());
  const std::size_t count = m_md5->size();
  if (m_startPos->size() < count || m_endPos->size() < count) return false;
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t length =
        static_cast<std::int64_t>((*m_endPos)[i]) - static_cast<std::int64_t>((*m_startPos)[i]) + 1;
    // A body shorter than the archives (or a broken range) fails here; FileCheck checks bounds.
    if (!FileCheck::CheckByMD5(buff, offset, length, (*m_md5)[i])) return false;
    offset += length;
  }
  return true;
}

const std::string& DownloadData::GetSaveFileStr() {
  if (!m_saveFileStr) {
    if (m_saveFiles.empty()) {
      m_saveFileStr = "null";
    } else {
      std::string text;
      for (const auto& name : m_saveFiles) text += name;
      m_saveFileStr = std::move(text);
    }
  }
  return *m_saveFileStr;
}

void DownloadData::OnProgress(std::int64_t size) { DownloadSize += size; }

void DownloadData::OnSuccess(const ByteArray& buff, bool ignoredRange) {
  Buff = buff;
  bool matched = true;
  if (m_md5) matched = buff ? CheckMD5(*buff) : m_writer && m_writer->DigestsMatch();
  if (!matched) {
    // A wrong body will not come right by asking again within this tier: skip to its end.
    const int r = m_retryCount;
    if (m_currentRetryCount < r) {
      m_currentRetryCount = r - 1;
    } else if (m_currentRetryCount < 2 * r) {
      m_currentRetryCount = 2 * r - 1;
    } else {
      m_currentRetryCount = 3 * r - 1;
    }
    std::string reason = "md5 check failed";
    if (ignoredRange && m_startPos && m_endPos && !m_startPos->empty() && !m_endPos->empty())
      reason += " (200 with the whole file for bytes=" + std::to_string(m_startPos->front()) + "-" +
                std::to_string(m_endPos->back()) + ": the server ignores Range; a CDN must answer ranges with 206)";
    OnFailed(reason);
    return;
  }
  // Only a verified body takes the archives' names.
  if (m_writer) m_writer->Commit();
  Status = DownloadStatus::SUCCESS;
}

void DownloadData::OnFailed(const std::string& reason) {
  // A failed attempt leaves nothing behind; the next one writes afresh.
  if (m_writer) {
    m_writer->Discard();
    m_writer.reset();
  }
  m_currentRetryCount += 1;
  if (!FailedReason.empty()) FailedReason += "\n";
  FailedReason += std::to_string(m_currentRetryCount) + ": " + reason;
  if (m_currentRetryCount >= m_totalRetryCount) {
    ZvFramework::LOG::Log("{0}  Data OnFailed max", GetSaveFileStr());
    Status = DownloadStatus::FAILED;
  }
}

}  // namespace VuRaRu::Download
