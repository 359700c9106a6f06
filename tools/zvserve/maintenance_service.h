#pragma once
// The maintenance service: GET /CheckStopServerUrl?v=1 with the fields "cmd" = "stop_notify" and
// "param" = "", answered with {"error_code": N, "stop_notify": [{"title": .., "content": ..}]}.

#include "serve_config.h"
#include "service_reply.h"

namespace zvserve {

ServiceReply MaintenanceReply(const MaintenanceConfig& config);

}  // namespace zvserve
