/*
 * Builds a zip archive wholly in memory: libzip writes into a buffer source, which is then
 * reopened and read back as one byte vector.
 */
#include "zip_writer.h"

#include <memory>

#include <zip.h>

#include "pack_error.h"

namespace zvpack {

namespace {

struct SourceCloser {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscarder {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// 1980-01-01 00:00, the earliest time a zip entry can carry.
constexpr time_t kFixedTime = 315532800;

}  // namespace

std::vector<uint8_t> WriteZip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceCloser> target(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!target) throw PackError(std::string("zip: ") + zip_error_strerror(&error));
  // The archive writes into `target`; keep it alive past zip_close to read the bytes back.
  zip_source_keep(target.get());
  // Declared after `target`, so on a throw the archive is discarded before the source it writes to
  // is released.
  std::unique_ptr<zip_t, ArchiveDiscarder> archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
  if (!archive) throw PackError(std::string("zip: ") + zip_error_strerror(&error));

  for (const auto& entry : entries) {
    // The last argument 0 leaves the buffer with the caller, and libzip reads it as late as
    // zip_close, so `entries` must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
    if (data == nullptr) throw PackError(std::string("zip: ") + zip_strerror(archive.get()));
    const zip_int64_t index =
        zip_file_add(archive.get(), entry.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // On success the archive owns `data`; after a failed add it is still ours to free.
    if (index < 0) {
      zip_source_free(data);
      throw PackError("zip: cannot add " + entry.name + ": " + zip_strerror(archive.get()));
    }
    zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), kFixedTime, 0);
  }
  // The entries are compressed and written here. A failed close leaves the archive open, so the
  // unique_ptr must still own it at the throw to discard it.
  if (zip_close(archive.get()) != 0) throw PackError(std::string("zip: ") + zip_strerror(archive.get()));
  archive.release();  // closed: nothing left to discard

  std::vector<uint8_t> bytes;
  if (zip_source_open(target.get()) != 0) throw PackError("zip: cannot read the archive back");
  // The size is found by seeking to the end; the second seek goes back so the read starts at the
  // first byte.
  zip_source_seek(target.get(), 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(target.get());
  zip_source_seek(target.get(), 0, SEEK_SET);
  bytes.resize(static_cast<std::size_t>(size));
  if (zip_source_read(target.get(), bytes.data(), bytes.size()) != size) {
    zip_source_close(target.get());
    throw PackError("zip: short read of the archive");
  }
  zip_source_close(target.get());
  return bytes;
}

}  // namespace zvpack
