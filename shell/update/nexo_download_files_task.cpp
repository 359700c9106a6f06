/*
 * Downloads a list of archives one after another and puts each under its final name only once its
 * content checks out. The list task makes a fresh per-file task for every attempt; that task looks
 * for bytes left by an earlier attempt, asks for the rest and waits. Meanwhile the handler writes
 * the body to the partial file and can refuse it. The checks and the rename follow once the
 * handler has closed the file. Failed tasks gather in failedList, which feeds the retry passes and
 * afterwards tells the caller what is still missing.
 */
#include "update/nexo_download_files_task.h"

#include <cstdio>
#include <filesystem>

#include "core/app_const.h"
#include "download/partial_files.h"
#include "engine/core/log.h"
#include "engine/text/composite_format.h"
#include "engine/text/date_time.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace fs = std::filesystem;

namespace {

// Becomes the query string of the download address, so attempts made in different seconds ask for
// different URLs.
std::string LocalTimeText() { return engine::Format("{0:yyyy-MM-dd'T'HH:mm:ss}", engine::DateTime::Now()); }

// Appends the body to the partial file, or starts it afresh when the server sent the whole
// file instead of the range asked for.
class PartialFileHandler : public engine::DownloadHandler {
 public:
  PartialFileHandler(std::weak_ptr<engine::WebRequest> request, std::string partial, int64_t kept, int64_t expected)
      : m_request(std::move(request)), m_partial(std::move(partial)), m_kept(kept), m_expected(expected) {}
  ~PartialFileHandler() override { Close(); }

  // Returning false refuses the body, with the reason left in refusal for DownloadFile to report.
  bool ReceiveData(const std::uint8_t* data, std::size_t length) override {
    // The choice between appending and starting afresh waits for the first chunk, because it
    // depends on the response code and headers.
    if (!m_decided && !Decide()) return false;
    if (m_discard) return true;  // an error page: not part of the file
    // Checked before writing, so the partial file never grows past the manifest size: with 1000
    // expected and 900 in place, a chunk of 150 would reach 1050 and is refused whole.
    if (m_expected > 0 && m_offset + static_cast<int64_t>(length) > m_expected) {
      refusal = "the server sent more than the " + std::to_string(m_expected) + " bytes of the file";
      return false;
    }
    // Flushing every chunk hands it to the system at once, so a broken transfer leaves on disk the
    // bytes that m_offset counts.
    if (std::fwrite(data, 1, length, m_file) != length || std::fflush(m_file) != 0) {
      refusal = "写入失败2: cannot write " + m_partial;
      return false;
    }
    m_offset += static_cast<int64_t>(length);
    return true;
  }
  // May be called repeatedly: DownloadFile closes before the checks, and the destructor covers the
  // paths that leave earlier.
  void Close() {
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
  }
  int64_t written() const { return m_offset; }

  std::string refusal;

 private:
  bool Decide() {
    m_decided = true;
    auto request = m_request.lock();
    const long code = request ? request->responseCode() : 0;
    if (code >= 400) {
      m_discard = true;
      return true;
    }
    bool append = false;
    if (code == 206) {
      const std::string range = request->GetResponseHeader("content-range");
      // The range must begin exactly where the kept bytes end, or appending would corrupt the
      // file. With 300 kept the header has to start with "bytes 300-"; the dash stops "bytes
      // 3000-" from matching.
      if (m_kept == 0 || range.rfind("bytes " + std::to_string(m_kept) + "-", 0) != 0) {
        refusal = "the server answered \"" + range + "\" to the range from " + std::to_string(m_kept);
        return false;
      }
      append = true;
    }
    // Mode "wb" empties the old partial file, which is what a full answer needs; "ab" continues
    // behind the kept bytes.
    m_file = std::fopen(m_partial.c_str(), append ? "ab" : "wb");
    if (m_file == nullptr) {
      refusal = "写入失败: cannot open " + m_partial;
      return false;
    }
    m_offset = append ? m_kept : 0;
    return true;
  }

  // Weak, because the request is itself handed this handler, and two owning pointers could keep
  // each other alive.
  std::weak_ptr<engine::WebRequest> m_request;
  std::string m_partial;
  int64_t m_kept = 0;
  int64_t m_expected = 0;
  bool m_decided = false;
  bool m_discard = false;
  std::FILE* m_file = nullptr;
  // Position in the whole file, kept bytes included, not the count received by this request.
  int64_t m_offset = 0;
};

}  // namespace

// Members are initialised in the order the class declares them, so fileEntity, which moves the
// pointer away, must stay declared after url, path and fileSize. The entity must not be null.
NexoDownloadTask::NexoDownloadTask(FileEntityPtr entity)
    : url(entity->fileUrl), path(entity->filePath), fileSize(entity->size), fileEntity(std::move(entity)) {}

std::string NexoDownloadTask::PartialPath(const std::string& archivePath) {
  return VuRaRu::Download::PartialFiles::ResumedPath(archivePath);
}

// Takes the text by value, so passing the member error itself, as DownloadFile does after Install,
// is fine.
void NexoDownloadTask::Fail(std::string text) {
  error = std::move(text);
  isError = true;
  isDone = true;
}

bool NexoDownloadTask::Install(const std::string& partial) {
  std::error_code ec;
  const auto size = static_cast<int64_t>(fs::file_size(partial, ec));
  // A manifest size of 0 or less counts as unknown and skips the comparison.
  if (ec || (fileSize > 0 && size != fileSize)) {
    fs::remove(partial, ec);
    error = "the file has " + std::to_string(ec ? 0 : size) + " bytes, the manifest says " + std::to_string(fileSize);
    return false;
  }
  if (!fileEntity->md5.empty() && Util::md5file(partial) != fileEntity->md5) {
    fs::remove(partial, ec);
    error = "md5 mismatch: " + path;
    return false;
  }
  // Renaming last means the archive's name never shows a half-written body. If it fails, the
  // checked partial file stays for the next attempt.
  fs::rename(partial, path, ec);
  if (ec) {
    error = "写入失败: " + ec.message();
    return false;
  }
  VuRaRu::Download::PartialFiles::RemoveAll(path);
  return true;
}

engine::Routine NexoDownloadTask::DownloadFile() {
  // Keeps the task alive while the routine is suspended, even if its creator lets go.
  auto self = shared_from_this();
  isError = isDone = false;
  error.clear();
  downloadSize = 0;
  if (!FileEntity::IsSafeFileName(fileEntity->fileName)) {
    Fail("refused the archive name \"" + fileEntity->fileName + "\"");
    engine::Log::Error("NexoDownloadTask = " + error + ", url = " + url);
    co_return;
  }
  const std::string partial = PartialPath(path);
  std::error_code ec;
  if (!pathExsit) {
    fs::create_directories(fs::path(path).parent_path(), ec);
    pathExsit = true;
  }
  int64_t kept = fs::is_regular_file(partial, ec) ? static_cast<int64_t>(fs::file_size(partial, ec)) : 0;
  // More bytes than the manifest allows cannot be the beginning of this file, so the attempt
  // starts from zero.
  if (ec || (fileSize > 0 && kept > fileSize)) {
    fs::remove(partial, ec);
    kept = 0;
  }
  resumedFrom = kept;
  if (fileSize > 0 && kept == fileSize) {
    // Everything arrived last time; only the check is left.
    if (!Install(partial)) {
      Fail(error);
      engine::Log::Error("NexoDownloadTask = " + error + ", url = " + url);
    } else {
      downloadSize = static_cast<int32_t>(kept);
      isDone = true;
    }
    co_return;
  }
  std::shared_ptr<PartialFileHandler> handler;
  try {
    request = engine::WebRequest::Get(url + "?" + LocalTimeText());
    // A file of exactly 2097152 bytes still gets TIMEOUT; one byte more gets LargeFileTimeout.
    request->SetTimeout(fileSize > LargeFileSize ? LargeFileTimeout : TIMEOUT);
    if (kept > 0) request->SetRequestHeader("Range", "bytes=" + std::to_string(kept) + "-");
    handler = std::make_shared<PartialFileHandler>(request, partial, kept, fileSize);
    request->SetDownloadHandler(handler);
    request->Send();
  } catch (const std::exception& e) {
    Fail(std::string("create web request failed. ") + e.what());
    engine::Log::Error(error);
    if (request) request->Dispose();
    request.reset();
    co_return;
  }
  if (AppConst::Environment != "PROD") engine::Log::Info("DownloadFile start download " + path);
  co_await *request;
  // Must come before Install, which measures, hashes and renames the file.
  handler->Close();
  if (request->HasError()) {
    // The handler's own reason is more exact than the request's general error, so it wins when
    // present.
    std::string text = !handler->refusal.empty() ? handler->refusal : request->error();
    // A refused body or a range the server cannot serve: the kept bytes are of no use.
    if (request->result() == engine::WebRequestResult::DataProcessingError || request->responseCode() == 416)
      fs::remove(partial, ec);
    Fail(text);
    engine::Log::Error("NexoDownloadTask = " + error + ", url = " + url);
  } else if (!Install(partial)) {
    Fail(error);
    engine::Log::Error("NexoDownloadTask = " + error + ", url = " + url);
  } else {
    // Counts only what this attempt added: with 300 bytes kept and 1000 written in the end, it is
    // 700.
    downloadSize = static_cast<int32_t>(handler->written() - kept);
    isDone = true;
  }
  if (AppConst::Environment != "PROD") {
    engine::Log::Info("NexoDownloadFilesTask end download " + path + "isError = " + (isError ? "True" : "False"));
    if (isError) engine::Log::Info("NexoDownloadFilesTask error = " + error);
  }
  request->Dispose();
  request.reset();
}

NexoDownloadFilesTask::NexoDownloadFilesTask(std::vector<FileEntityPtr> files) : updateFiles(std::move(files)) {
  // Sums the member, because the constructor's parameter has already been moved from.
  for (const auto& entity : updateFiles) allSize += entity->size;
}

engine::Routine NexoDownloadFilesTask::DownloadOne(FileEntityPtr entity) {
  std::error_code ec;
  // Only the old archive goes; the partial file has another name and stays available for resuming.
  fs::remove(entity->filePath, ec);
  auto task = std::make_shared<NexoDownloadTask>(entity);
  co_await task->DownloadFile();
  if (task->isError)
    failedList.Add(task);
  else
    currentSize += task->resumedFrom + task->downloadSize;
  ReportPerFileProgress(currentSize, allSize);
}

engine::Routine NexoDownloadFilesTask::DoTask() {
  auto self = SharedAs<NexoDownloadFilesTask>();
  failedList.Clear();
  currentSize = 0;
  for (const auto& entity : updateFiles) co_await DownloadOne(entity);
  // Counts passes after the first one: a value of 3 gives a failing file up to four attempts.
  int32_t retries = AppConst::dowloadRetryTimes;
  while (failedList.Count() > 0 && retries > 0) {
    engine::Log::Warning("retryTimes = " + std::to_string(retries) + "failedCount" +
                         std::to_string(failedList.Count()));
    co_await engine::Seconds{0.5};
    for (const auto& failed : failedList.TakeAll()) co_await DownloadOne(failed->fileEntity);
    --retries;
  }
}

}  // namespace ZvFramework
