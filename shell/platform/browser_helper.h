#pragma once
// BrowserHelper: sits on a panel that holds a web view and opens pages in it. At creation it
// takes the web view found below its scene object (inactive objects included); without one it
// adds a web view to its reserved child kWebViewChildName and keeps that child in browserObj. An
// embedded browser set on the template is switched off and never shows pages.
//
// Template field: "embeddedBrowser", the path of the object that carries the embedded browser
// (ResolveFieldReference); its first component is the browser. Main thread only.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/web/web_view.h"

namespace ZvFramework {

class BrowserHelper : public engine::Component {
 public:
  static constexpr const char* kWebViewChildName = "WebView";
  static constexpr float kTransitionSeconds = 0.4f;

  engine::Ref<engine::WebView> webView;
  engine::Ref<engine::Component> embeddedBrowser;
  engine::Ref<engine::SceneObject> browserObj;

  // Shows the web view without a fade or an edge transition over kTransitionSeconds, then loads
  // `url` as it is (not re-encoded). Logged and ignored without a web view.
  void LoadPage(const std::string& url);
  engine::WebView* GetWebView() const { return webView.Get(); }
  engine::Component* GetEmbeddedBrowser() const { return embeddedBrowser.Get(); }

  void ApplyFields(const nlohmann::json& fields) override;

 protected:
  void OnCreate() override;

 private:
  std::string m_embeddedBrowserPath;
};

}  // namespace ZvFramework
