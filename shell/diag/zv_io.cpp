/*
 * Stamps URLs with the current time, tests files for content and prints JSON as indented text.
 */
#include "diag/zv_io.h"

#include <filesystem>

#include "engine/text/composite_format.h"
#include "engine/text/date_time.h"

namespace ZvGame {

std::string ZvIo::AppendUrlTick(const std::string& url) {
  return engine::Format("{0}?t={1}", url, engine::DateTime::Now().Ticks());
}

std::string ZvIo::AppendUrlTick(const std::string& url, const std::string& cmd) {
  // The '/' and '?' are added unconditionally: "host" and "list" give "host/list?t=" plus the
  // ticks.
  return engine::Format("{0}/{1}?t={2}", url, cmd, engine::DateTime::Now().Ticks());
}

bool ZvIo::IsValidFile(const std::string& filepath) { return std::filesystem::file_size(filepath) > 0; }

std::string ZvJson::Json2String(const nlohmann::json& root) {
  // Two spaces per level; dump throws on strings that are not valid UTF-8.
  std::string text = root.dump(2);
  if (text.rfind("\r\n", 0) == 0) text.erase(0, 2);
  return text;
}

}  // namespace ZvGame
