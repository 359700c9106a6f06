// The download components as the scripts see them, and the finished requests they hand over.

#include "download/download_bindings.h"

#include <memory>
#include <string>
#include <vector>

#include "download/nexo_download_comp.h"
#include "download/www_comp.h"
#include "engine/web/web_request.h"
#include "lua/class_builder.h"

namespace VuRaRu::Download {

// Registers the request class along with the two components because scripts can receive a
// WebRequest from them. The lambdas adapt what Lua passes to the C++ signatures, above all a scene
// object that may be nil where the component functions take a reference.
void BindDownloadClasses(lua::Vm& vm) {
  using engine::WebRequest;
  // The state of a request is exposed through getters only, so a script cannot overwrite it. The
  // response code and byte count are widened to int64_t, giving Lua one integer type whatever the
  // C++ getters return.
  lua::Class<WebRequest>(vm, "Engine.WebRequest", "WebRequest")
      .Property("url", [](WebRequest& r) { return r.url(); })
      .Property("isDone", [](WebRequest& r) { return r.IsDone(); })
      .Property("isNetworkError", [](WebRequest& r) { return r.isNetworkError(); })
      .Property("isHttpError", [](WebRequest& r) { return r.isHttpError(); })
      .Property("error", [](WebRequest& r) { return r.error(); })
      .Property("responseCode", [](WebRequest& r) { return static_cast<int64_t>(r.responseCode()); })
      .Property("text", [](WebRequest& r) { return r.text(); })
      .Property("bytes", [](WebRequest& r) { return r.data(); })
      .Property("downloadedBytes", [](WebRequest& r) { return static_cast<int64_t>(r.downloadedBytes()); })
      .Method("GetResponseHeader", [](WebRequest& r, const std::string& name) { return r.GetResponseHeader(name); })
      .Method("SetRequestHeader", &WebRequest::SetRequestHeader)
      .Method("Dispose", &WebRequest::Dispose);

  // GetComp needs a scene object to dereference, so nil yields a null component instead. `www` has
  // no setter, while `url` and `onFinished` are bound as fields of the component.
  lua::Class<NexoDownloadComp>(vm, "VuRaRu.Download.NexoDownloadComp", "NexoDownloadComp")
      .Base<engine::Component>()
      .StaticMethod("Get", [] { return NexoDownloadComp::Get(); })
      .StaticMethod("GetComp", [](engine::SceneObject* go) { return go ? NexoDownloadComp::GetComp(*go) : nullptr; })
      .Field("onFinished", &NexoDownloadComp::onFinished)
      .Event("onCompelete", &NexoDownloadComp::onCompelete)
      .Field("url", &NexoDownloadComp::url)
      .Property("www", [](NexoDownloadComp& c) { return c.www; })
      .Method("CreateWebRequest", &NexoDownloadComp::CreateWebRequest)
      .Method("Download", &NexoDownloadComp::Download);

  lua::Class<WWWComp>(vm, "VuRaRu.Download.WWWComp", "WWWComp")
      .Base<engine::Component>()
      .StaticMethod("GetComp", [](engine::SceneObject* go) { return go ? WWWComp::GetComp(*go) : nullptr; })
      .StaticMethod("DownloadFile",
                    [](engine::SceneObject* go, const std::string& url, lua::Function f) {
                      // With no scene object nothing is started: the script gets null back and `f`
                      // is dropped without being called, so a script waiting on the callback must
                      // check the result. The other static functions below follow the same rule.
                      return go ? WWWComp::DownloadFile(*go, url, std::move(f)) : nullptr;
                    })
      .StaticMethod("DownloadFiles",
                    [](engine::SceneObject* go, const std::vector<std::string>& urls, lua::Function f) {
                      return go ? WWWComp::DownloadFiles(*go, urls, std::move(f)) : nullptr;
                    })
      .StaticMethod(
          "MoveFiles",
          [](engine::SceneObject* go, const std::vector<std::string>& src, const std::vector<std::string>& dst,
             lua::Function f) { return go ? WWWComp::MoveFiles(*go, src, dst, std::move(f)) : nullptr; })
      .StaticMethod("FirstMoveFiles",
                    [](engine::SceneObject* go, lua::Function f) {
                      return go ? WWWComp::FirstMoveFiles(*go, std::move(f)) : nullptr;
                    })
      .StaticMethod("MoveStreamingAssetsFiles",
                    [](engine::SceneObject* go, const std::vector<std::string>& names, lua::Function f) {
                      return go ? WWWComp::MoveStreamingAssetsFiles(*go, names, std::move(f)) : nullptr;
                    })
      .Field("onFinished", &WWWComp::onFinished)
      .Property("loadList", [](WWWComp& c) { return c.loadList; })
      .Method("DownloadFileCor", &WWWComp::DownloadFileCor)
      .Method("DownloadFilesCor", &WWWComp::DownloadFilesCor)
      .Method("ExtractFile", [](WWWComp& c, const std::string& from, const std::string& to) {
        // ExtractFile only yields a routine, so it is started here on the component itself. The
        // script gets nothing back and goes on before the extraction has necessarily ended.
        c.StartRoutine(c.ExtractFile(from, to));
      });
}

}  // namespace VuRaRu::Download
