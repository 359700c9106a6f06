#pragma once
// One download unit: one archive, or archives that lie back to back in the remote data file,
// fetched with one ranged GET. It keeps the retry accounting (R attempts per tier: 2R in all,
// 3R with digests; an MD5 failure uses up the rest of its tier), makes one request per attempt
// and judges the answer by the archives' digests.
//
// Each attempt's body streams into an ArchiveStreamWriter: hashed archive by archive and, when
// the unit has a save path, written into temporary files that become the archives once the
// digests matched. The unit's answer is judged on the thread that saw the end (a worker), under
// its downloader's lock; nothing else touches a unit while an attempt runs, apart from the byte
// count, which the network thread adds to.
//
// Units are shared-owned (std::make_shared): a request carries its unit as user data.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/archive_stream_writer.h"
#include "download/byte_array.h"
#include "download/download_status.h"
#include "download/request.h"

namespace VuRaRu::Download {

class DownloadData : public std::enable_shared_from_this<DownloadData> {
 public:
  explicit DownloadData(int retryCount);

  void SetMd5(std::optional<std::vector<std::string>> md5);
  void SetPos(std::vector<std::uint32_t> startPos, std::vector<std::uint32_t> endPos,
              std::vector<std::string> saveFiles);
  const std::optional<std::vector<std::uint32_t>>& StartPos() const { return m_startPos; }
  const std::optional<std::vector<std::uint32_t>>& EndPos() const { return m_endPos; }
  const std::vector<std::string>& SaveFiles() const { return m_saveFiles; }
  // The zip directory the archives are written to ("/" at the end); empty: they are only hashed.
  void SetSavePath(std::string saveFilePath) { m_saveFilePath = std::move(saveFilePath); }
  // The writer of the last attempt: after a success, what it wrote.
  const std::shared_ptr<ArchiveStreamWriter>& BodyWriter() const { return m_writer; }

  // A new request for host + fileName with this unit's range, or null (the reason is in
  // FailedReason). The unit's own listeners are attached first.
  Request::Ptr CreateRequest(const std::string& host, const std::string& fileName);
  // Every archive of the unit, in order, matches its digest within `buff`.
  bool CheckMD5(const std::vector<std::uint8_t>& buff) const;
  // The archive names without separator, "null" when there are none.
  const std::string& GetSaveFileStr();

  // The listeners CreateRequest attaches to each request. A null `buff` after a streamed attempt:
  // the writer's digests decide.
  // `ignoredRange`: the body is the whole remote file, sent with 200 for a ranged request.
  void OnSuccess(const ByteArray& buff, bool ignoredRange = false);
  void OnFailed(const std::string& reason);
  void OnProgress(std::int64_t size);

  DownloadStatus Status = DownloadStatus::NONE;
  std::string FailedReason;  // one line per failed attempt: "N: reason"
  // Bytes received by the current attempt, counted on the network thread. 64-bit: one archive
  // may pass 2 GiB.
  std::atomic<std::int64_t> DownloadSize{0};
  ByteArray Buff;  // body of the last answered attempt when it was kept in memory

  int RetryCount() const { return m_retryCount; }
  int TotalRetryCount() const { return m_totalRetryCount; }
  int CurrentRetryCount() const { return m_currentRetryCount; }
  const std::string& CdnFileName() const { return m_cdnFileName; }
  const std::optional<std::vector<std::string>>& Md5() const { return m_md5; }

 private:
  std::optional<std::vector<std::uint32_t>> m_startPos;
  std::optional<std::vector<std::uint32_t>> m_endPos;
  std::vector<std::string> m_saveFiles;
  int m_retryCount;
  int m_totalRetryCount;
  int m_currentRetryCount = 0;
  std::optional<std::vector<std::string>> m_md5;
  std::string m_cdnFileName;
  std::optional<std::string> m_saveFileStr;
  std::string m_saveFilePath;
  std::shared_ptr<ArchiveStreamWriter> m_writer;
};

}  // namespace VuRaRu::Download
