/*
 * Writes the bytes to a temporary file beside the target, flushes and closes it, then renames it
 * over the target. The rename is the only step that touches the target, so it must follow a
 * successful flush. Failures after the temporary is opened remove it again.
 */
#include "engine/storage/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace {

std::atomic<unsigned> g_tempCounter{0};

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  // A bare file name has no parent part, so there is no directory to create.
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      SetError(error, "cannot create " + target.parent_path().string() + ": " + ec.message());
      return false;
    }
  }
  // Unique per process and call, so two writers never share a temporary.
  const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);
  // The mode applies when the file is created, and the process umask can clear bits of it.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    SetError(error, "cannot create " + temp + ": " + std::strerror(errno));
    return false;
  }
  const char* data = bytes.data();
  size_t left = bytes.size();
  // write may take fewer bytes than asked: 4 of 10 leaves 6 for the next pass. An interrupted call
  // is repeated.
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot write " + temp + ": " + std::strerror(errno));
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  const bool synced = ::fsync(fd) == 0;
  // Saved at once, because close can overwrite errno.
  const int syncErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    SetError(error, "cannot flush " + temp + ": " + std::strerror(synced ? errno : syncErrno));
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, "cannot replace " + path + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
