#pragma once
// The CDN: GET and HEAD under /cdn/ for the files of the --cdn folder, with single byte ranges
// (206 with Content-Range, 416 when unsatisfiable), and the configured faults of matching paths.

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

 private:
  const CdnFiles* m_files;
  StopSignal& m_stop;
};

}  // namespace zvserve
