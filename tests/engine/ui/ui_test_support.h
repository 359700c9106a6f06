#pragma once
// Shared fixture of the UI tests: an 800 x 600 screen, an event system, and builders for canvases
// and rectangles placed in screen pixels; plus a component that writes every UI event it gets
// into a journal.

#include <string>
#include <vector>

#include "engine/runtime/player.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/test_support.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace uitest {

using engine::Vector2;

// A rectangle whose lower-left corner sits at `x`, `y` of its parent's lower-left corner, in
// the parent's units (screen pixels under an unscaled canvas).
inline engine::SceneObject* MakeRect(const std::string& name, engine::SceneObject* parent, float x, float y,
                                     float width, float height) {
  engine::SceneObject* object = engine::SceneObject::Create(name, parent);
  auto* rt = object->AddComponent<engine::RectTransform>();
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({0.0f, 0.0f});
  rt->SetPivot({0.0f, 0.0f});
  rt->SetSizeDelta({width, height});
  rt->SetAnchoredPosition({x, y});
  return object;
}

class UiTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(800, 600);
    engine::SceneObject* holder = engine::SceneObject::Create("EventSystem");
    m_system = holder->AddComponent<engine::EventSystem>();
  }

  engine::EventSystem& system() { return *m_system; }
  // Outlives the scene (hooks that run while the fixture tears the scene down may write to it).
  std::vector<std::string> journal;

  static engine::SceneObject* MakeCanvas(const std::string& name, int sortingOrder = 0, float scale = 1.0f) {
    engine::SceneObject* object = engine::SceneObject::Create(name);
    auto* canvas = object->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    canvas->SetScaleFactor(scale);
    return object;
  }

  static engine::SceneObject* MakeRect(const std::string& name, engine::SceneObject* parent, float x, float y,
                                       float width, float height) {
    return uitest::MakeRect(name, parent, x, y, width, height);
  }

  // The same with an Image, so pointers hit it.
  static engine::SceneObject* MakeImage(const std::string& name, engine::SceneObject* parent, float x, float y,
                                        float width, float height) {
    engine::SceneObject* object = MakeRect(name, parent, x, y, width, height);
    object->AddComponent<engine::Image>();
    return object;
  }

 private:
  engine::EventSystem* m_system = nullptr;
};

// Writes "<tag>:<event>" for each pointer, drag and selection event it receives.
class EventRecorder : public engine::Component,
                      public engine::IPointerEnterHandler,
                      public engine::IPointerExitHandler,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler,
                      public engine::IPointerClickHandler,
                      public engine::ISelectHandler,
                      public engine::IDeselectHandler {
 public:
  EventRecorder(std::vector<std::string>* journal, std::string tag) : m_journal(journal), m_tag(std::move(tag)) {}

  void OnPointerEnter(engine::PointerEventData&) override { Note("enter"); }
  void OnPointerExit(engine::PointerEventData&) override { Note("exit"); }
  void OnPointerDown(engine::PointerEventData&) override { Note("down"); }
  void OnPointerUp(engine::PointerEventData&) override { Note("up"); }
  void OnPointerClick(engine::PointerEventData& data) override {
    Note("click");
    lastClickCount = data.clickCount;
    lastPointerId = data.pointerId;
  }
  void OnSelect(engine::BaseEventData&) override { Note("select"); }
  void OnDeselect(engine::BaseEventData&) override { Note("deselect"); }

  int lastClickCount = 0;
  int lastPointerId = 0;

 private:
  void Note(const char* event) { m_journal->push_back(m_tag + ":" + event); }
  std::vector<std::string>* m_journal;
  std::string m_tag;
};

// Centre of an object's rectangle on the screen.
inline Vector2 CentreOf(engine::SceneObject* object) {
  return object->GetComponent<engine::RectTransform>()->screenRect().center();
}

}  // namespace uitest
