/*
 * Refuses an update whose script archives hold a Lua script that is not in the encrypted format.
 * Archives are picked by name, then their bundles are decoded in memory and each ".lua" asset is
 * tested, with nothing unpacked to disk. The result is empty when no objection was found;
 * otherwise it is text for the error message, naming either the script or what could not be read.
 */
#include "update/script_guard.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <zip.h>

#include "core/app_const.h"
#include "engine/assets/asset_bundle.h"
#include "formats/bundle_format.h"
#include "formats/script_format.h"
#include "luahost/bundle_decoder.h"

namespace ZvFramework {

namespace {

struct ArchiveCloser {
  // Closes the archive without writing anything back, which suits one opened read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

// Looks at the last path part only: "a/lua_4.zip" is tested as "lua_4.zip" and matches, while
// "lualib.zip" does not.
bool ScriptGuard::IsScriptArchive(const std::string& archiveName) {
  const auto slash = archiveName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? archiveName : archiveName.substr(slash + 1);
  return name == "lua.zip" || (name.starts_with("lua_") && name.ends_with(".zip"));
}

std::optional<std::string> ScriptGuard::PlainScriptIn(const std::string& zipPath) {
  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(zipPath.c_str(), ZIP_RDONLY, &error));
  // Failures to open or read are returned like a plain script, so an archive that cannot be
  // examined is refused too.
  if (!archive) return "the archive " + zipPath + " cannot be opened";
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      return "an entry of " + zipPath + " cannot be read";
    const std::string name = stat.name != nullptr ? stat.name : "";
    // Only bundle files carry scripts; a bundle is small next to the archive limits extraction
    // applies, which run later anyway.
    if (stat.size < static_cast<zip_uint64_t>(BundleFormat::HeaderLength) || stat.size > (zip_uint64_t{256} << 20))
      continue;
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file) return "the entry " + name + " of " + zipPath + " cannot be read";
    std::vector<uint8_t> bytes(static_cast<std::size_t>(stat.size));
    // A short read or an error return both differ from the expected size and end the check.
    if (zip_fread(file.get(), bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
      return "the entry " + name + " of " + zipPath + " cannot be read";
    // The lower size limit above guarantees HeaderLength bytes, so this slice and the one passed
    // to Decrypt stay inside the buffer.
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + BundleFormat::HeaderLength);
    if (prefix != BundleFormat::Plain && prefix != BundleFormat::Encrypted && prefix != BundleFormat::EncryptedHead)
      continue;  // not a bundle file
    std::shared_ptr<engine::AssetBundle> bundle;
    try {
      bundle = engine::AssetBundle::LoadFromMemory(BundleDecoder::Decrypt(
          std::vector<uint8_t>(bytes.begin() + BundleFormat::HeaderLength, bytes.end()), prefix));
    } catch (const std::exception& e) {
      return "the bundle " + name + " does not decode: " + e.what();
    }
    if (!bundle) return "the bundle " + name + " does not open";
    for (const auto& asset : bundle->GetAllAssetNames()) {
      if (!asset.ends_with(".lua")) continue;
      const auto script = bundle->LoadBytes(asset);
      if (!script || !ScriptFormat::IsEncrypted(*script)) return asset + " in " + name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ScriptGuard::RefusePlainScripts(const std::vector<FileEntityPtr>& archives) {
  // Without encrypted scripts in the configuration, plain ones are normal and no archive is
  // opened.
  if (!AppConst::EncryptedScripts) return std::nullopt;
  for (const auto& entity : archives) {
    if (!IsScriptArchive(entity->fileName)) continue;
    auto plain = PlainScriptIn(entity->filePath);
    if (!plain) continue;
    std::error_code ec;
    // PlainScriptIn has closed the archive by now, so it can be deleted; a later update then
    // cannot pick up the refused file from this path. A failed delete is ignored and the refusal
    // still stands.
    std::filesystem::remove(entity->filePath, ec);
    return plain;
  }
  return std::nullopt;
}

}  // namespace ZvFramework
