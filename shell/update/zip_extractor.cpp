#include "update/zip_extractor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace ZvFramework {

namespace {

std::mutex s_limitsLock;
ZipLimits s_defaultLimits;
std::atomic<std::uint64_t> s_tempCounter{0};
std::atomic<bool> s_unnamedTempFiles{true};

// Owning wrappers of the C handles; move-only.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      Close();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  int Release() { return std::exchange(m_fd, -1); }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

class Archive {
 public:
  explicit Archive(zip_t* handle) : m_handle(handle) {}
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive() {
    if (m_handle) zip_discard(m_handle);  // read-only: nothing to write back
  }
  zip_t* get() const { return m_handle; }

 private:
  zip_t* m_handle;
};

class ArchiveFile {
 public:
  explicit ArchiveFile(zip_file_t* handle) : m_handle(handle) {}
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile() {
    if (m_handle) zip_fclose(m_handle);
  }
  zip_file_t* get() const { return m_handle; }

 private:
  zip_file_t* m_handle;
};

std::string Errno() { return std::strerror(errno); }

[[noreturn]] void Refuse(const std::string& zipFile, const std::string& entry, const std::string& why) {
  throw ZipExtractError("cannot extract \"" + entry + "\" of " + zipFile + ": " + why);
}

// The parts of an entry name, split at both separators so that a name written on another
// system cannot hide a ".." part; empty and "." parts are dropped.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  };
  for (char c : name) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return parts;
}

bool IsAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  // A drive letter ("C:...") is absolute where such names mean anything.
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool IsSymlinkEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return false;
  const mode_t mode = static_cast<mode_t>(attributes >> 16);
  return S_ISLNK(mode);
}

struct Planned {
  zip_uint64_t index = 0;
  std::string name;
  std::vector<std::string> directories;  // the parts before the file name
  std::string file;
  zip_uint64_t size = 0;
  bool exists = false;  // something stood at the name when the archive was checked
};

// Opens the directory an entry goes into without following a symbolic link anywhere below the
// output directory. Refuses missing directories and links.
FileDescriptor OpenEntryDirectory(int outputFd, const Planned& entry, const std::string& zipFile) {
  FileDescriptor current(::dup(outputFd));
  if (!current) Refuse(zipFile, entry.name, "cannot open the output directory: " + Errno());
  for (const auto& part : entry.directories) {
    FileDescriptor next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      if (errno == ENOENT) Refuse(zipFile, entry.name, "the directory \"" + part + "\" does not exist");
      if (errno == ELOOP || errno == ENOTDIR)
        Refuse(zipFile, entry.name, "\"" + part + "\" is not a plain directory (a link or a file)");
      Refuse(zipFile, entry.name, "cannot open the directory \"" + part + "\": " + Errno());
    }
    current = std::move(next);
  }
  return current;
}

// Every check that needs no data: names, kinds, directories on disk, declared sizes.
std::vector<Planned> Plan(zip_t* archive, const std::string& zipFile, int outputFd, std::uintmax_t archiveSize,
                          const ZipLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) throw ZipExtractError("cannot read the entries of " + zipFile);
  std::vector<Planned> plan;
  plan.reserve(static_cast<std::size_t>(count));
  zip_uint64_t declared = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, 0, &stat) != 0)
      throw ZipExtractError("cannot read entry " + std::to_string(i) + " of " + zipFile + ": " + zip_strerror(archive));
    Planned entry;
    entry.index = i;
    entry.name = (stat.valid & ZIP_STAT_NAME) && stat.name != nullptr ? stat.name : "";
    if (entry.name.empty()) Refuse(zipFile, "#" + std::to_string(i), "the entry has no name");
    if (IsAbsolute(entry.name)) Refuse(zipFile, entry.name, "absolute names are not allowed");
    const char last = entry.name.back();
    if (last == '/' || last == '\\') Refuse(zipFile, entry.name, "directory entries are not allowed");
    if (IsSymlinkEntry(archive, i)) Refuse(zipFile, entry.name, "symbolic links are not allowed");
    auto parts = NameParts(entry.name);
    for (const auto& part : parts)
      if (part == "..") Refuse(zipFile, entry.name, "a \"..\" part would leave the output directory");
    if (parts.empty()) Refuse(zipFile, entry.name, "the name names no file");
    entry.file = parts.back();
    parts.pop_back();
    entry.directories = std::move(parts);
    if (!(stat.valid & ZIP_STAT_SIZE)) Refuse(zipFile, entry.name, "the entry declares no size");
    entry.size = stat.size;
    declared = entry.size > UINT64_MAX - declared ? UINT64_MAX : declared + entry.size;

    FileDescriptor directory = OpenEntryDirectory(outputFd, entry, zipFile);
    struct stat existing;
    entry.exists = ::fstatat(directory.get(), entry.file.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (entry.exists && S_ISDIR(existing.st_mode))
      Refuse(zipFile, entry.name, "a directory stands where the file goes");
    plan.push_back(std::move(entry));
  }
  const auto ratioLimit = static_cast<zip_uint64_t>(limits.maxRatio) * std::max<std::uintmax_t>(archiveSize, 1);
  if (declared > ratioLimit && declared > static_cast<zip_uint64_t>(limits.minBombBytes))
    throw ZipExtractError("cannot extract " + zipFile + ": its entries declare " + std::to_string(declared) +
                          " bytes, more than " + std::to_string(limits.maxRatio) + " times the archive's " +
                          std::to_string(archiveSize) + " bytes");
  return plan;
}

bool WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string TempName(const std::string& file) {
  return "." + file + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++s_tempCounter);
}

// Gives the unnamed file behind `fd` the name `name` in `directory`. The kernel names an open
// file only through its entry under /proc/self/fd (a link by descriptor needs a privilege).
int LinkUnnamed(int fd, int directory, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW);
}

// Only a missing /proc stops unnamed files from being named; any other failure is the entry's.
bool CannotNameUnnamed(int error) { return error == ENOENT && ::access("/proc/self/fd", F_OK) != 0; }

enum class Outcome {
  Done,
  CannotName,  // unnamed files cannot be named in this process: every entry goes the named way
};

// Every archive of an update unpacks into the same data directory, and each change to a
// directory's names holds that directory's lock alone. With a named temporary file every file
// costs two such changes, and the first (creating the temporary) also allocates its inode under
// the lock: the extracting threads queue on it. An unnamed temporary file (O_TMPFILE) is created
// without the directory's lock; where the name is free the file then costs one change, the link
// that names it once complete. A link never replaces nor follows what stands at a name, so a file
// that replaces another is linked under a temporary name and renamed over it. Either way the
// bytes become visible only complete, and a failed entry leaves nothing behind.
Outcome ExtractEntry(zip_t* archive, const Planned& entry, int outputFd, const std::string& zipFile,
                     std::vector<char>& buffer, bool unnamed) {
  FileDescriptor directory = OpenEntryDirectory(outputFd, entry, zipFile);
  ArchiveFile source(zip_fopen_index(archive, entry.index, 0));
  if (!source.get()) Refuse(zipFile, entry.name, std::string("cannot open the entry: ") + zip_strerror(archive));

  std::string temp;  // the named temporary file; empty for an unnamed one
  FileDescriptor target;
#ifdef O_TMPFILE
  if (unnamed) {
    target = FileDescriptor(::openat(directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    // A file system without unnamed files says so with one of these; it gets a named one.
    if (!target && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      Refuse(zipFile, entry.name, "cannot create a temporary file: " + Errno());
  }
#endif
  if (!target) {
    temp = TempName(entry.file);
    target = FileDescriptor(
        ::openat(directory.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!target) Refuse(zipFile, entry.name, "cannot create " + temp + ": " + Errno());
  }
  const std::string shown = temp.empty() ? "a temporary file" : temp;
  auto discard = [&](const std::string& why) {
    target.Close();
    if (!temp.empty()) ::unlinkat(directory.get(), temp.c_str(), 0);
    Refuse(zipFile, entry.name, why);
  };

  zip_uint64_t copied = 0;
  for (;;) {
    // One byte more than the rest of the declared size may be asked for: an entry that has more
    // is refused without writing it.
    const zip_uint64_t room = entry.size - copied + 1;
    const zip_uint64_t want = std::min<zip_uint64_t>(room, buffer.size());
    const zip_int64_t got = zip_fread(source.get(), buffer.data(), want);
    if (got < 0) discard(std::string("the data is damaged: ") + zip_file_strerror(source.get()));
    if (got == 0) break;
    if (static_cast<zip_uint64_t>(got) > entry.size - copied)
      discard("the entry holds more than the " + std::to_string(entry.size) + " bytes it declares");
    if (!WriteAll(target.get(), buffer.data(), static_cast<std::size_t>(got)))
      discard("cannot write " + shown + ": " + Errno());
    copied += static_cast<zip_uint64_t>(got);
  }
  if (copied != entry.size)
    discard("the entry holds " + std::to_string(copied) + " of the " + std::to_string(entry.size) +
            " bytes it declares");

  if (temp.empty()) {
    if (!entry.exists) {
      if (LinkUnnamed(target.get(), directory.get(), entry.file) == 0) {
        if (::close(target.Release()) != 0) {
          const std::string why = Errno();
          ::unlinkat(directory.get(), entry.file.c_str(), 0);
          Refuse(zipFile, entry.name, "cannot write the file: " + why);
        }
        return Outcome::Done;
      }
      if (CannotNameUnnamed(errno)) return Outcome::CannotName;
      if (errno != EEXIST) discard("cannot move the file into place: " + Errno());
      // Something took the name since the archive was checked: it is replaced like any other.
    }
    const std::string name = TempName(entry.file);
    if (LinkUnnamed(target.get(), directory.get(), name) != 0) {
      if (CannotNameUnnamed(errno)) return Outcome::CannotName;
      discard("cannot create " + name + ": " + Errno());
    }
    temp = name;
  }
  if (::close(target.Release()) != 0) discard("cannot write " + temp + ": " + Errno());
  if (::renameat(directory.get(), temp.c_str(), directory.get(), entry.file.c_str()) != 0) {
    const std::string why = Errno();
    ::unlinkat(directory.get(), temp.c_str(), 0);
    Refuse(zipFile, entry.name, "cannot move the file into place: " + why);
  }
  return Outcome::Done;
}

}  // namespace

ZipLimits ZipExtractor::DefaultLimits() {
  std::lock_guard lock(s_limitsLock);
  return s_defaultLimits;
}

void ZipExtractor::SetDefaultLimits(const ZipLimits& limits) {
  std::lock_guard lock(s_limitsLock);
  s_defaultLimits = limits;
}

void ZipExtractor::SetUnnamedTempFiles(bool enabled) { s_unnamedTempFiles = enabled; }

void ZipExtractor::Extract(const std::string& zipFile, const std::string& outputDir) {
  Extract(zipFile, outputDir, DefaultLimits());
}

void ZipExtractor::Extract(const std::string& zipFile, const std::string& outputDir, const ZipLimits& limits) {
  std::error_code ec;
  const std::uintmax_t archiveSize = std::filesystem::file_size(zipFile, ec);
  if (ec) throw ZipExtractError("cannot read the archive " + zipFile + ": " + ec.message());

  int openError = 0;
  Archive archive(zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
  if (!archive.get()) {
    zip_error_t error;
    zip_error_init_with_code(&error, openError);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ZipExtractError("cannot open the archive " + zipFile + ": " + why);
  }
  FileDescriptor output(::open(outputDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!output) throw ZipExtractError("cannot open the output directory " + outputDir + ": " + Errno());

  const auto plan = Plan(archive.get(), zipFile, output.get(), archiveSize, limits);
  std::vector<char> buffer(BlockSize);
  for (const auto& entry : plan) {
    if (ExtractEntry(archive.get(), entry, output.get(), zipFile, buffer, s_unnamedTempFiles) == Outcome::Done)
      continue;
    s_unnamedTempFiles = false;
    ExtractEntry(archive.get(), entry, output.get(), zipFile, buffer, false);
  }
}

}  // namespace ZvFramework
