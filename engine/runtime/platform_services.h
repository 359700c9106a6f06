#pragma once
// What a phone does for the game and the desktop player cannot: open an address in the browser,
// open an app's page in a market app, play a video file, create a render target, show a web page
// in an in-game web view. Every request
// is recorded (the last kMaxRecorded, oldest first) so that a test or a diagnostic sees what the
// game asked for. A host that can serve an operation installs a handler for it; without one the
// request fails, and the caller answers as its platform answers a failure. Main thread only.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class PlatformServices {
 public:
  static constexpr std::size_t kMaxRecorded = 256;

  // Operation names.
  static constexpr const char* OpenUrl = "OpenUrl";                          // {address}
  static constexpr const char* OpenMarket = "OpenMarket";                    // {market address, market app}
  static constexpr const char* PlayVideo = "PlayVideo";                      // {object, location, path}
  static constexpr const char* CreateRenderTexture = "CreateRenderTexture";  // {width, height, depth}
  static constexpr const char* LoadWebPage = "LoadWebPage";                  // {address}

  struct Call {
    std::string operation;
    std::vector<std::string> args;
    bool served = false;  // whether a handler carried it out
  };
  using Handler = std::function<bool(const std::vector<std::string>& args)>;

  // Records the request; true only when a handler for the operation is installed and says it
  // carried the request out.
  static bool Request(const std::string& operation, std::vector<std::string> args);
  // Installs (or, with an empty handler, removes) the handler of an operation.
  static void SetHandler(const std::string& operation, Handler handler);
  static const std::vector<Call>& Calls();
  // The recorded calls of one operation, oldest first.
  static std::vector<Call> CallsOf(const std::string& operation);
  // Forgets the calls and the handlers.
  static void Reset();
};

}  // namespace engine
