#include "engine/web/web_view.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/platform_services.h"

namespace engine {

bool WebView::Show(bool fade, Edge edge, float duration) {
  if (m_shown) return false;
  m_shown = true;
  m_transitions.push_back({true, fade, edge, duration});
  return true;
}

bool WebView::Hide(bool fade, Edge edge, float duration) {
  if (!m_shown) return false;
  m_shown = false;
  m_transitions.push_back({false, fade, edge, duration});
  return true;
}

std::string WebView::EncodeUrl(const std::string& url) {
  // Unreserved and reserved characters of RFC 3986, and '%' so that encoded text stays as it is.
  // (curl's escaping encodes the reserved characters too, which would break the address.)
  static const char* const kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  std::string out;
  for (const char c : url) {
    if (c != '\0' && std::strchr(kAllowed, c) != nullptr) {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

void WebView::Load(const std::string& url, bool skipEncoding) {
  const std::string address = skipEncoding ? url : EncodeUrl(url);
  m_pages.push_back(address);
  const bool served = PlatformServices::Request(PlatformServices::LoadWebPage, {address});
  m_pending.push_back({address, served});
}

void WebView::OnFrame() {
  if (m_pending.empty()) return;
  // Listeners may load further pages: those report on a later frame.
  std::vector<PendingLoad> due = std::move(m_pending);
  m_pending.clear();
  for (const PendingLoad& load : due) {
    OnPageStarted.Invoke(load.url);
    if (load.served) {
      OnPageFinished.Invoke(kStatusOk, load.url);
    } else {
      OnPageErrorReceived.Invoke(kErrorCannotShow, "this player has no browser engine to show " + load.url);
    }
  }
}

}  // namespace engine
