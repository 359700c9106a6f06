#pragma once
// The input of a Downloader run and its four events.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/byte_array.h"
#include "engine/core/event.h"

namespace VuRaRu {

namespace Download {
class DownloadData;
}

class DownloaderConfig {
 public:
  using DataPtr = std::shared_ptr<Download::DownloadData>;

  DownloaderConfig(std::string httpHost, int retryCount, std::vector<std::string> fileNames);

  void SetMD5(std::vector<std::string> md5s) { m_md5s = std::move(md5s); }
  void SetTcpHosts(std::vector<std::string> tcpHosts) { TcpHosts = std::move(tcpHosts); }
  const std::optional<std::vector<std::string>>& Md5s() const { return m_md5s; }

  // Listener exceptions are logged with their text and swallowed: the run goes on.
  void OnProgressProc(std::int64_t size);
  void OnFileCompleteProc(const std::string& fileName, const Download::ByteArray& buff, const DataPtr& data);
  void OnFileErrorProc(const std::string& url, const std::string& fileName, const std::string& reason,
                       const DataPtr& data);
  void OnCompleteProc(bool isSucces);

  std::string HttpHost;  // ends with "/"
  std::vector<std::string> TcpHosts;
  int RetryCount = 0;
  std::vector<std::string> FileNames;  // in data-file order
  std::optional<std::vector<std::uint32_t>> startPositions;
  std::optional<std::vector<std::uint32_t>> endPositions;  // inclusive
  std::string integrationFileName;
  bool isMergeFile = true;
  // Where verified archives are written ("/" at the end), each under its own name; empty: the
  // run only checks them.
  std::string SaveFilePath;

  // The running byte count of the run; 64-bit, a run may pass 2 GiB.
  engine::Event<std::int64_t> OnProgress;
  // `buff` is null when the unit's archives went straight to their files (always with a
  // SaveFilePath): read what was written from the unit's BodyWriter.
  engine::Event<const std::string&, const Download::ByteArray&, const DataPtr&> OnFileComplete;
  engine::Event<const std::string&, const std::string&, const std::string&, const DataPtr&> OnFileError;
  engine::Event<bool> OnComplete;

 private:
  std::optional<std::vector<std::string>> m_md5s;
};

}  // namespace VuRaRu
