/*
 * Keeps a bounded queue of request summaries behind a mutex, written by Record and copied out by
 * Entries.
 */
#include "request_journal.h"

#include "request_fields.h"

namespace zvserve {

void RequestJournal::Record(const std::string& service, const httplib::Request& request) {
  nlohmann::json entry = {{"service", service},
                          {"method", request.method},
                          {"path", request.path},
                          {"target", request.target},
                          {"fields", FormFields(request)}};
  if (request.has_header("Range")) entry["range"] = request.get_header_value("Range");
  // Locked only once the entry is built, so gathering the fields does not hold up other threads.
  std::lock_guard lock(m_mutex);
  m_entries.push_back(std::move(entry));
  // The 1001st entry pushes out the oldest.
  if (m_entries.size() > MAX_ENTRIES) m_entries.pop_front();
}

nlohmann::json RequestJournal::Entries() const {
  std::lock_guard lock(m_mutex);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : m_entries) list.push_back(entry);
  return list;
}

}  // namespace zvserve
