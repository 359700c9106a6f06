#pragma once
// One GET for the scripts: the body kept in memory, the finished request handed to a Lua
// function and to native listeners.
//
//   local comp = NexoDownloadComp.Get()
//   comp.url = "http://host/file.json"
//   comp.onFinished = function(request) print(request.responseCode, request.text) end
//   comp:Download()

#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/web/web_request.h"
#include "lua/function.h"

namespace VuRaRu::Download {

class NexoDownloadComp : public engine::Component {
 public:
  static constexpr int TIMEOUT = 20;

  // A new scene object "NexoDownloadComp" with the component.
  static NexoDownloadComp* Get();
  static NexoDownloadComp* GetComp(engine::SceneObject& object);

  // A new request of `url` with a 20 s time-out, kept in `www` (not sent yet).
  std::shared_ptr<engine::WebRequest> CreateWebRequest();
  // Sends the request (made here unless CreateWebRequest made one) and reports its end.
  void Download();

  lua::Function onFinished;
  engine::Event<const std::shared_ptr<engine::WebRequest>&> onCompelete;
  std::string url;
  std::shared_ptr<engine::WebRequest> www;

 private:
  engine::Routine RequestRoutine();
};

}  // namespace VuRaRu::Download
