/*
 * Matches a request against the configured CDN faults in their listed order, and counts the uses
 * of limited ones in m_used, which holds one counter per fault at the same index.
 */
#include "live_config.h"

#include <string>

#include <fnmatch.h>

namespace zvserve {

LiveConfig::LiveConfig(ServeConfig config)
    : m_config(std::move(config)), m_used(std::make_unique<std::atomic<int>[]>(m_config.cdnFaults.size())) {}

bool LiveConfig::PatternMatches(const std::string& pattern, std::string_view relative) {
  // No FNM_PATHNAME: "*.zip" is meant to catch archives in every folder.
  return fnmatch(pattern.c_str(), std::string(relative).c_str(), 0) == 0;
}

const CdnFault* LiveConfig::TakeCdnFault(std::string_view relative, std::string_view range) const {
  for (std::size_t i = 0; i < m_config.cdnFaults.size(); ++i) {
    const CdnFault& fault = m_config.cdnFaults[i];
    if (!PatternMatches(fault.path, relative)) continue;
    if (fault.range && !PatternMatches(*fault.range, range)) continue;
    if (fault.times == 0) return &fault;
    // fetch_add returns the old count, so with times = 2 only the callers that get 0 and 1 take
    // the fault, even in a race. The load before it stops the count from growing once the uses are
    // spent.
    if (m_used[i].load() < fault.times && m_used[i].fetch_add(1) < fault.times) return &fault;
  }
  return nullptr;
}

}  // namespace zvserve
