// The engine's UI layout classes as the scripts see them: rectangles, canvases and their scaling,
// images, layout groups, masks, the screen and its safe area. Vectors, colours and graphics come
// from engine_render_bindings.cpp.

#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "lua/class_builder.h"
#include "luahost/luahost_bindings.h"

namespace ZvFramework {

namespace {

// Everything on Screen is static, so scripts use the class table and never hold a Screen object.
// Width and height have getters only; SetResolution is the way to ask for another size.
void BindValues(lua::Vm& vm) {
  using namespace engine;
  lua::Class<Screen>(vm, "Engine.Screen", "Screen")
      .StaticProperty("width", [] { return Screen::width(); })
      .StaticProperty("height", [] { return Screen::height(); })
      .StaticMethod("SetResolution", [](int w, int h) { Screen::SetResolution(w, h); })
      .StaticMethod("GetSafeArea",
                    [] {
                      // The rectangle is read once into a local, so all four numbers belong to the
                      // same safe area.
                      const ScreenRect r = Screen::safeArea();
                      // The rectangle crosses as plain numbers, so ScreenRect itself needs no
                      // binding. The order x, y, width, height is the one SetSafeArea takes its
                      // arguments in; scripts read the list by position, so both must change
                      // together.
                      return std::vector<float>{r.x, r.y, r.width, r.height};
                    })
      .StaticMethod("SetSafeArea", [](float x, float y, float w, float h) {
        Screen::SetSafeArea(ScreenRect{x, y, w, h});
      });
}

// Each chain registers one class, and Base names the class whose bound members it shares.
// LayoutGroup is registered before the three groups that name it as their base. Enums cross as
// integers and are cast back as they stand, so a script has to pass a number the enum defines.
void BindLayout(lua::Vm& vm) {
  using namespace engine;
  // Width and height have no setter: each read takes them from the current rect(). A script
  // changes the size through sizeDelta, the offsets or SetSizeWithCurrentAnchors.
  lua::Class<RectTransform>(vm, "Engine.UI.RectTransform", "RectTransform")
      .Base<Component>()
      .StaticMethod("Ensure", [](SceneObject* o) { return RectTransform::Ensure(o); })
      .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
      .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
      .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
      .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
      .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
      .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
      .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
      .Property("width", [](RectTransform& r) { return r.rect().width; })
      .Property("height", [](RectTransform& r) { return r.rect().height; })
      .Method("SetSizeWithCurrentAnchors",
              [](RectTransform& r, int axis, float size) {
                // Axis 0 means horizontal and every other number means vertical, so 1 and 2 both
                // set the height.
                r.SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                            size);
              })
      .Method("GetWorldCorners", [](RectTransform& r) {
        // The corners stay in a named local because begin() and end() below must come from one and
        // the same container.
        const auto corners = r.GetWorldCorners();
        // The script gets a copy of the corners, so moving the rectangle afterwards does not
        // change a list it already holds. The elements are Vector3, which needs its own binding to
        // be usable in Lua.
        return std::vector<Vector3>(corners.begin(), corners.end());
      });
  // The size is read-only here. The match mode goes through lambdas because the enum has to become
  // an int on the way out and an enum value again on the way in.
  lua::Class<Canvas>(vm, "Engine.UI.Canvas", "Canvas")
      .Base<Component>()
      .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
      .Property("referenceResolution", &Canvas::referenceResolution, &Canvas::SetReferenceResolution)
      .Property("matchWidthOrHeight", &Canvas::matchWidthOrHeight, &Canvas::SetMatchWidthOrHeight)
      .Property(
          "screenMatchMode", [](Canvas& c) { return static_cast<int>(c.screenMatchMode()); },
          [](Canvas& c, int mode) { c.SetScreenMatchMode(static_cast<Canvas::ScreenMatchMode>(mode)); })
      .Property("sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder)
      .Property("overrideSorting", &Canvas::overrideSorting, &Canvas::SetOverrideSorting)
      .Property("sortingLayerName", &Canvas::sortingLayerName,
                [](Canvas& c, const std::string& n) { c.SetSortingLayerName(n); })
      .Property("sortingLayerID", &Canvas::sortingLayerID, &Canvas::SetSortingLayerID)
      .Property("size", &Canvas::size);
  lua::Class<CanvasGroup>(vm, "Engine.UI.CanvasGroup", "CanvasGroup")
      .Base<Component>()
      .Property("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha);
  // Image names Graphic as its base, so what is bound for Graphic is not repeated here. The sprite
  // name can be read but not assigned.
  lua::Class<Image>(vm, "Engine.UI.Image", "Image")
      .Base<Graphic>()
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Property("grey", &Image::grey, &Image::SetGrey)
      .Property(
          "raycastTarget", [](Image& i) { return i.raycastTarget(); },
          [](Image& i, bool on) { i.SetRaycastTarget(on); })
      .Property("spriteName", &Image::spriteName);
  // Adds to the text class the engine binder made.
  lua::Class<Text>(vm, "Engine.UI.Text", "Text")
      .Property(
          "color", [](Text& t) { return t.color(); }, [](Text& t, const Color& c) { t.SetColor(c); })
      .Property(
          "raycastTarget", [](Text& t) { return t.raycastTarget(); }, [](Text& t, bool on) { t.SetRaycastTarget(on); })
      .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
      .Property("preferredWidth", &Text::preferredWidth)
      .Property("preferredHeight", &Text::preferredHeight);
  lua::Class<Mask>(vm, "Engine.UI.Mask", "Mask")
      .Base<Component>()
      .Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic);
  // The base of the three concrete groups below. It binds no spacing, which is why each of them
  // binds its own.
  lua::Class<LayoutGroup>(vm, "Engine.UI.LayoutGroup", "LayoutGroup")
      .Base<Component>()
      .Method("SetPadding",
              [](LayoutGroup& g, int l, int r, int t, int b) {
                // The arguments run left, right, top, bottom: SetPadding(10, 20, 5, 0) stores 10
                // left, 20 right, 5 top and 0 bottom. All four are replaced at once, and this
                // function does not call Rebuild itself.
                g.padding = RectOffset{l, r, t, b};
              })
      .Method("Rebuild", &LayoutGroup::Rebuild);
  // Field binds the data member directly, unlike Property with a setter, so assigning spacing from
  // a script runs no code of the group.
  lua::Class<HorizontalLayoutGroup>(vm, "Engine.UI.HorizontalLayoutGroup", "HorizontalLayoutGroup")
      .Base<LayoutGroup>()
      .Field("spacing", &HorizontalLayoutGroup::spacing);
  lua::Class<VerticalLayoutGroup>(vm, "Engine.UI.VerticalLayoutGroup", "VerticalLayoutGroup")
      .Base<LayoutGroup>()
      .Field("spacing", &VerticalLayoutGroup::spacing);
  lua::Class<GridLayoutGroup>(vm, "Engine.UI.GridLayoutGroup", "GridLayoutGroup")
      .Base<LayoutGroup>()
      .Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("constraintCount", &GridLayoutGroup::constraintCount);
  // Both fit modes are public members, read and written as integers without a setter; SetLayout is
  // bound as a separate call.
  lua::Class<ContentSizeFitter>(vm, "Engine.UI.ContentSizeFitter", "ContentSizeFitter")
      .Base<Component>()
      .Property(
          "horizontalFit", [](ContentSizeFitter& f) { return static_cast<int>(f.horizontalFit); },
          [](ContentSizeFitter& f, int m) { f.horizontalFit = static_cast<ContentSizeFitter::FitMode>(m); })
      .Property(
          "verticalFit", [](ContentSizeFitter& f) { return static_cast<int>(f.verticalFit); },
          [](ContentSizeFitter& f, int m) { f.verticalFit = static_cast<ContentSizeFitter::FitMode>(m); })
      .Method("SetLayout", &ContentSizeFitter::SetLayout);
}

}  // namespace

// The only function here visible to other files. It has to run after the engine binder has made
// the Text class, since BindLayout merely adds members to that one and names no base for it.
void BindEngineUiClasses(lua::Vm& vm) {
  BindValues(vm);
  BindLayout(vm);
}

}  // namespace ZvFramework
