// The UI toolkit as the scripts see it.

#include "ui/ui_bindings.h"

#include <optional>
#include <string>

#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "lua/class_builder.h"
#include "ui/guide_highlight_mask.h"
#include "ui/loop_list.h"
#include "ui/number_utils.h"
#include "ui/reset_scene_object.h"
#include "ui/screen_adaptation.h"
#include "ui/scroll_view.h"
#include "ui/small_components.h"
#include "ui/ui_formatted_integer.h"
#include "ui/ui_utility.h"
#include "ui/view_classes.h"

namespace ZvFramework {

using std::optional;
using std::string;

namespace {

// Binds the number formatting helpers through lambdas with spelled-out parameter lists. Amounts
// arrive as double, which holds whole numbers exactly only up to 2^53: 9007199254740993 would
// arrive as 9007199254740992. The optional text p is passed on as it came, so NumberUtils can tell
// absent text from empty text.
void BindNumberUtils(lua::Vm& vm) {
  using engine::Text;
  using Slots::UI::Tools::NumberUtils;
  // The class is given both its full dotted name and a short one. CurrentCulture has only a
  // getter; scripts change the culture through SetCulture or SetCustomCulture.
  lua::Class<NumberUtils>(vm, "Slots.UI.Tools.NumberUtils", "NumberUtils")
      .StaticMethod("GetFormattedInteger", [](double v) { return NumberUtils::GetFormattedInteger(v); })
      .StaticMethod("SetFormattedInteger", [](Text* t, double v) { NumberUtils::SetFormattedInteger(t, v); })
      .StaticMethod("GetKMBCoins",
                    [](double c, double l, optional<string> p) { return NumberUtils::GetKMBCoins(c, l, p); })
      .StaticMethod("GetMBCoins",
                    [](double c, double l, optional<string> p) { return NumberUtils::GetMBCoins(c, l, p); })
      .StaticMethod("GetKMBCoinsDecimal",
                    [](double c, double l, optional<string> p) { return NumberUtils::GetKMBCoinsDecimal(c, l, p); })
      .StaticMethod("SetKMBCoins",
                    [](Text* t, double c, double l, optional<string> p) { NumberUtils::SetKMBCoins(t, c, l, p); })
      .StaticMethod("SetMBCoins",
                    [](Text* t, double c, double l, optional<string> p) { NumberUtils::SetMBCoins(t, c, l, p); })
      .StaticMethod("SetKMBCoinsDecimal", [](Text* t, double c, double l,
                                             optional<string> p) { NumberUtils::SetKMBCoinsDecimal(t, c, l, p); })
      .StaticMethod("SetCulture", [](const string& name) { return NumberUtils::SetCulture(name); })
      .StaticMethod("SetCustomCulture", [](const string& g, const string& d) { NumberUtils::SetCustomCulture(g, d); })
      .StaticProperty("CurrentCulture", [] { return NumberUtils::CurrentCultureName(); });
}

// Binds the two label components of Slots::UI::Tools. Strings given here are what scripts look
// members up by, so renaming a C++ member needs no script change as long as its string stays.
void BindRollingLabel(lua::Vm& vm) {
  using namespace Slots::UI::Tools;
  using engine::Component;
  lua::Class<UITextShrinker>(vm, "Slots.UI.Tools.UITextShrinker", "UITextShrinker")
      .Base<Component>()
      .Field("m_DefaultWidth", &UITextShrinker::m_DefaultWidth)
      .Field("isOnlyScaleWidth", &UITextShrinker::isOnlyScaleWidth)
      .Field("isUserAutoFitter", &UITextShrinker::isUserAutoFitter)
      .Field("maxWidth", &UITextShrinker::maxWidth)
      .Method("Refresh", &UITextShrinker::Refresh);
  // SetNumber is registered three times, with one, two and three arguments, because a member
  // pointer carries no default arguments and cannot stand for several overloads. Numbers pass as
  // int64_t, so large totals do not go through a double here. Status is cast to int, so scripts
  // depend on the numeric values and renumbering them would change what scripts compare against.
  // FormatString goes through its getter and setter, so a write runs SetFormatString.
  lua::Class<UIFormattedInteger>(vm, "Slots.UI.Tools.UIFormattedInteger", "UIFormattedInteger")
      .Base<Component>()
      .Method("SetNumber", [](UIFormattedInteger& u, int64_t n) { u.SetNumber(n); })
      .Method("SetNumber", [](UIFormattedInteger& u, int64_t n, bool now) { u.SetNumber(n, now); })
      .Method("SetNumber", [](UIFormattedInteger& u, int64_t n, bool now, float d) { u.SetNumber(n, now, d); })
      .Method("SetCurrentNumber", &UIFormattedInteger::SetCurrentNumber)
      .Method("SetMaxTimeS", &UIFormattedInteger::SetMaxTimeS)
      .Method("RegisterValueCallback", &UIFormattedInteger::RegisterValueCallback)
      .Method("ClearValueCallback", &UIFormattedInteger::ClearValueCallback)
      .Method("FormatStringWithTextId", &UIFormattedInteger::FormatStringWithTextId)
      .Property("Number", &UIFormattedInteger::Number)
      .Property("CurrentNumber", &UIFormattedInteger::CurrentNumber)
      .Property("CurrentNumberTimes", &UIFormattedInteger::CurrentNumberTimes)
      .Field("m_CurrentNumberTimes", &UIFormattedInteger::m_CurrentNumberTimes)
      .Field("m_TextRefreshInterval", &UIFormattedInteger::m_TextRefreshInterval)
      .Field("scrollTextType", &UIFormattedInteger::scrollTextType)
      .Field("disableFormat", &UIFormattedInteger::disableFormat)
      .Field("forceScroll", &UIFormattedInteger::forceScroll)
      .Field("OnRollingFinishedAction", &UIFormattedInteger::OnRollingFinishedAction)
      .Property(
          "FormatString", [](UIFormattedInteger& u) { return u.FormatString(); },
          [](UIFormattedInteger& u, const string& f) { u.SetFormatString(f); })
      .Property("Status", [](UIFormattedInteger& u) { return static_cast<int>(u.Status()); })
      .Property("Text", [](UIFormattedInteger& u) { return u.Text(); });
}

// Binds the components that fit the interface to the screen. Static members describe something
// shared by the whole class, while those given with Field belong to one component, so a script
// needs an instance for the latter.
void BindAdapters(lua::Vm& vm) {
  using engine::Component;
  lua::Class<FixScreenRatio>(vm, "ZvFramework.FixScreenRatio", "FixScreenRatio")
      .Base<Component>()
      .StaticProperty("width", &FixScreenRatio::width)
      .StaticProperty("height", &FixScreenRatio::height)
      .StaticProperty("screenRate", &FixScreenRatio::screenRate)
      .StaticProperty("windowRate", &FixScreenRatio::windowRate)
      .Field("rateW", &FixScreenRatio::rateW)
      .Field("rateH", &FixScreenRatio::rateH)
      .Field("IsUpdatePerFrame", &FixScreenRatio::IsUpdatePerFrame)
      .Method("UpdateRatio", &FixScreenRatio::UpdateRatio);
  // Offers the same measurements and rates as FixScreenRatio but neither IsUpdatePerFrame nor
  // UpdateRatio, so scripts cannot ask this one for a new calculation.
  lua::Class<FixScreenRatioShare>(vm, "ZvFramework.FixScreenRatioShare", "FixScreenRatioShare")
      .Base<Component>()
      .StaticProperty("width", &FixScreenRatioShare::width)
      .StaticProperty("height", &FixScreenRatioShare::height)
      .StaticProperty("screenRate", &FixScreenRatioShare::screenRate)
      .StaticProperty("windowRate", &FixScreenRatioShare::windowRate)
      .Field("rateW", &FixScreenRatioShare::rateW)
      .Field("rateH", &FixScreenRatioShare::rateH);
  // bInit is static: there is one flag for the class, not one per object, whereas isUpdatePerFrame
  // is set on each component separately.
  lua::Class<UIStretchAdaptater>(vm, "ZvFramework.UIStretchAdaptater", "UIStretchAdaptater")
      .Base<Component>()
      .StaticProperty("bInit", &UIStretchAdaptater::bInit)
      .Field("isUpdatePerFrame", &UIStretchAdaptater::isUpdatePerFrame)
      .Method("Apply", &UIStretchAdaptater::Apply);
  lua::Class<ZvFixedSizeAdapter>(vm, "ZvFramework.ZvFixedSizeAdapter", "ZvFixedSizeAdapter")
      .Base<Component>()
      .Field("inScreen21", &ZvFixedSizeAdapter::inScreen21)
      .Field("inScreen11", &ZvFixedSizeAdapter::inScreen11)
      .Method("Adapt", &ZvFixedSizeAdapter::Adapt);
  // This class lives in Slots rather than ZvFramework, hence the qualified C++ name and the
  // different prefix of its script name.
  lua::Class<Slots::UIScaler>(vm, "Slots.UIScaler", "UIScaler")
      .Base<Component>()
      .Field("openLongScreenAdapt", &Slots::UIScaler::openLongScreenAdapt)
      .Field("longScreenAdapteX", &Slots::UIScaler::longScreenAdapteX)
      .Method("Adapt", &Slots::UIScaler::Adapt)
      .Method("GetCurrentScale", &Slots::UIScaler::GetCurrentScale);
}

// Binds the scrolling components. Callbacks and settings are plain fields, so assigning one stores
// it and runs no code of the component; a script that changes a setting must call the method that
// uses it.
void BindLists(lua::Vm& vm) {
  using engine::Component;
  using engine::SceneObject;
  // The field is called "template" for scripts but template_ in C++, where template is a reserved
  // word. ItemCount is the number of items alive in m_UseList, not Total: a list of 1000 entries
  // with 12 live copies reports 12. UpdateUI has an empty body, so calling it changes nothing. The
  // pool, the visible bounds and the drag state are not exposed.
  lua::Class<ScrollView>(vm, "ZvFramework.ScrollView", "ScrollView")
      .Base<Component>()
      .Field("SetElement", &ScrollView::SetElement)
      .Field("OnStartDrag", &ScrollView::OnStartDrag)
      .Field("Total", &ScrollView::Total)
      .Field("template", &ScrollView::template_)
      .Field("goContent", &ScrollView::goContent)
      .Field("ElementSize", &ScrollView::ElementSize)
      .Field("Spacing", &ScrollView::Spacing)
      .Field("Direction", &ScrollView::Direction)
      .Field("Smooth", &ScrollView::Smooth)
      .Field("Content_x", &ScrollView::Content_x)
      .Method("SetOffset",
              [](ScrollView& v, int l, int r, int t, int b) {
                // Fills the struct by position, so this order must match the member order in
                // ScrollViewOffset: SetOffset(10, 20, 5, 0) gives left 10, right 20, top 5, bottom
                // 0. Swapping two members there would still compile, since they are all int, and
                // would silently swap margins. The call replaces all four values at once.
                v.Offset = ScrollViewOffset{l, r, t, b};
              })
      .Method("Initialize", &ScrollView::Initialize)
      .Method("UpdateRow", &ScrollView::UpdateRow)
      .Method("Hide", &ScrollView::Hide)
      .Method("Destroy", &ScrollView::Destroy)
      .Method("UpdateUI", &ScrollView::UpdateUI)
      .Property("ItemCount", [](ScrollView& v) { return static_cast<int>(v.m_UseList.size()); });
  // curIndex is a plain field, so writing it only changes the number; it does not itself start a
  // move or call OnPageChanged. The page positions and the scroll target stay internal.
  lua::Class<PageView>(vm, "ZvFramework.PageView", "PageView")
      .Base<Component>()
      .Field("OnPageChanged", &PageView::OnPageChanged)
      .Field("IsOnDrag", &PageView::IsOnDrag)
      .Field("curIndex", &PageView::curIndex)
      .Field("rect", &PageView::rect)
      .Field("isDrag", &PageView::isDrag);
  // Lets scripts connect the inner and outer scroll rectangles and the PageView. These are raw
  // pointers, so assigning them gives the component no ownership of the objects.
  lua::Class<PageViewRect>(vm, "ZvFramework.PageViewRect", "PageViewRect")
      .Base<Component>()
      .Field("anotherScrollRect", &PageViewRect::anotherScrollRect)
      .Field("pageView", &PageViewRect::pageView)
      .Field("thisIsUpAndDown", &PageViewRect::thisIsUpAndDown)
      .Field("thisScrollRect", &PageViewRect::thisScrollRect);
  // ResetItems is registered once without an argument and once with a flag. ResetStataus, accelete
  // and changde_value are spelled as scripts must write them; changing a string here would break
  // scripts that use it, and no compiler would notice.
  lua::Class<LoopList>(vm, "ZvFramework.LoopList", "LoopList")
      .Base<Component>()
      .Method("ResetItems", [](LoopList& l) { l.ResetItems(); })
      .Method("ResetItems", [](LoopList& l, bool reset) { l.ResetItems(reset); })
      .Method("ResetStataus", &LoopList::ResetStataus)
      .Method("ResetPosition", &LoopList::ResetPosition)
      .Method("Run", &LoopList::Run)
      .Method("RunCheck", &LoopList::RunCheck)
      .Field("speed", &LoopList::speed)
      .Field("accelete", &LoopList::accelete)
      .Field("time", &LoopList::time)
      .Field("changde_value", &LoopList::changde_value)
      .Field("offsetY", &LoopList::offsetY)
      .Field("brun", &LoopList::brun);
}

// Binds the static helper classes together with the event trigger, the guide mask and the reset
// component. Where a function is passed by its address, its C++ name must have a single overload,
// because a template cannot deduce which one is meant; adding a second overload calls for lambdas
// like those of AddDrag.
void BindHelpers(lua::Vm& vm) {
  using engine::Component;
  using engine::SceneObject;
  using engine::Vector3;
  using lua::Function;
  // AddDrag takes two or three arguments and AddBeginDrag two or four; there is no three-argument
  // form of AddBeginDrag. DoMoveAnchorPos is bound as a short form with object, end point and
  // duration, and again by address with its full parameter list. In the short form the C++ side
  // supplies the remaining arguments.
  lua::Class<UIUtility>(vm, "ZvFramework.UIUtility", "UIUtility")
      .StaticMethod("AddClick", &UIUtility::AddClick)
      .StaticMethod("AddChildClick", &UIUtility::AddChildClick)
      .StaticMethod("AddClickEvent", &UIUtility::AddClickEvent)
      .StaticMethod("AddChildClickEvent", &UIUtility::AddChildClickEvent)
      .StaticMethod("AddInputChangeEvent", &UIUtility::AddInputChangeEvent)
      .StaticMethod("AddChildInputChangeEvent", &UIUtility::AddChildInputChangeEvent)
      .StaticMethod("AddSliderEvent", &UIUtility::AddSliderEvent)
      .StaticMethod("AddScrollValueChange", &UIUtility::AddScrollValueChange)
      .StaticMethod("AddToggleEvent", &UIUtility::AddToggleEvent)
      .StaticMethod("AddInputValueChange", &UIUtility::AddInputValueChange)
      .StaticMethod("RemoveClick", &UIUtility::RemoveClick)
      .StaticMethod("SetTransformOffset", &UIUtility::SetTransformOffset)
      .StaticMethod("SetTransformRelativeOffset", &UIUtility::SetTransformRelativeOffset)
      .StaticMethod("SetTransformRelativeLocalOffset", &UIUtility::SetTransformRelativeLocalOffset)
      .StaticMethod("SetLocalPositionOffset", &UIUtility::SetLocalPositionOffset)
      .StaticMethod("SetLocalPositionX", &UIUtility::SetLocalPositionX)
      .StaticMethod("SetLocalPositionY", &UIUtility::SetLocalPositionY)
      .StaticMethod("SetLocalPositionZ", &UIUtility::SetLocalPositionZ)
      .StaticMethod("SetMovementType", &UIUtility::SetMovementType)
      .StaticMethod("GetOrAddComponent", &UIUtility::GetOrAddComponent)
      .StaticMethod("FindText", &UIUtility::FindText)
      .StaticMethod("FindImage", &UIUtility::FindImage)
      .StaticMethod("FindButton", &UIUtility::FindButton)
      .StaticMethod("FindInput", &UIUtility::FindInput)
      .StaticMethod("FindSceneObject", &UIUtility::FindSceneObject)
      .StaticMethod("AddDrag", [](SceneObject* go, const Function& f) { UIUtility::AddDrag(go, f); })
      .StaticMethod("AddDrag",
                    [](SceneObject* go, const Function& f, const string& canvas) { UIUtility::AddDrag(go, f, canvas); })
      .StaticMethod("AddBeginDrag", [](SceneObject* go, const Function& f) { UIUtility::AddBeginDrag(go, f); })
      .StaticMethod("AddBeginDrag", [](SceneObject* go, const Function& f, bool flag,
                                       engine::ScrollRect* scroll) { UIUtility::AddBeginDrag(go, f, flag, scroll); })
      .StaticMethod("AddEndDrag", &UIUtility::AddEndDrag)
      .StaticMethod("AddDrop", &UIUtility::AddDrop)
      .StaticMethod("DoMoveAnchorPos",
                    [](SceneObject* r, const Vector3& end, float d) { return UIUtility::DoMoveAnchorPos(r, end, d); })
      .StaticMethod("DoMoveAnchorPos", &UIUtility::DoMoveAnchorPos)
      .StaticMethod("ScaleParticles", &UIUtility::ScaleParticles)
      .StaticMethod("ScaleParticlesWithSize", &UIUtility::ScaleParticlesWithSize);
  lua::Class<UIEvent>(vm, "ZvFramework.UIEvent", "UIEvent")
      .StaticMethod("AddToggleValueChange", &UIEvent::AddToggleValueChange)
      .StaticMethod("AddSliderOnValueChange", &UIEvent::AddSliderOnValueChange)
      .StaticMethod("AddInputFieldOnValueChange", &UIEvent::AddInputFieldOnValueChange)
      .StaticMethod("SetVerticalLayoutGroupSpacing", &UIEvent::SetVerticalLayoutGroupSpacing)
      .StaticMethod("SetHorizontalLayoutGroupSpacing", &UIEvent::SetHorizontalLayoutGroupSpacing)
      .StaticMethod("SetScrollRectVerticalNormalizedPosition", &UIEvent::SetScrollRectVerticalNormalizedPosition)
      .StaticMethod("SetScrollRectHorizontalNormalizedPosition", &UIEvent::SetScrollRectHorizontalNormalizedPosition);
  using Slots::UI::Tools::UIEventTrigger;
  // Unlike the static helpers around it, this is a component with instance methods, so scripts
  // call them on a particular trigger and the listeners are managed per object.
  lua::Class<UIEventTrigger>(vm, "Slots.UI.Tools.UIEventTrigger", "UIEventTrigger")
      .Base<Component>()
      .Method("AddListener", &UIEventTrigger::AddListener)
      .Method("RemoveListener", &UIEventTrigger::RemoveListener)
      .Method("RemoveListenersByType", &UIEventTrigger::RemoveListenersByType)
      .Method("ClearAllListeners", &UIEventTrigger::ClearAllListeners);
  using Slots::Common::Utility::NexoExtension;
  using N = NexoExtension;
  // Each line pairs a script name with a function address. The compiler checks that the address
  // exists but not that the string matches it, so a copied line with only one half edited would
  // compile and bind the wrong function. Take care with the X, Y and Z variants, which differ by a
  // single letter.
  lua::Class<NexoExtension>(vm, "Slots.Common.Utility.NexoExtension", "NexoExtension")
      .StaticMethod("SetActive", &N::SetActive)
      .StaticMethod("SetLocalPositionX", &N::SetLocalPositionX)
      .StaticMethod("SetLocalPositionY", &N::SetLocalPositionY)
      .StaticMethod("SetLocalPositionZ", &N::SetLocalPositionZ)
      .StaticMethod("GetLocalPositionX", &N::GetLocalPositionX)
      .StaticMethod("GetLocalPositionY", &N::GetLocalPositionY)
      .StaticMethod("GetLocalPositionZ", &N::GetLocalPositionZ)
      .StaticMethod("AddLocalPositionX", &N::AddLocalPositionX)
      .StaticMethod("AddLocalPositionY", &N::AddLocalPositionY)
      .StaticMethod("AddLocalPositionZ", &N::AddLocalPositionZ)
      .StaticMethod("SetLocalPosition", &N::SetLocalPosition)
      .StaticMethod("SetLocalPositionXY", &N::SetLocalPositionXY)
      .StaticMethod("GetPosition", &N::GetPosition)
      .StaticMethod("GetPositionX", &N::GetPositionX)
      .StaticMethod("GetPositionY", &N::GetPositionY)
      .StaticMethod("GetPositionZ", &N::GetPositionZ)
      .StaticMethod("SetPosition", &N::SetPosition)
      .StaticMethod("SetPositionX", &N::SetPositionX)
      .StaticMethod("SetPositionY", &N::SetPositionY)
      .StaticMethod("SetPositionZ", &N::SetPositionZ)
      .StaticMethod("SetAnchoredPositionX", &N::SetAnchoredPositionX)
      .StaticMethod("SetAnchoredPositionY", &N::SetAnchoredPositionY)
      .StaticMethod("GetAnchoredPositionX", &N::GetAnchoredPositionX)
      .StaticMethod("GetAnchoredPositionY", &N::GetAnchoredPositionY)
      .StaticMethod("AddAnchoredPositionX", &N::AddAnchoredPositionX)
      .StaticMethod("AddAnchoredPositionY", &N::AddAnchoredPositionY)
      .StaticMethod("SetAnchoredPosition", &N::SetAnchoredPosition)
      .StaticMethod("SetAnchorsMinX", &N::SetAnchorsMinX)
      .StaticMethod("SetAnchorsMinY", &N::SetAnchorsMinY)
      .StaticMethod("GetAnchorsMinX", &N::GetAnchorsMinX)
      .StaticMethod("GetAnchorsMinY", &N::GetAnchorsMinY)
      .StaticMethod("SetAnchorsMaxX", &N::SetAnchorsMaxX)
      .StaticMethod("SetAnchorsMaxY", &N::SetAnchorsMaxY)
      .StaticMethod("GetAnchorsMaxX", &N::GetAnchorsMaxX)
      .StaticMethod("GetAnchorsMaxY", &N::GetAnchorsMaxY)
      .StaticMethod("SetAnchors", &N::SetAnchors)
      .StaticMethod("SetPivotX", &N::SetPivotX)
      .StaticMethod("SetPivotY", &N::SetPivotY)
      .StaticMethod("GetPivotX", &N::GetPivotX)
      .StaticMethod("GetPivotY", &N::GetPivotY)
      .StaticMethod("SetPivot", &N::SetPivot)
      .StaticMethod("SetLocalEulerRotationX", &N::SetLocalEulerRotationX)
      .StaticMethod("SetLocalEulerRotationY", &N::SetLocalEulerRotationY)
      .StaticMethod("SetLocalEulerRotationZ", &N::SetLocalEulerRotationZ)
      .StaticMethod("GetLocalEulerRotationX", &N::GetLocalEulerRotationX)
      .StaticMethod("GetLocalEulerRotationY", &N::GetLocalEulerRotationY)
      .StaticMethod("GetLocalEulerRotationZ", &N::GetLocalEulerRotationZ)
      .StaticMethod("SetLeft", &N::SetLeft)
      .StaticMethod("SetRight", &N::SetRight)
      .StaticMethod("SetTop", &N::SetTop)
      .StaticMethod("SetBottom", &N::SetBottom)
      .StaticMethod("SetAlpha", &N::SetAlpha)
      .StaticMethod("GetChildSafe", &N::GetChildSafe)
      .StaticMethod("SetParent", &N::SetParent)
      .StaticMethod("SetNumber", &N::SetNumber)
      .StaticMethod("DOPunchPositionX", &N::DOPunchPositionX)
      .StaticMethod("DOPunchPositionY", &N::DOPunchPositionY)
      .StaticMethod("DOPunchScaleXY", &N::DOPunchScaleXY)
      .StaticMethod("DOLocalScaleXY", &N::DOLocalScaleXY)
      .StaticMethod("DOSizeDeltaX", &N::DOSizeDeltaX)
      .StaticMethod("DOSizeDeltaY", &N::DOSizeDeltaY)
      .StaticMethod("DOSizeDeltaSplit", &N::DOSizeDeltaSplit)
      .StaticMethod("DOTextAlpha", &N::DOTextAlpha)
      .StaticMethod("DOFade", &N::DOFade)
      .StaticMethod("ToGrey", &N::ToGrey)
      .StaticMethod("ToColor", &N::ToColor);
  // The lambda fixes Execute at five arguments, with the two centres before the size. speed and
  // isSquare can be written, while current, curWidth and curHeight are given only getters that
  // return the present value, so scripts can follow the animation without assigning to it.
  lua::Class<GuideHighlightMask>(vm, "ZvFramework.GuideHighlightMask", "GuideHighlightMask")
      .Base<Component>()
      .Method("Execute",
              [](GuideHighlightMask& m, engine::Image* target, engine::Canvas* canvas, const engine::Vector2& centre,
                 const engine::Vector2& centre2, float size) { m.Execute(target, canvas, centre, centre2, size); })
      .Method("SquareExecute", &GuideHighlightMask::SquareExecute)
      .Field("speed", &GuideHighlightMask::speed)
      .Field("isSquare", &GuideHighlightMask::isSquare)
      .Property("current", [](GuideHighlightMask& m) { return m.current; })
      .Property("curWidth", [](GuideHighlightMask& m) { return m.curWidth; })
      .Property("curHeight", [](GuideHighlightMask& m) { return m.curHeight; });
  lua::Class<Slots::ResetSceneObject>(vm, "Slots.ResetSceneObject", "ResetSceneObject")
      .Base<Component>()
      .Method("Reset", &Slots::ResetSceneObject::Reset)
      .Method("Record", &Slots::ResetSceneObject::Record);
}

// Binds the components of small_components.h. Members used only inside a component, such as the
// press start time or the stored template paths, are left out, so scripts cannot disturb them.
void BindSmallComponents(lua::Vm& vm) {
  using engine::Component;
  // onPressUp is called with the held time in seconds, onPressDown with nothing. Scripts can poll
  // IsPointerDown instead of setting callbacks; it returns the same flag as pointDown.
  lua::Class<ButtonPointDown>(vm, "ZvFramework.ButtonPointDown", "ButtonPointDown")
      .Base<Component>()
      .Field("onPressDown", &ButtonPointDown::onPressDown)
      .Field("onPressUp", &ButtonPointDown::onPressUp)
      .Field("pointDown", &ButtonPointDown::pointDown)
      .Method("IsPointerDown", &ButtonPointDown::IsPointerDown);
  // controlSlider is null until the component is first active, because OnFirstActive looks the
  // slider up and overwrites whatever was assigned before. The callbacks take no arguments, so a
  // script reads the value from the slider itself.
  lua::Class<onSlider>(vm, "ZvFramework.onSlider", "onSlider")
      .Base<Component>()
      .Field("controlSlider", &onSlider::controlSlider)
      .Field("onSliderDown", &onSlider::onSliderDown)
      .Field("onSliderUp", &onSlider::onSliderUp);
  // Get returns the listener of an object, adding one if needed. The three Notify methods are not
  // bound: scripts can listen for animation and canvas notifications but cannot send them through
  // this class.
  lua::Class<NexoEventListener>(vm, "ZvFramework.NexoEventListener", "NexoEventListener")
      .Base<Component>()
      .StaticMethod("Get", &NexoEventListener::Get)
      .Field("onAwake", &NexoEventListener::onAwake)
      .Field("onStart", &NexoEventListener::onStart)
      .Field("onUpdate", &NexoEventListener::onUpdate)
      .Field("onEnable", &NexoEventListener::onEnable)
      .Field("onDestroy", &NexoEventListener::onDestroy)
      .Field("onRectTransformDimensionsChange", &NexoEventListener::onRectTransformDimensionsChange)
      .Field("onBeforeTransformParentChanged", &NexoEventListener::onBeforeTransformParentChanged)
      .Field("onTransformParentChanged", &NexoEventListener::onTransformParentChanged)
      .Field("onDidApplyAnimationProperties", &NexoEventListener::onDidApplyAnimationProperties)
      .Field("onCanvasGroupChanged", &NexoEventListener::onCanvasGroupChanged)
      .Field("onCanvasHierarchyChanged", &NexoEventListener::onCanvasHierarchyChanged);
  // Ins is read through a getter on each access, so scripts see null before the first holder is
  // active and again after it is destroyed. The size is measured once, when the component is first
  // active; a later resize does not update these fields.
  lua::Class<GetCanvasSize>(vm, "ZvFramework.GetCanvasSize", "GetCanvasSize")
      .Base<Component>()
      .StaticProperty("Ins", [] { return GetCanvasSize::Ins; })
      .Field("canvasSizeX", &GetCanvasSize::canvasSizeX)
      .Field("canvasSizeY", &GetCanvasSize::canvasSizeY);
  // switchOrientation has an empty body: scripts may call it, and the orientation stays as it is.
  lua::Class<GameViewUtils>(vm, "ZvFramework.GameViewUtils", "GameViewUtils")
      .StaticMethod("switchOrientation", &GameViewUtils::switchOrientation);
  // LodLevel is read only in OnCreate, so a script must set it before the effects are created;
  // those that already exist keep their state. The lists are also used only there, so editing one
  // later does not switch objects on or off.
  lua::Class<EffectLod>(vm, "ZvFramework.EffectLod", "EffectLod")
      .Base<Component>()
      .StaticProperty("LodLevel", &EffectLod::LodLevel)
      .Field("highList", &EffectLod::highList)
      .Field("middleList", &EffectLod::middleList)
      .Field("highShowList", &EffectLod::highShowList)
      .Field("middleShowList", &EffectLod::middleShowList);
  // GroupCount is 1 for a new component, since Effect starts with one slot that has no array.
  // ShowEffect switches on the objects it is given without hiding others; UpdateEffect hides the
  // groups first.
  lua::Class<EffectShowOrHide>(vm, "ZvFramework.EffectShowOrHide", "EffectShowOrHide")
      .Base<Component>()
      .Method("HideAllEffect", &EffectShowOrHide::HideAllEffect)
      .Method("ShowEffect", &EffectShowOrHide::ShowEffect)
      .Method("UpdateEffect", &EffectShowOrHide::UpdateEffect)
      .Method("SetGroup",
              [](EffectShowOrHide& e, int num, const std::vector<engine::SceneObject*>& objects) {
                // Group numbers start at 1, as in UpdateEffect; zero and negative numbers are
                // ignored, which also keeps num - 1 from becoming a negative index.
                if (num < 1) return;
                // Grows the list when needed and never shrinks it. New slots in between have no
                // array and are skipped: with one group present, SetGroup(3, objects) makes the
                // count 3 and leaves slot 2 without an array.
                if (static_cast<int>(e.Effect.size()) < num) e.Effect.resize(num);
                // Replaces the whole group and does not touch active flags, so objects of the old
                // group that were showing stay on and are no longer reached by HideAllEffect.
                e.Effect[num - 1] = objects;
              })
      .Property("GroupCount", [](EffectShowOrHide& e) { return static_cast<int>(e.Effect.size()); });
  // Both values are static, so the switch applies to each DebugTools component. The rate is
  // refreshed by a running component about once a second; until the first measurement GetFps
  // returns 0.
  lua::Class<DebugTools>(vm, "ZvFramework.DebugTools", "DebugTools")
      .Base<Component>()
      .StaticProperty("m_fps", &DebugTools::m_fps)
      .StaticProperty("isShowTools", &DebugTools::isShowTools)
      .StaticMethod("GetFps", &DebugTools::GetFps);
}

// Binds the view classes. ListViewItemBase and ListViewBase come before the classes that name them
// in Base, and that order should be kept when adding another derived view.
void BindViewClasses(lua::Vm& vm) {
  using engine::Component;
  lua::Class<UIGradient>(vm, "ZvFramework.UIGradient", "UIGradient")
      .Base<Component>()
      .Field("topColor", &UIGradient::topColor)
      .Field("bottomColor", &UIGradient::bottomColor)
      .Field("horizontal", &UIGradient::horizontal)
      .Method("SetColors", &UIGradient::SetColors)
      .Method("ColorAt", &UIGradient::ColorAt);
  // value is a property whose setter is SetValue, so writing bar.value and calling the method run
  // the same code. fillImage and label are plain fields, and assigning them does not redraw
  // anything by itself.
  lua::Class<UIProgressBar>(vm, "ZvFramework.UIProgressBar", "UIProgressBar")
      .Base<Component>()
      .Property("value", &UIProgressBar::value, &UIProgressBar::SetValue)
      .Field("fillImage", &UIProgressBar::fillImage)
      .Field("label", &UIProgressBar::label)
      .Field("onValueChanged", &UIProgressBar::onValueChanged)
      .Method("SetValue", &UIProgressBar::SetValue)
      .Method("SetProgress", &UIProgressBar::SetProgress);
  lua::Class<UISkewImage>(vm, "ZvFramework.UISkewImage", "UISkewImage")
      .Base<Component>()
      .Field("skewX", &UISkewImage::skewX)
      .Field("skewY", &UISkewImage::skewY)
      .Method("SetSkew", &UISkewImage::SetSkew)
      .Method("SkewedCorners", &UISkewImage::SkewedCorners);
  // The only class bound here with a constructor, so scripts can create these records themselves.
  // It names no Component base: it is plain data, not something attached to a scene object.
  lua::Class<ListViewItemData>(vm, "ZvFramework.ListViewItemData", "ListViewItemData")
      .Constructor<>()
      .Field("index", &ListViewItemData::index)
      .Field("data", &ListViewItemData::data);
  lua::Class<ListViewItemBase>(vm, "ZvFramework.ListViewItemBase", "ListViewItemBase")
      .Base<Component>()
      .Field("index", &ListViewItemBase::index)
      .Field("itemData", &ListViewItemBase::itemData)
      .Field("onUpdate", &ListViewItemBase::onUpdate);
  // Adds no members of its own; scripts see what ListViewItemBase offers, under a separate type
  // name.
  lua::Class<ListViewItem>(vm, "ZvFramework.ListViewItem", "ListViewItem").Base<ListViewItemBase>();
  // Count has only a getter, and changing the number of entries goes through SetCount or SetData.
  // The ScrollView property likewise has only a getter, so scripts can reach the scroll view but
  // not swap it for another.
  lua::Class<ListViewBase>(vm, "ZvFramework.ListViewBase", "ListViewBase")
      .Base<Component>()
      .Field("OnItemUpdate", &ListViewBase::OnItemUpdate)
      .Field("itemTemplate", &ListViewBase::itemTemplate)
      .Field("itemSize", &ListViewBase::itemSize)
      .Field("spacing", &ListViewBase::spacing)
      .Method("SetData", &ListViewBase::SetData)
      .Method("SetCount", &ListViewBase::SetCount)
      .Method("Refresh", &ListViewBase::Refresh)
      .Property("Count", &ListViewBase::Count)
      .Property("ScrollView", &ListViewBase::scrollView);
  // ListView, GridView and DListView offer scripts the same members, inherited from ListViewBase;
  // only their C++ behaviour can differ.
  lua::Class<ListView>(vm, "ZvFramework.ListView", "ListView").Base<ListViewBase>();
  lua::Class<GridView>(vm, "ZvFramework.GridView", "GridView").Base<ListViewBase>();
  lua::Class<DListView>(vm, "ZvFramework.DListView", "DListView").Base<ListViewBase>();
  // Exposes nothing beyond Component, so scripts can name the type and use what the base offers.
  lua::Class<Empty4Raycast>(vm, "ZvFramework.Empty4Raycast", "Empty4Raycast").Base<Component>();
  // currentFactor has only a getter, while baseScale and scaleWithObject can be assigned. ScaleBy
  // is the one method offered for changing the scale.
  lua::Class<ParticleScaler>(vm, "ZvFramework.ParticleScaler", "ParticleScaler")
      .Base<Component>()
      .Field("scaleWithObject", &ParticleScaler::scaleWithObject)
      .Field("baseScale", &ParticleScaler::baseScale)
      .Method("ScaleBy", &ParticleScaler::ScaleBy)
      .Property("currentFactor", &ParticleScaler::currentFactor);
  // Use EnableGray and DisableGray to change the look at once. Writing isGray only stores the
  // flag; on an enabled component the material follows when the component is next disabled and
  // enabled. Init and Clear are not exposed, since they manage the shared spare materials.
  lua::Class<Gray>(vm, "ZvFramework.Gray", "Gray")
      .Base<Component>()
      .Field("isGray", &Gray::isGray)
      .Method("EnableGray", &Gray::EnableGray)
      .Method("DisableGray", &Gray::DisableGray);
  // Writing IsJump affects the next release or idle state, while SetIsJump also plays the matching
  // idle state immediately. Click receives the scene object of the button.
  lua::Class<ButtonAnimation>(vm, "ZvFramework.ButtonAnimation", "ButtonAnimation")
      .Base<Component>()
      .Field("Click", &ButtonAnimation::Click)
      .Field("IsJump", &ButtonAnimation::IsJump)
      .Method("SetIsJump", &ButtonAnimation::SetIsJump);
}

// Registers T under `name` unless the name is taken, so repeated calls do no harm. The check looks
// at the name alone: if another type already holds it, that type stays and T is not registered.
template <class T>
void RegisterComponent(const char* name) {
  auto& registry = engine::ComponentRegistry::Instance();
  if (!registry.Has(name)) registry.Register<T>(name);
}

}  // namespace

// Makes the components known to the engine's registry under the same short names that their script
// classes use, without a namespace. It takes no Lua state, so it is separate from
// BindUiToolkitClasses, which has to run for each state. A new component needs an entry in both
// places if it is to be created by name and used from scripts. ListViewBase has no entry here, so
// only its derived views can be created by name through these registrations.
void RegisterUiToolkitComponents() {
  using namespace Slots::UI::Tools;
  RegisterComponent<UIFormattedInteger>("UIFormattedInteger");
  RegisterComponent<UITextShrinker>("UITextShrinker");
  RegisterComponent<FixScreenRatio>("FixScreenRatio");
  RegisterComponent<FixScreenRatioShare>("FixScreenRatioShare");
  RegisterComponent<UIStretchAdaptater>("UIStretchAdaptater");
  RegisterComponent<ZvFixedSizeAdapter>("ZvFixedSizeAdapter");
  RegisterComponent<Slots::UIScaler>("UIScaler");
  RegisterComponent<ScrollView>("ScrollView");
  RegisterComponent<PageView>("PageView");
  RegisterComponent<PageViewRect>("PageViewRect");
  RegisterComponent<LoopList>("LoopList");
  RegisterComponent<Slots::UI::Tools::UIEventTrigger>("UIEventTrigger");
  RegisterComponent<GuideHighlightMask>("GuideHighlightMask");
  RegisterComponent<Slots::ResetSceneObject>("ResetSceneObject");
  RegisterComponent<ButtonPointDown>("ButtonPointDown");
  RegisterComponent<onSlider>("onSlider");
  RegisterComponent<NexoEventListener>("NexoEventListener");
  RegisterComponent<GetCanvasSize>("GetCanvasSize");
  RegisterComponent<EffectLod>("EffectLod");
  RegisterComponent<EffectShowOrHide>("EffectShowOrHide");
  RegisterComponent<DebugTools>("DebugTools");
  RegisterComponent<UIGradient>("UIGradient");
  RegisterComponent<UIProgressBar>("UIProgressBar");
  RegisterComponent<UISkewImage>("UISkewImage");
  RegisterComponent<ListViewItemBase>("ListViewItemBase");
  RegisterComponent<ListViewItem>("ListViewItem");
  RegisterComponent<ListView>("ListView");
  RegisterComponent<GridView>("GridView");
  RegisterComponent<DListView>("DListView");
  RegisterComponent<Empty4Raycast>("Empty4Raycast");
  RegisterComponent<ParticleScaler>("ParticleScaler");
  RegisterComponent<Gray>("Gray");
  RegisterComponent<ButtonAnimation>("ButtonAnimation");
  // Not covered by the name check above: the hooks are installed on each call of this function.
  GuideHighlightMask::InstallUtilHooks();
}

// Binds the whole toolkit into one Lua state by running the groups in turn. BindLists comes before
// BindViewClasses, so ScrollView is already bound when ListViewBase exposes a property that
// returns one.
void BindUiToolkitClasses(lua::Vm& vm) {
  BindNumberUtils(vm);
  BindRollingLabel(vm);
  BindAdapters(vm);
  BindLists(vm);
  BindHelpers(vm);
  BindSmallComponents(vm);
  BindViewClasses(vm);
}

}  // namespace ZvFramework
