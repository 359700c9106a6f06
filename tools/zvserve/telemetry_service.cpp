/*
 * Turns a telemetry request into the JSON record to log and, separately, builds the answer from
 * the config alone, so a configured failure changes the answer but not the record.
 */
#include "telemetry_service.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "reply_shapes.h"
#include "request_fields.h"

namespace zvserve {

namespace {

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The time_t holds whole seconds, so the milliseconds come from the same clock reading: 1500 ms
  // since the epoch gives 1500 % 1000 = 500, printed as ".500".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace

nlohmann::json TelemetryRecord(const httplib::Request& request) {
  nlohmann::json line = nlohmann::json::object();
  line["time"] = UtcNow();
  line["path"] = request.path;
  line["fields"] = FormFields(request);
  line["files"] = FileParts(request);
  return line;
}

ServiceReply TelemetryReply(const TelemetryConfig& config) {
  // A status other than 200 wins over a configured fault, which then has no effect.
  if (config.status != 200) return StatusReply(config.status);
  switch (config.fault) {
    case TelemetryFault::NotJson:
      return {200, NOT_JSON_BODY, "text/html"};
    case TelemetryFault::MissingKeys:
      return {200, "{}", "application/json"};
    default:
      return {200, nlohmann::json{{"code", config.code}}.dump(), "application/json"};
  }
}

}  // namespace zvserve
