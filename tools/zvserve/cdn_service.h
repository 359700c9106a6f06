#pragma once
// The CDN: GET and HEAD under /cdn/ for the files of the --cdn folder, with single byte ranges
// (206 with Content-Range, 416 when unsatisfiable), and the configured faults of matching paths.

#include <atomic>
#include <cstdint>

#include <httplib.h>

#include "cdn_files.h"
#include "live_config.h"
#include "stop_signal.h"

namespace zvserve {

class CdnService {
 public:
  // `files` may be null (no --cdn folder): every path is then missing, except "version_num.txt"
  // when the config gives the resource version number.
  CdnService(const CdnFiles* files, StopSignal& stop) : m_files(files), m_stop(stop) {}

  // `relative` is the decoded path below /cdn/.
  void Handle(const httplib::Request& request, httplib::Response& response, const std::string& relative,
              const LiveConfig& live) const;

  // Body bytes written to clients since the start: of all answers, and of the answers to
  // requests that carried a Range header.
  struct BytesSent {
    uint64_t all = 0;
    uint64_t ranged = 0;
  };
  BytesSent Sent() const { return {m_sentAll.load(), m_sentRanged.load()}; }

 private:
  mutable std::atomic<uint64_t> m_sentAll{0};
  mutable std::atomic<uint64_t> m_sentRanged{0};
  const CdnFiles* m_files;
  StopSignal& m_stop;
};

}  // namespace zvserve
