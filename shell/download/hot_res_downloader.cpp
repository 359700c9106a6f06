/*
 * Turns a list of manifest entries into one Downloader run and passes what that run reports to the
 * progress sink and the completion callback. SetDownloadFiles only stores the input; StartWithCB
 * and StartWithCor both go through InitDownload, which builds the configuration, hooks up the
 * listeners and starts. From then on OnFrame drives the run by calling Update. A finished unit
 * reaches OnFileCompleteFun, which either counts archives already streamed to disk or cuts an
 * in-memory body into files through SaveToFile. IsSuccess is meaningful only once IsDone is true.
 */
#include "download/hot_res_downloader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "download/archive_stream_writer.h"
#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/text/composite_format.h"
#include "luahost/util.h"

namespace Download {

namespace fs = std::filesystem;
using VuRaRu::Download::ByteArray;
using VuRaRu::Download::DownloadData;

namespace {

// Adds the slash only when it is missing: "zip" and "zip/" both give "zip/", and an empty text
// gives "/".
std::string WithSlash(const std::string& text) { return !text.empty() && text.back() == '/' ? text : text + "/"; }

}  // namespace

HotResDownloader* HotResDownloader::Get() {
  engine::SceneObject* object = engine::SceneObject::Create("HotResDownloader");
  return Get(*object);
}

HotResDownloader* HotResDownloader::Get(engine::SceneObject& object) {
  if (auto* existing = object.GetComponent<HotResDownloader>()) return existing;
  return object.AddComponent<HotResDownloader>();
}

void HotResDownloader::OnFrame() {
  // Null until the first InitDownload. The Downloader is kept after the run ends, so Update goes
  // on being called until the component is gone.
  if (m_downloader) m_downloader->Update();
}

void HotResDownloader::OnDestroy() {
  // Transfers of a run whose component is gone would download for nobody.
  if (m_downloader) m_downloader->Stop();
}

// Takes effect at the next start, except that SaveToFile uses the new directory at once. The done
// flag of an earlier run stays set until InitDownload clears it.
void HotResDownloader::SetDownloadFiles(const std::vector<ZvFramework::FileEntityPtr>& downloadFiles,
                                        const std::string& hotResUrl, const std::string& saveFilePath) {
  m_hotResUrl = WithSlash(hotResUrl);
  m_saveFilePath = WithSlash(saveFilePath);
  m_downloadFiles = downloadFiles;
  m_isSuccess = false;
}

void HotResDownloader::StartWithCB(OnCompleteEvent cb) {
  OnComplete = std::move(cb);
  InitDownload();
}

// Leaves OnComplete as it is, so a callback set earlier is still called when this run ends.
engine::Routine HotResDownloader::StartWithCor() {
  InitDownload();
  while (!m_isDone) co_await engine::NextFrame{};
}

void HotResDownloader::Stop() {
  if (m_downloader) m_downloader->Stop();
}

void HotResDownloader::InitDownload() {
  // The earlier run reports to this same component, so it is stopped before the counters below are
  // reset for the new one.
  if (m_downloader) m_downloader->Stop();
  m_isDone = false;
  // The error_code overloads do not throw: a directory that cannot be made is logged and the run
  // still starts.
  std::error_code ec;
  if (!fs::exists(m_saveFilePath, ec)) fs::create_directories(m_saveFilePath, ec);
  if (ec) ZvFramework::LOG::Error("HotResDownloader: cannot create {0}: {1}", m_saveFilePath, ec.message());
  // A player killed mid-download left its temporary files behind; they are never finished.
  if (const int leftovers = VuRaRu::Download::ArchiveStreamWriter::RemoveLeftovers(m_saveFilePath); leftovers > 0)
    ZvFramework::LOG::Log("HotResDownloader: removed {0} temporary files of an interrupted run", leftovers);

  // Four parallel lists: index i in each describes the same archive. A null entity is skipped in
  // all of them, which keeps the indexes aligned.
  std::vector<std::string> names;
  std::vector<std::string> md5s;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> ends;
  names.reserve(m_downloadFiles.size());
  m_allSize = 0;
  for (const auto& entity : m_downloadFiles) {
    if (!entity) continue;
    names.push_back(entity->fileName);
    md5s.push_back(entity->md5);
    starts.push_back(entity->startPos);
    ends.push_back(entity->endPos);
    m_allSize += entity->size;
  }
  m_currentSize = 0;
  // The wait is measured from the start of this run, so a server that never sends a first byte is
  // reported as waiting too.
  m_lastBytesTime = engine::Time::realtimeSinceStartup();
  m_waitingReported = 0;
  ZvGame::ZvDebug::BLog(engine::Format("需要下载文件数量：{0}", static_cast<std::int64_t>(names.size())));

  // Counted here because names is moved into the configuration on the next line and must not be
  // read after that.
  const auto archives = static_cast<std::int32_t>(names.size());
  auto config = std::make_shared<VuRaRu::DownloaderConfig>(m_hotResUrl, 3, std::move(names));
  config->integrationFileName = IntegrationFileName;
  config->SetMD5(std::move(md5s));
  config->startPositions = std::move(starts);
  config->endPositions = std::move(ends);
  // The listeners hold a bare this, so the run must not report after the component is gone;
  // OnDestroy stops it for that reason.
  config->OnFileComplete.Add(
      [this](const std::string& fileName, const ByteArray& buff, const std::shared_ptr<DownloadData>& data) {
        OnFileCompleteFun(fileName, buff, data);
      });
  config->OnComplete.Add([this](bool isSucces) { OnCompleteFun(isSucces); });
  config->OnProgress.Add([this](std::int64_t size) { OnProgressFun(size); });
  config->OnFileError.Add(
      [this](const std::string& url, const std::string& fileName, const std::string& reason,
             const std::shared_ptr<DownloadData>& data) { OnFileErrorFun(url, fileName, reason, data); });
  config->isMergeFile = ZvFramework::AppConst::downloadMergeFile == 1;
  // The archives stream into the zip directory while they arrive.
  config->SaveFilePath = m_saveFilePath;

  // The sink hears of the total before the run starts, so OnDownloadBegin comes ahead of the run's
  // byte counts.
  if (m_progressSink) m_progressSink->OnDownloadBegin(m_allSize, archives);
  // Set before the run starts: its reports read them.
  m_startTime = static_cast<float>(engine::Time::realtimeSinceStartup());
  m_allSizeStr = ZvFramework::Util::ToByteUnitFormat(m_allSize / 10);

  m_downloader = std::make_unique<VuRaRu::Downloader>(std::move(config));
  m_downloader->SetConcurrentCount(m_concurrentCount);
  m_downloader->Start();
}

// One unit may carry several archives back to back. Without a body but with a writer and ranges
// they were streamed; otherwise the body is cut here in the order of the save names.
void HotResDownloader::OnFileCompleteFun(const std::string&, const ByteArray& buff,
                                         const std::shared_ptr<DownloadData>& data) {
  if (!data) return;
  if (!buff && data->BodyWriter() && data->StartPos() && data->EndPos()) {
    // Streamed: the archives are in place already, and what could not be written was logged.
    const auto& writer = *data->BodyWriter();
    for (std::size_t i = 0; i < writer.ArchiveCount(); ++i)
      if (writer.Written(i) && m_progressSink) m_progressSink->OnArchiveWritten();
    return;
  }
  const auto& starts = data->StartPos();
  const auto& ends = data->EndPos();
  const auto& names = data->SaveFiles();
  if (!buff || !starts || !ends || starts->size() < names.size() || ends->size() < names.size()) {
    ZvFramework::LOG::Error("OnFileCompleteFun 写入失败: {0}", "the unit has no body or no byte range per archive");
    return;
  }
  // Counts within the body, not within the server's data file: the first archive begins at 0
  // whatever its start position is.
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Both ends are inclusive. Ranges 100-149 and 150-249 give lengths 50 and 100, read from body
    // offsets 0 and 50.
    const std::int64_t length = static_cast<std::int64_t>((*ends)[i]) - static_cast<std::int64_t>((*starts)[i]) + 1;
    // A short body ends the loop here; archives saved in earlier turns stay on disk and have been
    // counted.
    if (length < 0 || offset + length > static_cast<std::int64_t>(buff->size())) {
      ZvFramework::LOG::Error("OnFileCompleteFun 写入失败: {0}", "the body ends before archive " + names[i]);
      return;
    }
    if (SaveToFile(names[i], *buff, offset, length) && m_progressSink) m_progressSink->OnArchiveWritten();
    // Advances even when the save failed, so the next archive is still cut from its own bytes.
    offset += length;
  }
}

bool HotResDownloader::SaveToFile(const std::string& saveFileName, const std::vector<std::uint8_t>& buff,
                                  std::int64_t startPos, std::int64_t count) {
  if (!ZvFramework::FileEntity::IsSafeFileName(saveFileName)) {
    ZvFramework::LOG::Error("写入失败: {0}", "refused the archive name \"" + saveFileName +
                                                 "\": a name must be a relative path inside the zip directory");
    return false;
  }
  // Keeps the pointer arithmetic of the write inside the vector. A count of 0 at the very end
  // passes and makes an empty file.
  if (startPos < 0 || count < 0 || startPos + count > static_cast<std::int64_t>(buff.size())) {
    ZvFramework::LOG::Error("写入失败: {0}", "the bytes of " + saveFileName + " lie outside the body");
    return false;
  }
  const fs::path path = fs::path(m_saveFilePath) / saveFileName;
  std::FILE* file = nullptr;
  // The filesystem calls throw on failure, and a failed fopen is turned into the same kind of
  // exception, so one handler logs them all.
  try {
    if (fs::exists(path)) fs::remove(path);
    // Archives named with a folder ("arts/pathbin.zip") need it inside the zip directory.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr) throw std::system_error(errno, std::generic_category(), path.string());
  } catch (const std::exception& e) {
    ZvFramework::LOG::Error("写入失败: {0}", std::string(e.what()));
    return false;
  }
  // A short write counts as a failure. The error number is copied right after the failing call,
  // because a later call such as fclose may change it.
  bool written =
      std::fwrite(buff.data() + startPos, 1, static_cast<std::size_t>(count), file) == static_cast<std::size_t>(count);
  int error = written ? 0 : errno;
  if (written && std::fflush(file) != 0) {
    written = false;
    error = errno;
  }
  // The file is closed on every path from here. A close error counts only when nothing failed
  // before it, so the first cause is the one logged.
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    engine::Log::Error("写入失败2:" + path.string() + ": " + std::strerror(error));
    return false;
  }
  return true;
}

// Logs only; the outcome of the run is taken from OnCompleteFun alone.
void HotResDownloader::OnFileErrorFun(const std::string& url, const std::string& fileName, const std::string& reason,
                                      const std::shared_ptr<DownloadData>& data) {
  ZvFramework::LOG::Error("OnFileError {0}, {1}, {2}, {3}", url, fileName, reason,
                          data ? data->GetSaveFileStr() : std::string("null"));
}

void HotResDownloader::OnCompleteFun(bool isSucces) {
  const double cost = engine::Time::realtimeSinceStartup() - m_startTime;
  ZvFramework::LOG::Log("OnComplete {0}, cost time {1}", isSucces, cost);
  // Both flags are set before the callback, so a callback that asks IsDone or IsSuccess gets the
  // result of this run.
  m_isDone = true;
  m_isSuccess = isSucces;
  if (OnComplete) OnComplete(isSucces);
}

// The sink gets the raw byte count on every call, but a new percentage and text only when the
// count has changed.
void HotResDownloader::UpdateProcess(std::int64_t size) {
  if (m_progressSink) m_progressSink->OnDownloadBytes(size);
  const double now = engine::Time::realtimeSinceStartup();
  if (size == m_currentSize) {
    // Nothing new: after a few seconds the person is told the download waits for the network.
    const int waited = static_cast<int>(now - m_lastBytesTime);
    // Whole seconds, each told once: 2.9 s gives 2 and stays silent, 3.2 s reports 3, 3.8 s is
    // still 3 and is not repeated, 4.1 s reports 4.
    if (waited >= kWaitingAfterSeconds && waited != m_waitingReported) {
      m_waitingReported = waited;
      if (m_progressSink) m_progressSink->OnDownloadWaiting(waited);
    }
    return;
  }
  m_lastBytesTime = now;
  // A single 0 withdraws the waiting notice, and only if one was given. Any change of the count
  // leads here, a lower one included.
  if (m_waitingReported != 0) {
    m_waitingReported = 0;
    if (m_progressSink) m_progressSink->OnDownloadWaiting(0);
  }
  m_currentSize = size;
  // 50 of 200 bytes gives 0.25. A total of 0 reads as complete instead of dividing by zero, and
  // the clamp holds a count above the total at 1.
  float percent = m_allSize > 0 ? static_cast<float>(size) / static_cast<float>(m_allSize) : 1.0f;
  percent = std::clamp(percent, 0.0f, 1.0f);
  const std::string description =
      engine::Format("{0}M/{1}M", ZvFramework::Util::ToByteUnitFormat(size / 10), m_allSizeStr);
  if (m_progressSink) m_progressSink->OnDownloadProgress(percent, description);
}

}  // namespace Download
