#pragma once
// The version check of start-up: asks the update server which client version is current and
// where the hot-update resources lie, stores the switches the server sends, and then either
// offers a package update or goes on to the resource update. Lives for one check and the
// resource update after it; owned by a shared_ptr (the request, the dialogs and the update's
// routine keep it alive).

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "lua/function.h"

namespace engine {
class HttpRequest;
class HttpResponse;
}  // namespace engine

namespace Version {

class CheckGameVersion : public std::enable_shared_from_this<CheckGameVersion> {
 public:
  static constexpr double ConnectTimeout = 6.0;
  static constexpr double Timeout = 30.0;
  static constexpr int ERROR_DATA_INVALID = 1001;
  static constexpr int ERROR_NETWORK = 1002;

  static std::shared_ptr<CheckGameVersion> Create() { return std::make_shared<CheckGameVersion>(); }

  // The component the update's routines run on (the application's root, which the boot layer
  // owns and installs at start-up); the host returns null once the application is torn down.
  using RoutineHost = engine::Component* (*)();
  static void SetRoutineHost(RoutineHost host) { s_routineHost = host; }
  static engine::Component* Host() { return s_routineHost != nullptr ? s_routineHost() : nullptr; }

  // Raised by OnTaskCompelete with (isHotres, isSucces).
  engine::Event<bool, bool> OnComplete;
  lua::Function OnCompleteCB;
  // Called without arguments when a resource download is about to begin.
  lua::Function OnStartHotres;

  void Start() { RequestUpdateUrl(); }
  // Sends the version request to AppConst::UpdateUrl; the reply decides what follows.
  void RequestUpdateUrl();
  // Applies the version entry of a reply and decides; throws for a value that does not parse
  // (the caller turns that into error 1001).
  void CheckUpdate(const nlohmann::json& data);
  void StartHotRes(const std::string& url);
  // The resource update of the base resources (check_hot_res.cpp): version number, file lists,
  // download, verification, extraction, new local manifest, as one frame routine on AppMain.
  // A retry from its failure dialog starts again from the version number.
  void CheckHotRes();
  // The routine CheckHotRes starts on AppMain, for a host of the update's own choosing. It
  // holds the check while it runs.
  engine::Routine HotResUpdate();
  void OnTaskCompelete(bool isHotres, bool isSucces);
  // The in-app package download and install.
  static void DownloadApk(const std::string& url);

  // The HTTP status of a response, or -1 without one.
  static int GetResponseCode(const engine::HttpResponse* response);
  // The "type" field of the version request: the platform folder of the scripts' configuration.
  static std::string PlatformDirectory();

 private:
  static inline RoutineHost s_routineHost = nullptr;

  void HandleReply(engine::HttpRequest& request, engine::HttpResponse* response);
  void OfferPackageUpdate(const nlohmann::json& data, const std::string& url, const std::string& apkurl);
};

}  // namespace Version
