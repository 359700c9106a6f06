#include "cdn_compare.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <httplib.h>

#include "crypto/digest.h"
#include "output_folder.h"
#include "pack_error.h"

namespace zvpack {

namespace fs = std::filesystem;
using ZvFramework::Crypto::Md5Hex;

namespace {

constexpr const char* kDataFile = "res_bundle_data.dat";

std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// "http://host:port/base" -> the client's "http://host:port" and the path "/base".
std::pair<std::string, std::string> SplitUrl(const std::string& url) {
  const auto scheme = url.find("://");
  const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string path = slash == std::string::npos ? "" : url.substr(slash);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return {slash == std::string::npos ? url : url.substr(0, slash), path};
}

void VerifyServer(const CdnTree& tree, const std::vector<uint8_t>& data, const std::string& url,
                  std::vector<std::string>& faults) {
  const auto [origin, base] = SplitUrl(url);
  httplib::Client client(origin);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  if (!client.is_valid()) {
    faults.push_back(url + ": not a URL the checker can use (http://host:port/path)");
    return;
  }
  const auto number = client.Get(base + "/version_num.txt");
  if (!number) {
    faults.push_back(url + "/version_num.txt: no answer (" + httplib::to_string(number.error()) + ")");
    return;
  }
  if (number->status != 200) {
    faults.push_back(url + "/version_num.txt: status " + std::to_string(number->status) + " (expected 200)");
  } else if (Trimmed(number->body) != tree.versionNumber) {
    faults.push_back(url + "/version_num.txt: the server says \"" + Trimmed(number->body) + "\", the tree \"" +
                     tree.versionNumber + "\" (is the server pointed at this folder?)");
  }
  if (tree.entries.empty()) return;
  // The player downloads byte ranges of the data file: ask for the first and the last archive.
  std::vector<const ZvFramework::ManifestEntry*> probes{&tree.entries.front()};
  if (tree.entries.size() > 1) probes.push_back(&tree.entries.back());
  for (const auto* entry : probes) {
    const std::string range = "bytes=" + std::to_string(entry->startPos) + "-" + std::to_string(entry->endPos);
    const auto answer = client.Get(base + "/" + kDataFile, {{"Range", range}});
    const std::string where = url + "/" + kDataFile + " (Range: " + range + ")";
    if (!answer) {
      faults.push_back(where + ": no answer (" + httplib::to_string(answer.error()) + ")");
      continue;
    }
    if (answer->status == 200) {
      faults.push_back(where +
                       ": answered 200 with the whole file instead of 206: the server ignores byte ranges, and every "
                       "player download ends in an MD5 failure; serve the folder with byte ranges enabled (a "
                       "plain static file server does; check proxies and compression in front of it)");
      continue;
    }
    if (answer->status != 206) {
      faults.push_back(where + ": status " + std::to_string(answer->status) + " (expected 206)");
      continue;
    }
    const std::size_t expected = entry->endPos - entry->startPos + 1;
    if (answer->body.size() != expected || Md5Hex(std::string_view(answer->body)) != entry->md5)
      faults.push_back(where + ": the bytes differ from the tree's " + entry->fileName + " (" +
                       std::to_string(answer->body.size()) + " bytes, expected " + std::to_string(expected) + ")");
  }
  (void)data;
}

}  // namespace

std::optional<int64_t> ParseVersionNumber(const std::string& text) {
  if (text.empty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < 1) return std::nullopt;
  return value;
}

CdnTree ReadCdnTree(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_regular_file(dir / "version_num.txt", ec) || !fs::is_regular_file(dir / "version.txt", ec))
    throw PackError(dir.string() +
                    " is not a CDN tree (no version_num.txt and version.txt); write one with zvpack publish");
  CdnTree tree;
  const auto number = ReadBytes(dir / "version_num.txt", (dir / "version_num.txt").string());
  tree.versionNumber = Trimmed(std::string(number.begin(), number.end()));
  tree.manifestBytes = ReadBytes(dir / "version.txt", (dir / "version.txt").string());
  try {
    tree.entries = ZvFramework::VersionManifest::Read(tree.manifestBytes);
  } catch (const std::exception& error) {
    throw PackError((dir / "version.txt").string() + ": not a version manifest: " + error.what());
  }
  return tree;
}

std::vector<ArchiveChange> DiffCdnTrees(const CdnTree& older, const CdnTree& newer) {
  std::map<std::string, const ZvFramework::ManifestEntry*> before;
  for (const auto& e : older.entries) before[e.fileName] = &e;
  std::vector<ArchiveChange> changes;
  for (const auto& e : newer.entries) {
    auto it = before.find(e.fileName);
    if (it == before.end()) {
      changes.push_back({ArchiveChange::Kind::Added, e.fileName, 0, e.size});
    } else {
      if (it->second->md5 != e.md5)
        changes.push_back({ArchiveChange::Kind::Changed, e.fileName, it->second->size, e.size});
      before.erase(it);
    }
  }
  for (const auto& e : older.entries)
    if (before.count(e.fileName) != 0) changes.push_back({ArchiveChange::Kind::Removed, e.fileName, e.size, 0});
  return changes;
}

std::vector<std::string> VerifyCdnTree(const fs::path& dir, const std::optional<std::string>& url) {
  const CdnTree tree = ReadCdnTree(dir);
  std::vector<std::string> faults;
  if (!ParseVersionNumber(tree.versionNumber))
    faults.push_back("version_num.txt: \"" + tree.versionNumber + "\" is not a version number (a whole number from 1)");
  std::error_code ec;
  std::vector<uint8_t> data;
  if (!fs::is_regular_file(dir / kDataFile, ec)) {
    faults.push_back(std::string(kDataFile) + ": missing; the player downloads every archive from it");
  } else {
    data = ReadBytes(dir / kDataFile, (dir / kDataFile).string());
  }
  uint64_t covered = 0;
  for (const auto& e : tree.entries) {
    const fs::path file = dir / e.fileName;
    if (!fs::is_regular_file(file, ec)) {
      faults.push_back(e.fileName + ": missing (the manifest lists it)");
    } else {
      const auto bytes = ReadBytes(file, file.string());
      if (static_cast<int64_t>(bytes.size()) != e.size)
        faults.push_back(e.fileName + ": " + std::to_string(bytes.size()) + " bytes, the manifest says " +
                         std::to_string(e.size));
      else if (Md5Hex(bytes) != e.md5)
        faults.push_back(e.fileName + ": MD5 " + Md5Hex(bytes) + ", the manifest says " + e.md5);
    }
    if (e.endPos < e.startPos || static_cast<int64_t>(e.endPos) - e.startPos + 1 != e.size) {
      faults.push_back(e.fileName + ": byte range " + std::to_string(e.startPos) + "-" + std::to_string(e.endPos) +
                       " does not hold its " + std::to_string(e.size) + " bytes");
      continue;
    }
    if (data.empty() && !fs::is_regular_file(dir / kDataFile, ec)) continue;
    if (e.endPos >= data.size()) {
      faults.push_back(e.fileName + ": byte range " + std::to_string(e.startPos) + "-" + std::to_string(e.endPos) +
                       " runs past the end of " + kDataFile + " (" + std::to_string(data.size()) + " bytes)");
      continue;
    }
    const std::span<const uint8_t> range(data.data() + e.startPos, e.endPos - e.startPos + 1);
    if (Md5Hex(range) != e.md5)
      faults.push_back(e.fileName + ": the bytes " + std::to_string(e.startPos) + "-" + std::to_string(e.endPos) +
                       " of " + kDataFile + " are not this archive (MD5 " + Md5Hex(range) + ")");
    covered += range.size();
  }
  if (!tree.entries.empty() && !data.empty() && covered != data.size() && faults.empty())
    faults.push_back(std::string(kDataFile) + ": " + std::to_string(data.size()) + " bytes, the archives cover " +
                     std::to_string(covered));
  if (url) VerifyServer(tree, data, *url, faults);
  return faults;
}

}  // namespace zvpack
