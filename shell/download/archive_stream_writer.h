#pragma once
// A unit's body on its way to disk while it arrives: the body is cut at the archive boundaries,
// each archive hashed (incremental MD5) and written into a temporary file of its own next to
// its final place in the zip directory. Commit renames the files into place once the unit's
// digests matched; Discard (and the destructor, for an attempt dropped on the way) removes
// them, so no partial or unverified archive ever carries an archive's name.
//
// Threads: the network thread offers the pieces (Offer, Finish) and never waits; a job on the
// worker pool hashes and writes them, one job per writer at a time, in order. At most
// kMaxQueuedChunks chunks wait per writer: when they are taken, Offer refuses and the writer
// calls its resume callback once it has caught up, so a fast network cannot fill the memory.
// Chunks come from a shared pool and go back to it: no body gets a fresh buffer.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crypto/digest.h"

namespace VuRaRu::Download {

class ArchiveStreamWriter : public std::enable_shared_from_this<ArchiveStreamWriter> {
 public:
  static constexpr std::size_t kChunkSize = 256 * 1024;
  static constexpr std::size_t kMaxQueuedChunks = 4;

  struct Archive {
    std::string name;                // relative to the zip directory; empty: hashed, never written
    std::int64_t length;             // -1: the rest of the body
    std::optional<std::string> md5;  // hexadecimal, either case; none: not checked
  };

  // `saveFilePath` empty: the archives are hashed only.
  ArchiveStreamWriter(std::vector<Archive> archives, std::string saveFilePath);
  ~ArchiveStreamWriter();
  ArchiveStreamWriter(const ArchiveStreamWriter&) = delete;
  ArchiveStreamWriter& operator=(const ArchiveStreamWriter&) = delete;

  // Called (from a worker) when a refused piece can be offered again. Set before the first Offer.
  void SetResume(std::function<void()> resume) { m_resume = std::move(resume); }
  // Producer side, one thread. False: the piece was not taken; offer it again after resume.
  bool Offer(const std::uint8_t* data, std::size_t length);
  // Producer side: no more pieces. `done` runs on a worker once every piece is hashed and written.
  void Finish(std::function<void()> done);

  // After `done`, from the thread that judges the attempt.
  std::int64_t BytesReceived() const { return m_bytesOffered; }
  // Every archive with a digest arrived whole and matches it. Bytes past the last archive are
  // not looked at (a body that starts right is judged by its archives alone).
  bool DigestsMatch() const;
  // Moves each whole archive into place; what cannot be written is logged and left out.
  void Commit();
  void Discard();
  // After Commit: archive i now lies in the zip directory under its name.
  bool Written(std::size_t i) const { return i < m_state.size() && m_state[i].written; }
  std::size_t ArchiveCount() const { return m_archives.size(); }

  // Chunks kept for reuse across writers right now (tests).
  static std::size_t PooledChunks();

  // Removes the temporary files that writers of another process (one killed mid-download) left
  // below `directory`; returns how many. Files of this process's own writers are kept.
  static int RemoveLeftovers(const std::string& directory);

 private:
  struct Chunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
  };
  struct State {
    std::int64_t received = 0;
    bool complete = false;  // every byte of the archive arrived
    bool matched = false;   // complete, and its digest matches (or it has none)
    bool refused = false;   // the name could leave the zip directory
    bool written = false;
    int fd = -1;
    std::string tempPath;
    std::string writeError;  // set: the temporary file could not be written
    std::unique_ptr<ZvFramework::Crypto::Md5> md5;
  };

  static Chunk TakeChunk();
  static void ReturnChunk(Chunk chunk);
  void Queue(Chunk chunk);
  void Drain();
  void Process(const std::uint8_t* data, std::size_t size);
  void Open(std::size_t i);
  void Close(std::size_t i);
  void EndArchive(std::size_t i);

  const std::vector<Archive> m_archives;
  const std::string m_saveFilePath;
  std::function<void()> m_resume;

  // Producer side only.
  Chunk m_filling;
  std::int64_t m_bytesOffered = 0;

  std::mutex m_lock;  // guards what follows
  std::deque<Chunk> m_queue;
  bool m_draining = false;
  bool m_paused = false;
  bool m_ended = false;
  std::function<void()> m_done;

  // Worker side (one drain at a time), then the judging thread.
  std::vector<State> m_state;
  std::size_t m_current = 0;
  bool m_mismatch = false;  // an archive's digest already failed: the rest is not looked at
  bool m_settled = false;   // committed or discarded
};

}  // namespace VuRaRu::Download
