#pragma once
// Unpacks one downloaded zip archive into a directory. Archives of the update hold plain files
// whose directories already exist (normally top-level files), so directories are never made.
//
// An archive comes from the network: before anything is written every entry is checked, and the
// whole archive is refused (ZipExtractError naming the archive and the entry) when an entry
//  - has an empty or absolute name, or a ".." part (it would land outside the directory),
//  - is a directory or a symbolic link,
//  - goes through a directory that is a symbolic link, or through one that does not exist,
// or when the entries together declare far more bytes than the archive could hold (a zip bomb:
// see ZipLimits). While copying, an entry that delivers more bytes than it declared is cut off
// and refused. Each file is written into an unnamed temporary file in its target's directory
// (a named one beside the target where the file system has none) and gets its name only once
// complete, by a link or a rename, so a failed extraction never leaves a half-written file; files
// of earlier entries of the same archive stay. A symbolic link standing where a file goes is
// replaced, never followed. Safe to run on several threads at once (different archives), also
// into one directory.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ZvFramework {

class ZipExtractError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ZipLimits {
  // An archive whose entries declare more than `maxRatio` times its own size AND more than
  // `minBombBytes` in total is refused. Deflate tops out near 1000:1 on degenerate input; real
  // resources compress far less, so 100:1 only refuses archives made to blow up.
  int64_t maxRatio = 100;
  int64_t minBombBytes = int64_t{16} << 20;
};

class ZipExtractor {
 public:
  // Bytes copied per read: 64 KiB rather than a few KiB, so large bundles take few reads and
  // writes (throughput; memory is one buffer per extracting thread).
  static constexpr std::size_t BlockSize = 64 * 1024;

  // Throws ZipExtractError. `outputDir` must exist.
  static void Extract(const std::string& zipFile, const std::string& outputDir, const ZipLimits& limits);
  // The same with DefaultLimits().
  static void Extract(const std::string& zipFile, const std::string& outputDir);

  // The limits that Extract without limits applies. Set them before extractions start (tests
  // lower them to exercise the refusal without huge files).
  static ZipLimits DefaultLimits();
  static void SetDefaultLimits(const ZipLimits& limits);

  // Unnamed temporary files are used where the system offers them (the default); tests turn
  // them off to run the named temporary files that other systems get.
  static void SetUnnamedTempFiles(bool enabled);
};

}  // namespace ZvFramework
