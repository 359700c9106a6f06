#pragma once
// Archives fetched one file at a time from their own addresses (FileEntity::fileUrl), up to
// MaxDownload files at once, each file split into up to DownloadTask::MaxThreadNum ranged parts
// that run in parallel through the HTTP client. The client's callbacks (main thread) queue the
// received fragments; one worker job per file writes them at their final offsets, so the parts
// may arrive in any order.
//
//   auto task = std::make_shared<DownloadFilesTask>(entries);
//   co_await task->Run();
//   for (auto& failed : task->failedList.Snapshot()) log(failed->path, failed->Error());
//
// A file fails (and lands in failedList) when the length request gets no 2xx answer or no
// "content-length", when a part gets no 206 for its own range, sends more bytes than its range
// or ends short, when the file cannot be written, or when the finished file does not match the
// entry's MD5. The caller decides what a failure means.
//
// The parts are written into a hidden file beside the archive (".<name>.ranged"); beside it
// ".<name>.ranged.parts" records, for the file's length and MD5, how many bytes of each part
// are on disk (written after the bytes themselves, so it never claims more than there is). A
// later attempt at the same entry asks each part only for its missing bytes, and skips the
// parts that are complete. Only a file of the announced length whose MD5 matches the entry is
// renamed to the archive's name; one that does not match is deleted with its record, so the
// next attempt starts afresh.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/web/http_client.h"
#include "formats/file_entity.h"
#include "update/base_enumerator.h"

namespace ZvFramework {

// A list shared between the frame routine and worker jobs.
template <class T>
class LockedList {
 public:
  void Add(T value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.push_back(std::move(value));
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.clear();
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items.size();
  }
  std::vector<T> Snapshot() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items;
  }
  std::vector<T> TakeAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<T> items;
    items.swap(m_items);
    return items;
  }
  void Remove(const T& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::erase(m_items, value);
  }

 private:
  mutable std::mutex m_lock;
  std::vector<T> m_items;
};

class DownloadTask;

// One batch of received bytes of one part.
struct WriteData {
  int64_t from = 0;     // the part's first byte
  int64_t to = 0;       // the part's last byte
  int64_t current = 0;  // offset inside the part where the batch starts
  std::vector<std::vector<uint8_t>> fragments;
};

// One ranged part of a file, bytes from..to (inclusive).
class DownloadSubTask : public std::enable_shared_from_this<DownloadSubTask> {
 public:
  DownloadSubTask(std::shared_ptr<DownloadTask> owner, std::string url, int64_t from, int64_t to);

  void DoDownload();
  // Forgets the task and aborts the request; nothing is reported afterwards.
  void Abort();

  std::shared_ptr<engine::HttpRequest> request;
  std::string url;
  int64_t from = 0;
  int64_t to = 0;
  std::weak_ptr<DownloadTask> task;
  int32_t current = 0;
  std::string error;

 private:
  // Checks the answer of the first fragment; false (with `error` set) for a wrong one.
  bool CheckAnswer(engine::HttpResponse& response);
  void Fail(std::string reason);
  bool m_checked = false;
  bool m_reported = false;
  int32_t m_start = 0;  // bytes of the part on disk before this request
};

// One file: a length request, then the ranged parts and the writer job.
class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
 public:
  static constexpr int64_t SingleDownloadSize = 1048576;
  static constexpr int32_t MaxThreadNum = 5;
  static constexpr int32_t MaxWriteFailedTimes = 200;
  // Seconds a request of a file (the length request or one part) may take in all.
  static inline double TIMEOUT = 240;

  // The byte ranges a file of `length` bytes is split into: length / SingleDownloadSize parts,
  // at least 1 and at most MaxThreadNum, the last one ending at length - 1.
  static std::vector<std::pair<int64_t, int64_t>> SplitParts(int64_t length);

  // The hidden file the parts of `archivePath` are written into, and the record of its parts.
  static std::string PartialPath(const std::string& archivePath);
  static std::string PartsPath(const std::string& archivePath);

  // The MD5 the finished file must have (the manifest entry's); an empty one is not checked.
  void Expect(std::string md5);
  void Download(const std::string& url, const std::string& path);
  void SubTaskDownload();
  // Main thread: queues received bytes of the part from..to for the writer.
  void Write(int64_t from, int64_t to, int64_t subCurrent, std::vector<std::vector<uint8_t>> fragments);
  void OnFinish(DownloadSubTask& subTask);
  // The writer job (worker thread).
  void ProcessWrite();
  void Reset();

  // A copy of `error` (set by the writer or the parts before `finish`).
  std::string Error() const;
  // Ends the file with `reason` unless its parts have started.
  void FailBeforeParts(const std::string& reason);

  std::string url;
  std::string path;
  std::atomic<int64_t> length{0};
  std::atomic<int64_t> current{0};
  std::atomic<bool> finish{false};
  std::vector<std::shared_ptr<DownloadSubTask>> subTasks;  // main thread
  std::atomic<bool> subTaskFinish{false};
  std::atomic<bool> isStartSubTask{false};
  std::shared_ptr<engine::HttpRequest> request;
  std::vector<std::string> subTaskErrors;  // main thread
  bool pathExsit = false;                  // writer job
  std::atomic<bool> abort{false};
  int64_t resumedFrom = 0;  // bytes kept from an earlier attempt, known once the parts start

 private:
  struct PartRecord {
    int64_t from = 0;
    int64_t to = 0;
    int64_t done = 0;  // bytes from `from` on that are on disk
  };
  void SetError(const std::string& text);
  // The parts of a file of `length` bytes with what an earlier attempt left on disk (all done
  // = 0 when nothing usable is there; the stale files are then deleted).
  std::vector<PartRecord> LoadParts();
  void SaveParts() const;  // writer job
  // Writer job, once every part has ended without an error: size, MD5, rename.
  void Install();

  std::string m_md5;
  std::vector<PartRecord> m_parts;  // the writer's, once it runs

  mutable std::mutex lockObject;  // guards queue and error
  std::condition_variable m_queued;
  std::deque<WriteData> queue;
  std::string error;
};

class DownloadFilesTask : public BaseEnumerator {
 public:
  static constexpr int32_t MaxDownload = 5;

  explicit DownloadFilesTask(std::vector<FileEntityPtr> updateFiles);

  std::vector<FileEntityPtr> updateFiles;
  int64_t allSize = 0;
  int64_t currentSize = 0;
  LockedList<std::shared_ptr<DownloadTask>> downloading;
  LockedList<std::shared_ptr<DownloadTask>> failedList;

 protected:
  engine::Routine DoTask() override;

 private:
  // Takes finished tasks out of `downloading`, adds up the bytes, reports the progress.
  void Poll(int64_t& downloaded);
};

// The progress line both per-file methods show: "{0}M/{1}M" of current / 10 and all / 10.
void ReportPerFileProgress(int64_t currentSize, int64_t allSize);

}  // namespace ZvFramework
