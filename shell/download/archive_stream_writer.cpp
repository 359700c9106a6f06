/*
 * Cuts a body arriving in pieces into its archives, hashing and writing each one off the network
 * thread. Offer copies pieces into pooled chunks, Queue hands full chunks to a single Drain job,
 * and Process splits them at the archive boundaries, calling Open, EndArchive and Close as it
 * goes. Finish must follow the last Offer; its callback tells the caller that the per-archive
 * state is at rest, and only then may DigestsMatch be asked and Commit or Discard called. m_lock
 * covers just the queue and its flags, while the archive state relies on that order of calls.
 */
#include "download/archive_stream_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "crypto/crypto_error.h"
#include "diag/log.h"
#include "download/file_check.h"
#include "download/partial_files.h"
#include "engine/core/log.h"
#include "engine/text/hex.h"
#include "engine/threading/thread_pool.h"
#include "formats/file_entity.h"

namespace VuRaRu::Download {

namespace fs = std::filesystem;

namespace {

// Chunks kept for the next bodies: enough for every writer of a full set of requests in flight
// at its queue limit.
constexpr std::size_t kPoolLimit = 64;

// Buffers of kChunkSize bytes waiting for reuse, shared by the writers of all bodies. `free` is
// touched only under `lock`.
struct ChunkPool {
  std::mutex lock;
  std::vector<std::unique_ptr<std::uint8_t[]>> free;
};

// The pool is allocated once and not deleted, so a job still running while static objects are
// destroyed finds it intact.
ChunkPool& Pool() {
  static ChunkPool* pool = new ChunkPool();  // used by worker jobs until the process ends
  return *pool;
}

// A name of its own for each attempt's file, hidden, beside the archive's final place (a rename
// within one directory is atomic).
std::string TempPathFor(const fs::path& final) {
  // Atomic because Open runs on worker threads, where several writers may ask for a name at once.
  static std::atomic<unsigned> counter{0};
  // For "pathbin.zip" in process 1234 the seventh name is ".pathbin.zip.1234-7.part". TempFilePid
  // parses this form, so the two must change together.
  const std::string name =
      "." + final.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
  return (final.parent_path() / name).string();
}

// ".<archive>.<pid>-<n>.part": the pid, or -1 when `name` is no such temporary file's name.
long TempFilePid(const std::string& name) {
  // The length test comes first so that name[0] and the substr below stay within the string.
  if (name.size() < 8 || name[0] != '.' || !name.ends_with(".part")) return -1;
  const std::string stem = name.substr(0, name.size() - 5);
  const auto dash = stem.rfind('-');
  // The dot is searched backwards from the dash, so dots in the archive's own name do no harm: in
  // ".pathbin.zip.1234-7" the dash is at 17 and the dot at 12, which leaves "1234" and "7".
  const auto dot = stem.rfind('.', dash == std::string::npos ? std::string::npos : dash);
  // Rejects a name with no dash or dot, with nothing between the leading dot and the pid (dot at
  // 0), with an empty pid, or with an empty count.
  if (dash == std::string::npos || dot == std::string::npos || dot == 0 || dash < dot + 2 || dash + 1 >= stem.size())
    return -1;
  const std::string pid = stem.substr(dot + 1, dash - dot - 1);
  const std::string count = stem.substr(dash + 1);
  const auto digits = [](const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // At most nine digits are accepted, so the value fits even a 32-bit long and std::stol cannot
  // throw for range.
  return digits(pid) && digits(count) && pid.size() < 10 ? std::stol(pid) : -1;
}

}  // namespace

// Walks the whole tree, as archives may lie in subfolders. A directory that cannot be opened sets
// `ec`, which ends the loop at once with a count of 0.
int ArchiveStreamWriter::RemoveLeftovers(const std::string& directory) {
  std::error_code ec;
  int removed = 0;
  const long self = static_cast<long>(::getpid());
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const long pid = TempFilePid(it->path().filename().string());
    // Files with this process's pid may belong to a writer still at work, so they are left alone.
    if (pid < 0 || pid == self) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ++removed;
  }
  return removed;
}

// m_state is sized from the member m_archives, since the parameter has been moved from by then;
// this needs m_archives declared before m_state. Both keep the same length, so one index serves
// both.
ArchiveStreamWriter::ArchiveStreamWriter(std::vector<Archive> archives, std::string saveFilePath)
    : m_archives(std::move(archives)), m_saveFilePath(std::move(saveFilePath)), m_state(m_archives.size()) {}

// A queued or running Drain holds a shared_ptr to the writer, so none can be active here and the
// queue is read without the lock.
ArchiveStreamWriter::~ArchiveStreamWriter() {
  if (!m_settled) Discard();
  if (m_filling.bytes) ReturnChunk(std::move(m_filling));
  for (auto& chunk : m_queue) ReturnChunk(std::move(chunk));
}

std::size_t ArchiveStreamWriter::PooledChunks() {
  std::lock_guard lock(Pool().lock);
  return Pool().free.size();
}

ArchiveStreamWriter::Chunk ArchiveStreamWriter::TakeChunk() {
  Chunk chunk;
  {
    std::lock_guard lock(Pool().lock);
    if (!Pool().free.empty()) {
      chunk.bytes = std::move(Pool().free.back());
      Pool().free.pop_back();
    }
  }
  // Left uninitialised: every byte is written before it is read.
  if (!chunk.bytes) chunk.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
  return chunk;
}

// Keeps up to kPoolLimit buffers, 64 of 256 KiB or 16 MiB; a buffer beyond that is freed.
void ArchiveStreamWriter::ReturnChunk(Chunk chunk) {
  if (!chunk.bytes) return;
  std::lock_guard lock(Pool().lock);
  if (Pool().free.size() < kPoolLimit) Pool().free.push_back(std::move(chunk.bytes));
}

// A piece is refused before any of it is copied, so the producer can offer the same piece again
// without doubling bytes. The queue test and m_paused share one lock, so a drain taking the next
// chunk cannot miss the request to resume.
bool ArchiveStreamWriter::Offer(const std::uint8_t* data, std::size_t length) {
  {
    std::lock_guard lock(m_lock);
    if (m_queue.size() >= kMaxQueuedChunks) {
      m_paused = true;  // the drain resumes the producer once it has room again
      return false;
    }
  }
  m_bytesOffered += static_cast<std::int64_t>(length);
  while (length > 0) {
    // After a move `bytes` is null but `size` keeps its old value, so `bytes` decides whether a
    // chunk is present. With none at hand, a 600 KiB piece queues two full chunks and leaves 88
    // KiB here.
    if (!m_filling.bytes) m_filling = TakeChunk();
    const std::size_t n = std::min(length, kChunkSize - m_filling.size);
    std::memcpy(m_filling.bytes.get() + m_filling.size, data, n);
    m_filling.size += n;
    data += n;
    length -= n;
    if (m_filling.size == kChunkSize) Queue(std::move(m_filling));
  }
  return true;
}

void ArchiveStreamWriter::Finish(std::function<void()> done) {
  if (m_filling.bytes) {
    if (m_filling.size > 0) {
      Queue(std::move(m_filling));
    } else {
      ReturnChunk(std::move(m_filling));
    }
    m_filling = Chunk{};
  }
  bool start = false;
  {
    // Setting the end and the callback under the lock means that either the running drain sees
    // them or a new one starts here. A body without bytes has queued nothing, so this is where its
    // only job comes from.
    std::lock_guard lock(m_lock);
    m_ended = true;
    m_done = std::move(done);
    start = !m_draining;
    m_draining = true;
  }
  if (start) engine::ThreadPool::Instance().Queue([self = shared_from_this()] { self->Drain(); });
}

// Starts a job only when none is active, which keeps chunks in order and m_state on one thread at
// a time. The writer must be owned by a shared_ptr for shared_from_this to work.
void ArchiveStreamWriter::Queue(Chunk chunk) {
  bool start = false;
  {
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(chunk));
    start = !m_draining;
    m_draining = true;
  }
  if (start) engine::ThreadPool::Instance().Queue([self = shared_from_this()] { self->Drain(); });
}

void ArchiveStreamWriter::Drain() {
  for (;;) {
    Chunk chunk;
    bool resume = false;
    std::function<void()> done;
    {
      std::lock_guard lock(m_lock);
      if (m_queue.empty()) {
        // Cleared under the same lock that found the queue empty: a chunk pushed afterwards sees
        // no active drain and starts one.
        m_draining = false;
        if (!m_ended || !m_done) return;
        done = std::move(m_done);
        m_done = nullptr;
      } else {
        chunk = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_paused) {
          m_paused = false;
          resume = true;
        }
      }
    }
    if (done) {
      // The last archive may be "the rest of the body", which ends only here.
      for (std::size_t i = m_current; i < m_state.size(); ++i) {
        // Only an archive of open length is ended here. One of fixed length that is still short
        // stays incomplete, and DigestsMatch and Commit treat it so.
        if (i == m_current && m_archives[i].length < 0 && !m_mismatch) EndArchive(i);
        Close(i);
      }
      m_current = m_state.size();
      done();
      return;
    }
    // Called without m_lock, since the callback may lead straight to Offer, which takes it.
    // Resuming before Process lets new pieces arrive while this chunk is hashed and written.
    if (resume && m_resume) m_resume();
    Process(chunk.bytes.get(), chunk.size);
    ReturnChunk(std::move(chunk));
  }
}

void ArchiveStreamWriter::Process(const std::uint8_t* data, std::size_t size) {
  while (size > 0 && m_current < m_archives.size() && !m_mismatch) {
    const Archive& archive = m_archives[m_current];
    State& state = m_state[m_current];
    if (!state.md5) Open(m_current);
    std::size_t n = size;
    // Takes no more than the archive still lacks. With archives of 100 and 50 bytes, a chunk of
    // 120 gives 100 to the first, ends it, and gives 20 to the second on the next turn.
    if (archive.length >= 0) n = static_cast<std::size_t>(std::min<std::int64_t>(archive.length - state.received, n));
    try {
      state.md5->Update(std::span<const std::uint8_t>(data, n));
    } catch (const ZvFramework::CryptoError&) {
      m_mismatch = true;  // no digest: the archive cannot be taken
      return;
    }
    // write may take fewer bytes than asked, so it is repeated from `at`. After a write error the
    // bytes are still hashed and counted: the digest judges the body, not the disk.
    for (std::size_t at = 0; state.fd >= 0 && state.writeError.empty() && at < n;) {
      const ssize_t wrote = ::write(state.fd, data + at, n - at);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        state.writeError = std::strerror(wrote < 0 ? errno : ENOSPC);
        break;
      }
      at += static_cast<std::size_t>(wrote);
    }
    state.received += static_cast<std::int64_t>(n);
    data += n;
    size -= n;
    if (archive.length >= 0 && state.received == archive.length) {
      EndArchive(m_current);
      Close(m_current);
      ++m_current;
    }
  }
  // Bytes past the last archive, or after a digest failed, are not looked at.
}

// Runs when an archive's first bytes arrive. The digest is made before any early return, so
// archives that are not written are still hashed.
void ArchiveStreamWriter::Open(std::size_t i) {
  State& state = m_state[i];
  state.md5 = std::make_unique<ZvFramework::Crypto::Md5>();
  const std::string& name = m_archives[i].name;
  if (m_saveFilePath.empty() || name.empty()) return;
  if (!ZvFramework::FileEntity::IsSafeFileName(name)) {
    state.refused = true;
    return;
  }
  const fs::path final = fs::path(m_saveFilePath) / name;
  std::error_code ec;
  // Archives named with a folder ("arts/pathbin.zip") need it inside the zip directory.
  if (final.has_parent_path()) fs::create_directories(final.parent_path(), ec);
  state.tempPath = TempPathFor(final);
  state.fd = ::open(state.tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (state.fd < 0) {
    state.writeError = std::strerror(errno);
    // No file exists to remove, and an empty path tells Commit and Discard so.
    state.tempPath.clear();
  }
}

void ArchiveStreamWriter::Close(std::size_t i) {
  State& state = m_state[i];
  if (state.fd < 0) return;
  // A delayed write error may show up only at close, so it counts as a write failure unless an
  // earlier one is already noted.
  if (::close(state.fd) != 0 && state.writeError.empty()) state.writeError = std::strerror(errno);
  state.fd = -1;
}

void ArchiveStreamWriter::EndArchive(std::size_t i) {
  State& state = m_state[i];
  if (!state.md5) Open(i);  // an archive of no bytes at all
  state.complete = true;
  std::string digest;
  try {
    digest = engine::ToHex(state.md5->Final(), engine::HexCase::Upper);
  } catch (const ZvFramework::CryptoError&) {
  }
  const auto& expected = m_archives[i].md5;
  // Without an expected digest the archive counts as matched, even if hashing failed and `digest`
  // is empty.
  state.matched = !expected || FileCheck::SameDigest(digest, *expected);
  if (!state.matched) m_mismatch = true;
}

// Archives without a digest are skipped, so a unit with none gives true however short its body
// was.
bool ArchiveStreamWriter::DigestsMatch() const {
  for (std::size_t i = 0; i < m_archives.size(); ++i) {
    if (!m_archives[i].md5) continue;
    if (!m_state[i].complete || !m_state[i].matched) return false;
  }
  return true;
}

// Does not look at `matched`; the caller must have asked DigestsMatch first, as
// DownloadData::OnSuccess does when it has digests. Each archive is handled separately, so one
// failure does not hold back the others.
void ArchiveStreamWriter::Commit() {
  if (m_settled) return;
  m_settled = true;
  for (std::size_t i = 0; i < m_archives.size(); ++i) {
    State& state = m_state[i];
    const std::string& name = m_archives[i].name;
    Close(i);
    if (m_saveFilePath.empty() || name.empty()) continue;
    const fs::path final = fs::path(m_saveFilePath) / name;
    std::error_code ec;
    if (state.refused) {
      ZvFramework::LOG::Error("写入失败: {0}", "refused the archive name \"" + name +
                                                   "\": a name must be a relative path inside the zip directory");
    } else if (!state.complete) {
      ZvFramework::LOG::Error("OnFileCompleteFun 写入失败: {0}", "the body ends before archive " + name);
    } else if (!state.writeError.empty()) {
      engine::Log::Error("写入失败2:" + final.string() + ": " + state.writeError);
    } else if (state.tempPath.empty()) {
      ZvFramework::LOG::Error("写入失败: {0}", final.string() + ": no file was opened");
    } else {
      // The file was closed above, so it is complete before it takes the final name; an existing
      // file of that name is replaced in one step.
      fs::rename(state.tempPath, final, ec);
      if (ec) {
        ZvFramework::LOG::Error("写入失败: {0}", final.string() + ": " + ec.message());
      } else {
        state.written = true;
        state.tempPath.clear();
        PartialFiles::RemoveAll(final.string());
        continue;
      }
    }
    // Reached only by archives that did not get into place; success leaves through the `continue`
    // above.
    if (!state.tempPath.empty()) fs::remove(state.tempPath, ec);
    state.tempPath.clear();
  }
}

// Can be called repeatedly, since closed files and cleared paths are skipped. Setting m_settled
// also turns a later Commit into a no-op.
void ArchiveStreamWriter::Discard() {
  m_settled = true;
  for (std::size_t i = 0; i < m_state.size(); ++i) {
    Close(i);
    if (m_state[i].tempPath.empty()) continue;
    std::error_code ec;
    fs::remove(m_state[i].tempPath, ec);
    m_state[i].tempPath.clear();
  }
}

}  // namespace VuRaRu::Download
