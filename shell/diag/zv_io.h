#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace ZvGame {

class ZvIo {
 public:
  // "{url}?t={ticks}": a cache-busting stamp in local-time ticks (100 ns since 0001-01-01).
  static std::string AppendUrlTick(const std::string& url);
  static std::string AppendUrlTick(const std::string& url, const std::string& cmd);
  // True when the file holds at least one byte; a missing file raises the file system's error.
  static bool IsValidFile(const std::string& filepath);
};

class ZvJson {
 public:
  static std::string Json2String(const nlohmann::json& root);
};

}  // namespace ZvGame
