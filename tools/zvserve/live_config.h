#pragma once
// The config in force, with the use counts of its CDN faults. A new config (from the control
// endpoint) starts its counts at zero; requests still running keep the config they started with.

#include <atomic>
#include <memory>
#include <string_view>

#include "serve_config.h"

namespace zvserve {

class LiveConfig {
 public:
  explicit LiveConfig(ServeConfig config);

  const ServeConfig& Config() const { return m_config; }

  // The first CDN fault whose patterns match `relative` and the request's Range header
  // (`range`, "" when none was sent) and that has uses left, counted as used; null when none
  // applies.
  const CdnFault* TakeCdnFault(std::string_view relative, std::string_view range = {}) const;

  static bool PatternMatches(const std::string& pattern, std::string_view relative);

 private:
  ServeConfig m_config;
  std::unique_ptr<std::atomic<int>[]> m_used;
};

}  // namespace zvserve
