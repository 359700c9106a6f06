/*
 * Builds the whole maintenance reply from the config alone. A status other than 200 wins over any
 * fault, then comes the body that is not JSON, and the remaining cases differ in how the notice
 * enters the list.
 */
#include "maintenance_service.h"

#include <string>

#include "reply_shapes.h"

namespace zvserve {

ServiceReply MaintenanceReply(const MaintenanceConfig& config) {
  if (config.status != 200) return StatusReply(config.status);
  if (config.fault == MaintenanceFault::NotJson) return {200, NOT_JSON_BODY, "text/html"};

  nlohmann::ordered_json notice = {{"title", config.title}, {"content", config.content}};
  nlohmann::ordered_json reply = {{"error_code", config.errorCode}, {"stop_notify", nlohmann::ordered_json::array()}};
  switch (config.fault) {
    case MaintenanceFault::EmptyArray:
      break;
    case MaintenanceFault::WrongType:
      // The client reads "error_code" as an integer; the same number as text must fail it.
      reply["error_code"] = std::to_string(config.errorCode);
      reply["stop_notify"].push_back(notice);
      break;
    case MaintenanceFault::MissingKeys:
      // Keys are dropped before the notice is copied into the list, as a later change to `notice`
      // would not reach the copy. The default `missing` removes the list itself.
      DropKeys(reply, notice, config.missing);
      if (reply.contains("stop_notify")) reply["stop_notify"].push_back(notice);
      break;
    default:
      reply["stop_notify"].push_back(notice);
      break;
  }
  return {200, reply.dump(), "application/json"};
}

}  // namespace zvserve
