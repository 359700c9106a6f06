#pragma once
// Small classes the scripts use by name, with the members a script author reaches for:
//
//   UIGradient        two colours blended across a graphic (top to bottom, or left to right)
//   UIProgressBar     a progress value in [0, 1] shown as an image's fill, with an optional label
//   UISkewImage       a horizontal and vertical skew of an image's corners, in degrees
//   ListViewItemData  one row of a list: its 1-based index and the script's value for it
//   ListViewItemBase  the component on a list item; holds the row it shows
//   ListViewItem      the same for ordinary rows
//   ListViewBase      a list over ScrollView (only visible rows exist); rows are filled by the
//                     script's OnItemUpdate(item, data)
//   ListView          a vertical list (one column), GridView a grid, DListView a horizontal list
//   Empty4Raycast     a ray-cast target that draws nothing (an invisible touch area)
//   ParticleScaler    keeps the particle systems below it sized with the object's world scale

#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/ui/color.h"
#include "engine/ui/graphic.h"
#include "engine/ui/vector2.h"
#include "lua/function.h"
#include "lua/value.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace ZvFramework {

class ScrollView;

class UIGradient : public engine::Component {
 public:
  engine::Color topColor{1, 1, 1, 1};
  engine::Color bottomColor{0, 0, 0, 1};
  bool horizontal = false;  // left to right (from bottomColor to topColor) instead of top to bottom
  // The colour at `t` in [0, 1] from the start edge (top, or left when horizontal); clamped.
  engine::Color ColorAt(float t) const;
  void SetColors(const engine::Color& top, const engine::Color& bottom) {
    topColor = top;
    bottomColor = bottom;
  }
};

class UIProgressBar : public engine::Component {
 public:
  engine::Image* fillImage = nullptr;  // the image whose fill shows the value; its own by default
  engine::Text* label = nullptr;       // optional; shows the value as a whole percentage ("42%")
  std::function<void(float)> onValueChanged;

  void OnCreate() override;
  float value() const { return m_value; }
  // Clamped to [0, 1]; NaN counts as 0.
  void SetValue(float value);
  // current / total, 0 for a zero or negative total.
  void SetProgress(double current, double total);

 private:
  float m_value = 0.0f;
};

class UISkewImage : public engine::Component {
 public:
  float skewX = 0.0f;  // degrees; the top edge moves right for positive values
  float skewY = 0.0f;  // degrees; the right edge moves up for positive values
  void SetSkew(float x, float y) {
    skewX = x;
    skewY = y;
  }
  // The rectangle's local corners (bottom-left, top-left, top-right, bottom-right) after the skew.
  std::vector<engine::Vector2> SkewedCorners() const;
};

class ListViewItemData {
 public:
  int index = 0;
  lua::Value data;
};

class ListViewItemBase : public engine::Component {
 public:
  int index = 0;  // the 1-based row shown, 0 while pooled
  ListViewItemData itemData;
  lua::Function onUpdate;  // optional, called with (item, data) when the row changes
  void SetData(const ListViewItemData& data);
};

class ListViewItem : public ListViewItemBase {};

class ListViewBase : public engine::Component {
 public:
  lua::Function OnItemUpdate;  // (item scene object, ListViewItemData)
  engine::SceneObject* itemTemplate = nullptr;
  engine::Vector2 itemSize{100.0f, 100.0f};
  engine::Vector2 spacing;

  // Shows `values` (a Lua array) or `count` rows without values.
  void SetData(const std::vector<lua::Value>& values);
  void SetCount(int count);
  int Count() const { return static_cast<int>(m_values.size()); }
  void Refresh();
  ScrollView* scrollView() const { return m_view; }

 protected:
  virtual int direction() const { return 1; }
  virtual bool oneLine() const { return true; }
  ScrollView* EnsureView();

 private:
  void Fill(engine::SceneObject* item, int index);
  std::vector<lua::Value> m_values;
  ScrollView* m_view = nullptr;
};

class ListView : public ListViewBase {};

class GridView : public ListViewBase {
 protected:
  bool oneLine() const override { return false; }
};

class DListView : public ListViewBase {
 protected:
  int direction() const override { return 0; }
};

class ParticleScaler : public engine::Component {
 public:
  bool scaleWithObject = true;  // follow the world scale every frame
  float baseScale = 1.0f;       // the world x scale the authored sizes are meant for

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFirstActive() override;
  void OnFrame() override;
  // Sets every start size to its authored size times `factor`.
  void ScaleBy(float factor);
  float currentFactor() const { return m_factor; }

 private:
  struct Authored {
    engine::Ref<engine::Component> system;
    float startSize;
  };
  void Collect();
  std::vector<Authored> m_authored;
  float m_factor = 1.0f;
  bool m_collected = false;
};

class Empty4Raycast : public engine::Graphic {
 public:
  Empty4Raycast() = default;
  void OnCreate() override;
};

}  // namespace ZvFramework
