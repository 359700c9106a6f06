#pragma once
// The telemetry server: POST /log/store, /log/crash, /log/upload (with a file part) and
// /upEventFlow, URL-encoded or multipart; each report is recorded and answered {"code": 0}.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "serve_config.h"
#include "service_reply.h"

namespace zvserve {

inline constexpr const char* TELEMETRY_PATHS[] = {"/log/store", "/log/crash", "/log/upload", "/upEventFlow"};

// The line recorded for a report: {"time": UTC with milliseconds, "path", "fields", "files"}.
nlohmann::json TelemetryRecord(const httplib::Request& request);

ServiceReply TelemetryReply(const TelemetryConfig& config);

}  // namespace zvserve
