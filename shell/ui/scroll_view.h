#pragma once
// Virtualised lists. ScrollView shows a long grid of equal-sized items with only the visible ones
// alive: items are copies of one template, placed by index, recycled through a pool as they leave
// the view, and filled by a script callback. PageView snaps a horizontal scroll rectangle to whole
// pages; PageViewRect routes one drag to an inner or an outer scroll rectangle by its direction.

#include <functional>
#include <vector>

#include "engine/scene/component.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/vector2.h"

namespace engine {
class RectTransform;
class ScrollRect;
class SceneObject;
class Transform;
}  // namespace engine

namespace ZvFramework {

// A copy of `source` with its name, active flag, local transform, rectangle, texts and images,
// and the same for its children. Other components are not copied.
engine::SceneObject* CloneUiObject(engine::SceneObject& source, engine::SceneObject* parent);

struct ScrollViewOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

class ScrollView : public engine::Component,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
 public:
  // An item in use or in the pool: its object and the 1-based index it shows (0 for new copies).
  struct Template {
    engine::SceneObject* ts = nullptr;
    int index = 0;
  };
  class CacahePool {
   public:
    engine::SceneObject* m_goTempalte = nullptr;
    std::vector<Template> m_FreeList;
    Template Take(int index, engine::SceneObject* parent);
    void Give(Template item);
    int created = 0;  // copies made so far
  };

  std::function<void(engine::SceneObject*, int)> SetElement;
  std::function<void()> OnStartDrag;
  int Total = 0;
  engine::SceneObject* template_ = nullptr;  // "template" to the scripts
  engine::SceneObject* goContent = nullptr;
  ScrollViewOffset Offset;
  engine::Vector2 ElementSize;
  engine::Vector2 Spacing;
  int Direction = 0;
  float Smooth = 2.5f;
  float Content_x = 0.0f;

  engine::Vector2 m_ShowBound;
  int m_nColumn = 0;
  int m_nRow = 0;
  int m_ShowTotal = 0;
  engine::Vector2 m_fMin;
  engine::Vector2 m_fMax;
  engine::Vector2 m_v2EndDetal;
  bool m_bDraging = false;
  CacahePool m_Pool;
  std::vector<Template> m_UseList;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame | engine::FrameHooks::AfterFrame; }
  void OnCreate() override;
  void OnFrame() override;
  void OnAfterFrame() override;

  void Initialize();
  void UpdateRow();
  void Hide();
  void Destroy();
  void UpdateUI() {}
  // The content at `position` (its top-left corner against the view's), items placed to match.
  void MoveContentTo(const engine::Vector2& position);
  engine::Vector2 ContentPosition() const;
  int FirstShowIndex() const;
  int LastShowIndex() const { return FirstShowIndex() + m_ShowTotal + 2 * m_nColumn - 1; }
  // The centre of the item showing 1-based `index`, in the content's space.
  engine::Vector2 ItemPosition(int index) const;

  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;

 private:
  void Setup();
  void Recycle();
  engine::RectTransform* m_contentRect = nullptr;
  bool m_ready = false;
};

class PageView : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
 public:
  std::function<void(int)> OnPageChanged;
  std::function<void(bool)> IsOnDrag;
  bool isDrag = false;
  engine::ScrollRect* rect = nullptr;
  engine::RectTransform* content = nullptr;
  float startDragHorizontal = 0.0f;
  float endDragHorizontal = 0.0f;
  std::vector<float> posList;
  float targethorizontal = 0.0f;
  int curIndex = 0;
  float startTime = 0.0f;
  bool stopMove = true;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFirstActive() override;
  void OnFrame() override;
  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;
};

class PageViewRect : public engine::Component,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
 public:
  engine::ScrollRect* anotherScrollRect = nullptr;
  PageView* pageView = nullptr;
  bool thisIsUpAndDown = true;
  engine::ScrollRect* thisScrollRect = nullptr;

  void OnCreate() override;
  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;
};

}  // namespace ZvFramework
