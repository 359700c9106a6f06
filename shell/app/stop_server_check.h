#pragma once
// The maintenance notice of start-up: one GET to the operator's maintenance service before the
// version check. A notice the service asks for is shown in the notice dialog and start-up goes
// on when the player confirms it; every other outcome (no notice, an unreadable reply, a failed
// request) goes on at once, so the service can never stop start-up.

#include <functional>
#include <string>

namespace engine {
class HttpRequest;
class HttpResponse;
}  // namespace engine

namespace ZvFramework {

class StopServerCheck {
 public:
  // Asks AppConst::CheckStopServerUrl + "?v=1" with the fields "cmd" = "stop_notify" and
  // "param" = "". `next` runs exactly once: from the reply handler, or from the confirm button
  // of the notice. Main thread.
  static void Send(std::function<void()> next);

  // The reply handler of Send; the request is aborted and released afterwards.
  static void HandleReply(engine::HttpRequest& request, engine::HttpResponse* response,
                          const std::function<void()>& next);

  static constexpr double ConnectTimeout = 4.0;
};

}  // namespace ZvFramework
