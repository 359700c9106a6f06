#include "platform/browser_helper.h"

#include "engine/core/log.h"
#include "engine/ui/field_reader.h"

namespace ZvFramework {

void BrowserHelper::ApplyFields(const nlohmann::json& fields) {
  engine::FieldReader(fields).Read("embeddedBrowser", m_embeddedBrowserPath);
}

void BrowserHelper::OnCreate() {
  engine::SceneObject* self = sceneObject();
  if (!m_embeddedBrowserPath.empty() && !embeddedBrowser) {
    engine::SceneObject* holder = engine::ResolveFieldReference(*this, m_embeddedBrowserPath);
    const auto components =
        holder != nullptr ? holder->GetComponents<engine::Component>() : std::vector<engine::Component*>{};
    if (!components.empty()) embeddedBrowser = engine::Ref<engine::Component>(components.front());
  }
  webView = engine::Ref<engine::WebView>(self->GetComponentInChildren<engine::WebView>(true));
  if (engine::Component* browser = embeddedBrowser.Get(); browser != nullptr && browser->sceneObject() != nullptr)
    browser->sceneObject()->SetActive(false);
  if (webView) return;
  engine::Transform* child = self->transform().Find(kWebViewChildName);
  if (child == nullptr) {
    engine::Log::Error(std::string("BrowserHelper: '") + self->GetName() + "' has no web view and no child '" +
                       kWebViewChildName + "' to add one to; add either to the panel template");
    return;
  }
  browserObj = engine::Ref<engine::SceneObject>(child->sceneObject());
  webView = engine::Ref<engine::WebView>(child->sceneObject()->AddComponent<engine::WebView>());
}

void BrowserHelper::LoadPage(const std::string& url) {
  engine::WebView* view = webView.Get();
  if (view == nullptr) {
    engine::Log::Error("BrowserHelper.LoadPage: '" + GetName() + "' has no web view; " + url + " is not shown");
    return;
  }
  view->Show(false, engine::WebView::Edge::None, kTransitionSeconds);
  view->Load(url, true);
}

}  // namespace ZvFramework
