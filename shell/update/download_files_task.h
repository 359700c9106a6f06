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
// A file fails (and lands in failedList with whatever it wrote) when the length request gets no
// 2xx answer or no "content-length", when a part gets no 206 for its own range, sends more
// bytes than its range or ends short, or when the file cannot be written. The caller verifies
// and decides what a failure means; nothing here installs a file.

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

 private:
  void SetError(const std::string& text);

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
