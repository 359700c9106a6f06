#pragma once
// The last requests the services received, for tests that check what a client sent (the
// fields of the maintenance and version requests, the ranges the downloader asked for).

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace zvserve {

class RequestJournal {
 public:
  static constexpr std::size_t MAX_ENTRIES = 1000;

  // Records {"service", "method", "path", "target", "fields", "range" (when sent)}.
  void Record(const std::string& service, const httplib::Request& request);

  // The recorded requests, oldest first.
  nlohmann::json Entries() const;

 private:
  mutable std::mutex m_mutex;
  std::deque<nlohmann::json> m_entries;
};

}  // namespace zvserve
