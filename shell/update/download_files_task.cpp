/*
 * Downloads files as byte ranges that can be resumed, a limited number of files at a time.
 * DownloadFilesTask starts one DownloadTask per file and polls them each frame. A DownloadTask
 * learns the length from a first request, splits it into parts and starts a DownloadSubTask for
 * each part not yet complete on disk. The parts hand their bytes to Write, which queues them, and
 * ProcessWrite on a pool worker puts them into a partial file and keeps a record of what arrived.
 * Once the parts have reported and the queue is empty, Install checks the file and renames it into
 * place. lockObject guards the queue and the error text.
 */
#include "update/download_files_task.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "download/partial_files.h"
#include "engine/core/log.h"
#include "engine/text/composite_format.h"
#include "luahost/thread_manager.h"
#include "luahost/util.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"

namespace ZvFramework {

namespace fs = std::filesystem;

namespace {

std::string StateText(const engine::HttpRequest& request) {
  return !request.error().empty() ? request.error() : engine::HTTPRequestStateName(request.state());
}

// Both ends are inclusive: 100 to 199 asks for 100 bytes.
std::string RangeText(int64_t from, int64_t to) { return "bytes=" + std::to_string(from) + "-" + std::to_string(to); }

// "bytes 100-199/1000" starts at `from`.
bool ContentRangeStartsAt(const std::string& value, int64_t from) {
  // The closing dash keeps a longer number from matching: "bytes 1000-1999/5000" does not start
  // with "bytes 100-".
  const std::string prefix = "bytes " + std::to_string(from) + "-";
  return value.rfind(prefix, 0) == 0;
}

}  // namespace

void ReportPerFileProgress(int64_t currentSize, int64_t allSize) {
  // An unknown or zero total shows as 0. The clamp covers servers that send more than the file
  // list announced.
  const float percent =
      allSize > 0 ? std::clamp(static_cast<float>(currentSize) / static_cast<float>(allSize), 0.0f, 1.0f) : 0.0f;
  const std::string description =
      engine::Format("{0}M/{1}M", Util::ToByteUnitFormat(currentSize / 10), Util::ToByteUnitFormat(allSize / 10));
  LoadingStage::UpdateProgress_DownZips(percent, description);
  UpdateManager::Instance().percent = percent;
  UpdateManager::Instance().description = description;
}

// ---- DownloadSubTask ----

DownloadSubTask::DownloadSubTask(std::shared_ptr<DownloadTask> owner, std::string url_, int64_t from_, int64_t to_)
    : url(std::move(url_)), from(from_), to(to_), task(owner) {}

// A 200 answer carries the file from byte 0, and writing that at the part's offset would corrupt
// the result, so nothing but a 206 with the expected start passes. For a part from 1000 resumed
// after 300 bytes, the start must be 1300.
bool DownloadSubTask::CheckAnswer(engine::HttpResponse& response) {
  const int64_t first = from + m_start;
  if (response.statusCode() != 206) {
    Fail("the server did not answer the range " + RangeText(first, to) + " (status " +
         std::to_string(response.statusCode()) + ")");
    return false;
  }
  const std::string range = response.GetFirstHeaderValue("content-range");
  if (!ContentRangeStartsAt(range, first)) {
    Fail("the server answered \"" + range + "\" to the range " + RangeText(first, to));
    return false;
  }
  return true;
}

// m_reported is set before the request is aborted, so a callback raised by the abort returns at
// once and the owner hears of this part a single time.
void DownloadSubTask::Fail(std::string reason) {
  if (m_reported) return;
  error = std::move(reason);
  m_reported = true;
  if (request) request->Abort();
  if (auto owner = task.lock()) owner->OnFinish(*this);
}

void DownloadSubTask::DoDownload() {
  // `current` is where an earlier attempt left the part.
  m_start = current;
  request = engine::HttpRequest::Create(url, engine::HTTPMethods::Get);
  // A part 1000 to 1999 with 300 bytes on disk asks for bytes=1300-1999.
  request->SetHeader("Range", RangeText(from + current, to));
  request->SetHeader("Cache-Control", "no-cache");
  request->SetStreamFragmentSize(4096);
  request->SetTimeout(DownloadTask::TIMEOUT);
  // The part owns the request and the request owns these callbacks, so a strong pointer here would
  // keep both alive for good.
  std::weak_ptr<DownloadSubTask> weak = weak_from_this();
  request->OnStreamingData = [weak](engine::HttpRequest&, engine::HttpResponse& response, const uint8_t* fragment,
                                    std::size_t size) {
    auto self = weak.lock();
    if (!self || self->m_reported) return;
    auto owner = self->task.lock();
    if (!owner) return;
    // The headers are checked once, on the first fragment and before any byte is queued.
    if (!self->m_checked) {
      self->m_checked = true;
      if (!self->CheckAnswer(response)) return;
    }
    // The size of the whole part, resumed bytes included, since current starts from them: 1000 for
    // the part 1000 to 1999.
    const int64_t want = self->to - self->from + 1;
    // Bytes past the end would land in the next part's region, so the part fails before the
    // fragment is queued.
    if (self->current + static_cast<int64_t>(size) > want) {
      self->Fail("the server sent more than the " + std::to_string(want) + " bytes of the range " +
                 RangeText(self->from, self->to));
      return;
    }
    // The bytes are copied because the writer uses them later, on another thread. current is
    // passed before it advances, as it is the fragment's offset within the part.
    owner->Write(self->from, self->to, self->current, {std::vector<uint8_t>(fragment, fragment + size)});
    self->current += static_cast<int32_t>(size);
  };
  request->OnFinished = [weak](engine::HttpRequest& r, engine::HttpResponse* response) {
    auto self = weak.lock();
    if (!self || self->m_reported) return;
    auto owner = self->task.lock();
    if (!owner) return;
    if (r.state() != engine::HTTPRequestStates::Finished) {
      self->Fail(StateText(r));
      return;
    }
    // An answer that streamed no body has not had its headers checked yet.
    if (!self->m_checked && response != nullptr) {
      self->m_checked = true;
      if (!self->CheckAnswer(*response)) return;
    }
    const int64_t want = self->to - self->from + 1;
    // A request can finish in good order and still deliver too little, so the count decides.
    if (self->current != want) {
      self->Fail("the range " + RangeText(self->from, self->to) + " ended after " + std::to_string(self->current) +
                 " of " + std::to_string(want) + " bytes");
      return;
    }
    self->m_reported = true;
    owner->OnFinish(*self);
  };
  request->Send();
}

// Unlike Fail, this drops the owner first and reports nothing: the callbacks see m_reported and
// leave.
void DownloadSubTask::Abort() {
  task.reset();
  m_reported = true;
  if (request) request->Abort();
}

// ---- DownloadTask ----

std::vector<std::pair<int64_t, int64_t>> DownloadTask::SplitParts(int64_t length) {
  std::vector<std::pair<int64_t, int64_t>> parts;
  if (length <= 0) return parts;
  // A file smaller than SingleDownloadSize stays in one part, and a large one gets at most
  // MaxThreadNum.
  const int64_t count = std::clamp<int64_t>(length / SingleDownloadSize, 1, MaxThreadNum);
  const int64_t size = length / count;
  // The last part takes the remainder: length 10 in 3 parts gives 0-2, 3-5 and 6-9.
  for (int64_t i = 0; i < count; ++i) parts.emplace_back(i * size, i + 1 == count ? length - 1 : (i + 1) * size - 1);
  return parts;
}

std::string DownloadTask::Error() const {
  std::lock_guard<std::mutex> guard(lockObject);
  return error;
}

void DownloadTask::SetError(const std::string& text) {
  std::lock_guard<std::mutex> guard(lockObject);
  error = text;
}

// Once the parts have started, the end of the task belongs to ProcessWrite, so this does nothing
// then. The error is stored before finish, because Poll reads it as soon as it sees finish.
void DownloadTask::FailBeforeParts(const std::string& reason) {
  if (isStartSubTask) return;
  SetError(reason);
  finish = true;
}

void DownloadTask::Download(const std::string& url_, const std::string& path_) {
  url = url_;
  path = path_;
  request = engine::HttpRequest::Create(url, engine::HTTPMethods::Get);
  request->SetTimeout(TIMEOUT);
  std::weak_ptr<DownloadTask> weak = weak_from_this();
  // The first answer gives the length; the request then stops and the parts take over.
  auto onAnswer = [weak](engine::HttpRequest& r, engine::HttpResponse& response) {
    auto self = weak.lock();
    // The handler can be called for each fragment and again at the end; after the first answer has
    // been acted on, later calls stop here.
    if (!self || self->isStartSubTask || self->finish) return;
    try {
      if (!response.isSuccess()) {
        self->FailBeforeParts("HTTP " + std::to_string(response.statusCode()) + " " + response.message() + " for " +
                              self->url);
        r.Abort();
        return;
      }
      const std::string header = response.GetFirstHeaderValue("content-length");
      int64_t value = 0;
      // Digits alone, 18 at most, fit into int64_t, so stoll below cannot throw. Signs, blanks and
      // lists of values are refused.
      const bool numeric = !header.empty() &&
                           std::all_of(header.begin(), header.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                           header.size() < 19;
      if (numeric) value = std::stoll(header);
      self->length = value;
      if (!numeric) {
        // Without a length the file cannot be split into ranges.
        self->FailBeforeParts("no content-length in the answer for " + self->url);
        r.Abort();
        return;
      }
      r.Abort();
      self->SubTaskDownload();
      // Queued after SubTaskDownload, which fills the m_parts that the writer updates. Bytes
      // arriving before the worker runs wait in the queue. The writer is needed even when no part
      // is left to fetch, since it calls Install.
      ThreadManager::QueueUserWorkItem([self](std::any) { self->ProcessWrite(); }, {});
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("下载文件失败:") + e.what());
      self->FailBeforeParts(e.what());
      self->finish = self->subTasks.empty();
    }
  };
  request->OnStreamingData = [onAnswer](engine::HttpRequest& r, engine::HttpResponse& response, const uint8_t*,
                                        std::size_t) { onAnswer(r, response); };
  // An answer without a body raises no streaming callback, so its headers are handled here; an
  // empty file takes this path.
  request->OnFinished = [weak, onAnswer](engine::HttpRequest& r, engine::HttpResponse* response) {
    auto self = weak.lock();
    if (!self || self->isStartSubTask || self->finish) return;
    if (r.state() == engine::HTTPRequestStates::Finished && response != nullptr) {
      onAnswer(r, *response);
      return;
    }
    self->FailBeforeParts(StateText(r));
    engine::Log::Error(
        engine::Format("error = {0}, isStartSubTask = {1}", StateText(r), self->isStartSubTask ? "True" : "False"));
  };
  request->Send();
}

std::string DownloadTask::PartialPath(const std::string& archivePath) {
  return VuRaRu::Download::PartialFiles::RangedPath(archivePath);
}

std::string DownloadTask::PartsPath(const std::string& archivePath) {
  return VuRaRu::Download::PartialFiles::RangedRecordPath(archivePath);
}

// Call it before Download, since both the resume record and the final check use the digest. An
// empty digest is recorded as "-" and skips the check in Install.
void DownloadTask::Expect(std::string md5) { m_md5 = std::move(md5); }

// The record: "length <bytes>", "md5 <digest or ->", then "part <from> <to> <done>" per part.
std::vector<DownloadTask::PartRecord> DownloadTask::LoadParts() {
  // The record counts as a whole or not at all: the length, digest and split must match this
  // download, else the parts start from zero and both files are removed.
  std::vector<PartRecord> parts;
  for (const auto& [from, to] : SplitParts(length)) parts.push_back({from, to, 0});
  const std::string partial = PartialPath(path);
  const std::string record = PartsPath(path);
  std::error_code ec;
  bool usable = false;
  if (std::ifstream in(record); in) {
    std::string key, md5;
    int64_t recorded = -1;
    usable = static_cast<bool>(in >> key >> recorded) && key == "length" && recorded == length &&
             static_cast<bool>(in >> key >> md5) && key == "md5" && md5 == (m_md5.empty() ? "-" : m_md5);
    for (auto& part : parts) {
      int64_t from = -1, to = -1, done = -1;
      if (!usable) break;
      // done may equal the full part: for 0 to 99 it ranges from 0 to 100.
      usable = static_cast<bool>(in >> key >> from >> to >> done) && key == "part" && from == part.from &&
               to == part.to && done >= 0 && done <= to - from + 1;
      part.done = done;
    }
    // Text after the last part means a different split. The partial file gets its full length when
    // first opened, so its size proves it belongs here but says nothing about progress; that is
    // what the done counts are for.
    usable = usable && !(in >> key) && fs::is_regular_file(partial, ec) &&
             static_cast<int64_t>(fs::file_size(partial, ec)) == length.load() && !ec;
  }
  if (!usable) {
    // Parts read before the mismatch already carry counts from the rejected record.
    for (auto& part : parts) part.done = 0;
    fs::remove(partial, ec);
    fs::remove(record, ec);
  }
  return parts;
}

// Writes a temporary file and renames it over the record, so an interruption does not leave a
// half-written record under the real name.
void DownloadTask::SaveParts() const {
  const std::string record = PartsPath(path);
  const std::string temp = record + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "length " << length.load() << "\nmd5 " << (m_md5.empty() ? "-" : m_md5) << "\n";
    for (const auto& part : m_parts) out << "part " << part.from << " " << part.to << " " << part.done << "\n";
    out.flush();
    if (!out) return;  // the old record still holds (it claims no more than is on disk)
  }
  std::error_code ec;
  fs::rename(temp, record, ec);
}

void DownloadTask::Install() {
  const std::string partial = PartialPath(path);
  std::error_code ec;
  // An empty file has no parts, so the writer never created the partial file.
  if (!fs::exists(partial, ec) && length == 0) std::ofstream(partial, std::ios::binary).flush();
  const auto size = static_cast<int64_t>(fs::file_size(partial, ec));
  std::string problem;
  if (ec || size != length)
    problem = "the file has " + std::to_string(ec ? 0 : size) + " bytes, the server announced " +
              std::to_string(length.load());
  else if (!m_md5.empty()) {
    std::string digest;
    try {
      digest = Util::md5file(partial);
    } catch (const std::exception& e) {
      // A read failure leaves its message as the digest, which then fails the comparison like
      // wrong content.
      digest = e.what();
    }
    if (digest != m_md5) problem = "md5 mismatch: " + path;
  }
  if (!problem.empty()) {
    // Bytes that do not make the file are of no use to a later attempt either.
    fs::remove(partial, ec);
    fs::remove(PartsPath(path), ec);
    engine::Log::Error(problem);
    SetError(problem);
    return;
  }
  // The final name appears after the checks have passed. If the rename fails, the partial file and
  // its record stay, and a later attempt can find the parts complete.
  fs::rename(partial, path, ec);
  if (ec) {
    SetError("写入失败: cannot rename " + partial + ": " + ec.message());
    return;
  }
  VuRaRu::Download::PartialFiles::RemoveAll(path);
}

void DownloadTask::SubTaskDownload() {
  if (isStartSubTask) return;
  isStartSubTask = true;
  std::error_code ec;
  // The old file goes first, so that whatever stands at path afterwards has come through Install.
  fs::remove(path, ec);
  if (fs::exists(path, ec)) engine::Log::Error("文件不应该存在了!!!!!!!!!!!!!" + path);
  m_parts = LoadParts();
  resumedFrom = 0;
  for (const auto& part : m_parts) resumedFrom += part.done;
  // Progress starts from the bytes already on disk.
  current = resumedFrom;
  for (const auto& part : m_parts) {
    // done is a count and to an inclusive index: for 0 to 99, a done of 100 is greater than 99 and
    // the part is skipped.
    if (part.done > part.to - part.from) continue;  // complete on disk
    auto sub = std::make_shared<DownloadSubTask>(shared_from_this(), url, part.from, part.to);
    sub->current = static_cast<int32_t>(part.done);
    subTasks.push_back(sub);
  }
  if (subTasks.empty()) {
    // An empty file, or every part already on disk: only the check is left.
    subTaskFinish = true;
    m_queued.notify_all();
    return;
  }
  // A copy: a part that fails at once removes itself from the list.
  for (const auto& part : std::vector<std::shared_ptr<DownloadSubTask>>(subTasks)) part->DoDownload();
}

// Just queues the bytes; ProcessWrite does the disk work. current therefore counts received bytes,
// not written ones. subCurrent is the offset within the part that begins at from.
void DownloadTask::Write(int64_t from, int64_t to, int64_t subCurrent, std::vector<std::vector<uint8_t>> fragments) {
  int64_t total = 0;
  for (const auto& f : fragments) total += static_cast<int64_t>(f.size());
  current += total;
  {
    std::lock_guard<std::mutex> guard(lockObject);
    queue.push_back(WriteData{from, to, subCurrent, std::move(fragments)});
  }
  m_queued.notify_all();
}

// A failed part does not stop its siblings: they run on, and what they fetch is recorded for a
// later attempt. The joined error is stored before subTaskFinish is set, because the writer tests
// it right after seeing that flag.
void DownloadTask::OnFinish(DownloadSubTask& subTask) {
  if (!subTask.error.empty()) subTaskErrors.push_back(subTask.error);
  std::erase_if(subTasks, [&](const std::shared_ptr<DownloadSubTask>& p) { return p.get() == &subTask; });
  if (!subTasks.empty()) return;
  std::string all;
  for (const auto& e : subTaskErrors) all += e + "\n";
  if (!all.empty()) SetError(all);
  subTaskFinish = true;
  m_queued.notify_all();
}

// Each round looks for an abort, drains the queue, gives up after too many failures, and ends once
// the parts are done. The file stays open between batches. Apart from an abort, its exits set
// finish as their last step, after any error is stored.
void DownloadTask::ProcessWrite() {
  // The record is rewritten now and then while bytes arrive, and at every end.
  constexpr int64_t kSaveEveryBytes = 4 * 1048576;
  // Whichever comes first triggers a save: 4 MiB not yet recorded or 250 ms since the last one.
  constexpr auto kSaveEvery = std::chrono::milliseconds(250);
  const std::string partial = PartialPath(path);
  int failures = 0;
  int64_t unsaved = 0;
  auto lastSave = std::chrono::steady_clock::now();
  std::FILE* file = nullptr;
  auto close = [&file] {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  };
  auto save = [&] {
    SaveParts();
    unsaved = 0;
    lastSave = std::chrono::steady_clock::now();
  };
  while (true) {
    if (abort) {
      close();
      // The counts are saved so that the next attempt can resume; finish is left alone, as this is
      // not an end of the download.
      if (unsaved > 0) save();
      abort = false;
      return;
    }
    while (true) {
      WriteData batch;
      {
        // Held just long enough to take one batch, so Write does not wait for the disk.
        std::lock_guard<std::mutex> guard(lockObject);
        if (queue.empty()) break;
        batch = std::move(queue.front());
        queue.pop_front();
      }
      try {
        if (!pathExsit) {
          const fs::path dir = fs::path(path).parent_path();
          if (!dir.empty()) fs::create_directories(dir);
          pathExsit = true;
        }
        if (file == nullptr) {
          // "r+b" keeps the bytes of an earlier attempt; "w+b" would truncate them, so it is the
          // fallback for when the file cannot be opened that way.
          file = std::fopen(partial.c_str(), "r+b");
          if (file == nullptr) file = std::fopen(partial.c_str(), "w+b");
          if (file == nullptr) throw std::runtime_error("cannot open " + partial);
          std::error_code ec;
          // The full length is set up front, so parts can be written at their offsets in any order
          // and LoadParts accepts the file later.
          if (static_cast<int64_t>(fs::file_size(partial, ec)) != length.load()) {
            fs::resize_file(partial, static_cast<std::uintmax_t>(length.load()), ec);
            if (ec) throw std::runtime_error("cannot set the length of " + partial + ": " + ec.message());
          }
        }
        // The part from 1000 with offset 300 is written at 1300.
        if (fseeko(file, static_cast<off_t>(batch.from + batch.current), SEEK_SET) != 0)
          throw std::runtime_error("cannot seek in " + partial);
        int64_t written = 0;
        for (const auto& fragment : batch.fragments) {
          if (std::fwrite(fragment.data(), 1, fragment.size(), file) != fragment.size())
            throw std::runtime_error("cannot write " + partial);
          written += static_cast<int64_t>(fragment.size());
        }
        // Flushed before the counts move, so the record does not claim bytes still sitting in the
        // stdio buffer.
        if (std::fflush(file) != 0) throw std::runtime_error("cannot flush " + partial);
        // A count grows just over unbroken data: with done at 300, a batch of 200 bytes at 300
        // gives 500, while one at 600 would leave a gap and changes nothing. The max keeps a
        // repeated batch from lowering the count.
        for (auto& part : m_parts)
          if (part.from == batch.from && batch.current <= part.done)
            part.done = std::max(part.done, batch.current + written);
        unsaved += written;
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("写入失败:") + e.what());
        // Closed so that the retry opens the file afresh.
        close();
        ++failures;
        // The batch goes back to the front, to be tried again (unless the file was reset).
        std::lock_guard<std::mutex> guard(lockObject);
        if (!abort) queue.push_front(std::move(batch));
        break;
      }
      if (unsaved >= kSaveEveryBytes || std::chrono::steady_clock::now() - lastSave >= kSaveEvery) save();
    }
    // Failures add up over the whole run; a good write in between does not reset them.
    if (failures > MaxWriteFailedTimes) {
      close();
      if (unsaved > 0) save();
      const std::string text = "该文件无法写入,可能已经被锁定了";
      engine::Log::Error(text);
      SetError(text);
      abort = false;
      finish = true;
      return;
    }
    std::unique_lock<std::mutex> guard(lockObject);
    // A part queues its bytes before it reports, so an empty queue together with subTaskFinish
    // means that nothing more will come.
    if (queue.empty() && subTaskFinish) {
      // Error and SetError, which Install may call, take this same mutex, and a std::mutex cannot
      // be locked twice by one thread.
      guard.unlock();
      close();
      save();
      if (Error().empty()) Install();
      abort = false;
      finish = true;
      return;
    }
    // The short timeout makes the loop look at abort and subTaskFinish again even without a
    // wake-up, since both are set outside the lock.
    m_queued.wait_for(guard, std::chrono::milliseconds(1));
  }
}

void DownloadTask::Reset() {
  if (request) request->Abort();
  // Abort cuts a part's link to this task before stopping its request, so no OnFinish can erase
  // from subTasks during this loop.
  for (auto& part : subTasks) part->Abort();
  abort = true;
  subTasks.clear();
  {
    std::lock_guard<std::mutex> guard(lockObject);
    queue.clear();
  }
  m_queued.notify_all();
  subTaskFinish = false;
  isStartSubTask = false;
  finish = false;
  current = 0;
}

// ---- DownloadFilesTask ----

DownloadFilesTask::DownloadFilesTask(std::vector<FileEntityPtr> files) : updateFiles(std::move(files)) {
  for (const auto& entity : updateFiles) allSize += entity->size;
}

// downloaded carries the lengths of ended files from call to call, while the bytes in flight are
// summed anew: 150 ended plus 30 in flight reports 180.
void DownloadFilesTask::Poll(int64_t& downloaded) {
  int64_t inFlight = 0;
  // A copy of the list, because ended tasks are removed from the original inside the loop.
  auto tasks = downloading.Snapshot();
  for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) {
    const auto& task = *it;
    if (task->finish) {
      downloading.Remove(task);
      if (!task->Error().empty()) failedList.Add(task);
      // A failed file adds its length as well, so the progress moves past it.
      downloaded += task->length;
    } else {
      inFlight += task->current;
    }
  }
  currentSize = downloaded + inFlight;
  ReportPerFileProgress(currentSize, allSize);
}

// One failed file does not end the run: it goes to failedList and the others continue. The routine
// returns when no download is left, so the caller has to look at failedList for the result.
engine::Routine DownloadFilesTask::DoTask() {
  auto self = SharedAs<DownloadFilesTask>();
  downloading.Clear();
  failedList.Clear();
  int64_t downloaded = 0;
  for (const auto& entity : updateFiles) {
    std::error_code ec;
    fs::remove(entity->filePath, ec);
    auto task = std::make_shared<DownloadTask>();
    // Listed before it starts, so a task that fails at once is still found by Poll.
    downloading.Add(task);
    if (!FileEntity::IsSafeFileName(entity->fileName)) {
      // Names from the server that leave the zip directory are never written.
      task->url = entity->fileUrl;
      task->path = entity->filePath;
      // Sets the error and finish, so Poll handles the refused name like a failed download.
      task->FailBeforeParts("refused the archive name \"" + entity->fileName + "\"");
      engine::Log::Error(task->Error());
    } else {
      task->Expect(entity->md5);
      task->Download(entity->fileUrl, entity->filePath);
    }
    // With a limit of 3, the third file waits here until one of the three has ended, and then the
    // fourth starts.
    while (downloading.Count() >= static_cast<std::size_t>(MaxDownload)) {
      co_await engine::NextFrame{};
      Poll(downloaded);
    }
  }
  // Polled once without waiting for a frame, so progress is reported even for an empty list, and
  // tasks that have already ended cost no extra frame.
  Poll(downloaded);
  while (downloading.Count() > 0) {
    co_await engine::NextFrame{};
    Poll(downloaded);
  }
  (void)self;
}

}  // namespace ZvFramework
