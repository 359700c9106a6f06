/*
 * Maps relative paths to files below one root folder and works out which bytes of a body a range
 * header selects. Paths are checked twice: first as text, then by comparing the resolved location,
 * with links followed, against the root made canonical in the constructor. A failed lookup comes
 * back as an outcome, while a bad root folder throws.
 */
#include "cdn_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <system_error>

#include "config_error.h"

namespace zvserve {

namespace fs = std::filesystem;

CdnFiles::CdnFiles(const fs::path& root) {
  std::error_code error;
  if (!fs::is_directory(root, error)) throw ConfigError("--cdn " + root.string() + ": not a folder");
  m_root = fs::canonical(root, error);
  if (error) throw ConfigError("--cdn " + root.string() + ": " + error.message());
}

bool CdnFiles::IsPlainRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The `<=` lets a trailing slash be seen as an empty last part: for "a/" the second round starts
  // at 2, the size, and refuses it.
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

CdnFiles::Resolution CdnFiles::Resolve(std::string_view relative) const {
  if (!IsPlainRelativePath(relative)) return {Outcome::Refused, {}, 0};
  std::error_code error;
  // canonical() follows every link, so a link inside the folder that points out of it ends up
  // outside the root and is refused below.
  const fs::path file = fs::canonical(m_root / fs::path(std::string(relative)), error);
  if (error) return {Outcome::NotFound, {}, 0};
  // Compared by path component, not as text, so with the root /srv/cdn the file /srv/cdn2/a
  // differs at "cdn2" and is refused.
  const auto [rootEnd, fileAt] = std::mismatch(m_root.begin(), m_root.end(), file.begin(), file.end());
  if (rootEnd != m_root.end()) return {Outcome::Refused, {}, 0};
  if (!fs::is_regular_file(file, error)) return {Outcome::NotFound, {}, 0};
  const uint64_t size = fs::file_size(file, error);
  if (error) return {Outcome::NotFound, {}, 0};
  return {Outcome::Found, file, size};
}

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

enum class Number { Ok, Huge, Bad };

Number ParseDecimal(std::string_view text, uint64_t& out) {
  // Signs and inner spaces are refused here, so from_chars sees only digits and can fail only by
  // overflow.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Number::Bad;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error == std::errc::result_out_of_range) return Number::Huge;
  return end == text.data() + text.size() ? Number::Ok : Number::Bad;
}

}  // namespace

ByteRange ByteRange::Parse(std::string_view header, uint64_t size) {
  // Positions are inclusive; for an empty body, 0 to 0 only avoids the wrap of size - 1 and covers
  // no byte.
  const ByteRange whole{Kind::Whole, 0, size == 0 ? 0 : size - 1};
  const ByteRange unsatisfiable{Kind::Unsatisfiable, 0, 0};
  header = Trim(header);
  if (header.empty()) return whole;
  const std::size_t equals = header.find('=');
  if (equals == std::string_view::npos) return unsatisfiable;
  std::string unit(Trim(header.substr(0, equals)));
  std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
  if (unit != "bytes") return whole;
  const std::string_view rangeText = Trim(header.substr(equals + 1));
  if (rangeText.find(',') != std::string_view::npos) return whole;
  const std::size_t dash = rangeText.find('-');
  if (dash == std::string_view::npos) return unsatisfiable;
  const std::string_view firstText = Trim(rangeText.substr(0, dash));
  const std::string_view lastText = Trim(rangeText.substr(dash + 1));

  uint64_t first = 0;
  uint64_t last = 0;
  if (firstText.empty()) {
    // "-n": the last n bytes.
    if (ParseDecimal(lastText, last) == Number::Bad || last == 0 || size == 0) return unsatisfiable;
    // The minimum keeps size - count from wrapping: "-500" on 200 bytes gives 0 to 199, "-50"
    // gives 150 to 199.
    const uint64_t count = std::min(last, size);  // a huge suffix is the whole body
    return {Kind::Partial, size - count, size - 1};
  }
  if (ParseDecimal(firstText, first) != Number::Ok) return unsatisfiable;
  if (lastText.empty()) {
    last = std::numeric_limits<uint64_t>::max();
  } else {
    const Number parsed = ParseDecimal(lastText, last);
    if (parsed == Number::Bad) return unsatisfiable;
    // from_chars leaves `last` untouched on overflow, so the maximum is put in and then cut to the
    // end of the body below.
    if (parsed == Number::Huge) last = std::numeric_limits<uint64_t>::max();
    if (last < first) return unsatisfiable;
  }
  // Also catches an empty body, so size - 1 below cannot wrap. "150-" on 200 bytes gives 150 to
  // 199.
  if (first >= size) return unsatisfiable;
  return {Kind::Partial, first, std::min(last, size - 1)};
}

}  // namespace zvserve
