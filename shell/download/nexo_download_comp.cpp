/*
 * Sends one GET from a routine, waits for it, and hands the finished request, failed or not, to
 * the Lua function and then to the native listeners.
 */
#include "download/nexo_download_comp.h"

#include "diag/zv_debug.h"
#include "engine/text/composite_format.h"

namespace VuRaRu::Download {

NexoDownloadComp* NexoDownloadComp::Get() {
  return engine::SceneObject::Create("NexoDownloadComp")->AddComponent<NexoDownloadComp>();
}

NexoDownloadComp* NexoDownloadComp::GetComp(engine::SceneObject& object) {
  if (auto* comp = object.GetComponent<NexoDownloadComp>()) return comp;
  return object.AddComponent<NexoDownloadComp>();
}

std::shared_ptr<engine::WebRequest> NexoDownloadComp::CreateWebRequest() {
  www = engine::WebRequest::Get(url);
  www->SetTimeout(TIMEOUT);
  return www;
}

void NexoDownloadComp::Download() { StartRoutine(RequestRoutine()); }

engine::Routine NexoDownloadComp::RequestRoutine() {
  // The kept request is reused only while it is for the current url and not yet done, so a
  // Download after the end makes a new one.
  if (!www || www->url() != url || www->IsDone()) CreateWebRequest();
  // Held locally, as www may be replaced during the wait.
  auto request = www;
  request->Send();
  co_await request;
  if (request->isNetworkError() || !request->error().empty())
    ZvGame::ZvDebug::Log("res", engine::Format("StartDownload error = {0}, {1}", request->url(), request->error()));
  if (onFinished) onFinished.Call(request);
  onCompelete.Invoke(request);
}

}  // namespace VuRaRu::Download
