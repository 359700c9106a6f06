/*
 * Reads and writes whole files, turning stream failures into PackError, and decides whether a
 * folder may be replaced by new output. CheckOutputFolder compares paths by their components, so
 * callers pass both through Normalised first.
 */
#include "output_folder.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "engine/text/hex.h"
#include "pack_error.h"

namespace zvpack {

namespace fs = std::filesystem;

// The file is opened by its real path, while messages use the shorter name in `shown`.
std::vector<uint8_t> ReadBytes(const fs::path& file, const std::string& shown) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError("cannot read " + shown + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError("cannot read " + shown + ": " + std::strerror(errno));
  return bytes;
}

uint64_t WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so an error such as a full disk may show only here. The stream is
  // therefore tested after the close.
  if (out) out.close();
  if (!out) throw PackError("cannot write " + file.string() + ": " + std::strerror(errno));
  return bytes.size();
}

uint64_t WriteText(const fs::path& file, const std::string& text) {
  return WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string RandomSuffix() {
  std::random_device device;
  std::array<uint8_t, 8> bytes{};
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(device());
  return engine::ToHex(bytes);
}

// True when `path` is `folder` or lies below it (both absolute and normalised).
bool IsInside(const fs::path& path, const fs::path& folder) {
  // Comparing whole components and not characters keeps /a/bc from counting as inside /a/b.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

fs::path Normalised(const fs::path& path) {
  std::error_code ec;
  // Resolves links in the part that exists and accepts a missing rest, as an output folder may not
  // exist yet.
  fs::path result = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) result = fs::absolute(path).lexically_normal();
  // Turns /a/out/ into /a/out. With the empty last component, parent_path would give the output
  // folder itself and the temporary folder would be made inside it.
  if (result.filename().empty() && result.has_parent_path() && result != result.root_path())
    result = result.parent_path();
  return result;
}

void CheckOutputFolder(const fs::path& out, const fs::path& tree, const std::vector<std::string>& markers,
                       const std::string& what) {
  if (out == out.root_path()) throw PackError("the output folder cannot be " + out.string());
  // Only the source folders are closed to output; a folder beside them, such as out in the tree's
  // root, is allowed.
  for (const char* part : {"package", "lua", "assets"}) {
    if (IsInside(out, tree / part)) {
      throw PackError("the output folder " + out.string() + " lies inside the tree's " + part +
                      "/ and would be packed next time; choose a folder outside it");
    }
  }
  if (IsInside(tree, out))
    throw PackError("the output folder " + out.string() + " holds the tree itself; choose another folder");
  std::error_code ec;
  if (!fs::exists(out, ec)) return;
  if (!fs::is_directory(out, ec))
    throw PackError(out.string() + " exists and is not a folder; choose another output folder");
  // Every marker must be present. With an empty marker list nothing counts as an earlier output,
  // so only a missing or empty folder passes.
  bool earlier = !markers.empty();
  for (const auto& marker : markers) earlier = earlier && fs::is_regular_file(out / marker, ec);
  if (!fs::is_empty(out, ec) && !earlier) {
    throw PackError(out.string() + " exists and holds no " + what + "; choose a new or empty folder, or an earlier " +
                    what + " to replace");
  }
}

}  // namespace zvpack
