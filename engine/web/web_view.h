#pragma once
// WebView: an in-game view of a web page. A phone draws the page over the game; the desktop
// player cannot, so the view keeps what it was asked for (the pages to load, whether it is shown,
// each show and hide with its transition) and hands every load to PlatformServices
// ("LoadWebPage" {address}). A host that serves the operation makes the load succeed; without
// one the load fails, as it would on a device without a browser engine.
//
// Loads report as a web view does, later and in order: OnPageStarted(address), then either
// OnPageFinished(200, address) or OnPageErrorReceived(kErrorCannotShow, message). Reports go out
// from the view's per-frame hook, so a view on an inactive object reports once it is active.
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace engine {

class WebView : public Component {
 public:
  enum class Edge { None = 0, Top = 1, Left = 2, Bottom = 3, Right = 4 };
  struct Transition {
    bool show = true;  // false for a hide
    bool fade = false;
    Edge edge = Edge::None;
    float duration = 0.4f;
  };
  static constexpr int kStatusOk = 200;
  // The error code of a page this player could not show.
  static constexpr int kErrorCannotShow = -1;

  Event<const std::string&> OnPageStarted;             // address
  Event<int, const std::string&> OnPageFinished;       // status code, address
  Event<int, const std::string&> OnPageErrorReceived;  // error code, message

  // Both return false when the view already is in that state (nothing is recorded then).
  bool Show(bool fade = false, Edge edge = Edge::None, float duration = 0.4f);
  bool Hide(bool fade = false, Edge edge = Edge::None, float duration = 0.4f);
  bool shown() const { return m_shown; }
  const std::vector<Transition>& transitions() const { return m_transitions; }

  // Loads `url`; unless `skipEncoding`, characters outside the URL character set (spaces,
  // quotes, non-ASCII bytes) are percent-encoded first, as web views do.
  void Load(const std::string& url, bool skipEncoding = false);
  // The addresses asked for, in order, as they were passed on.
  const std::vector<std::string>& requestedPages() const { return m_pages; }
  // The address of the last load; empty before the first.
  std::string url() const { return m_pages.empty() ? std::string() : m_pages.back(); }
  bool isLoading() const { return !m_pending.empty(); }

  static std::string EncodeUrl(const std::string& url);

  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnFrame() override;

 private:
  struct PendingLoad {
    std::string url;
    bool served = false;
  };
  bool m_shown = false;
  std::vector<Transition> m_transitions;
  std::vector<std::string> m_pages;
  std::vector<PendingLoad> m_pending;
};

}  // namespace engine
