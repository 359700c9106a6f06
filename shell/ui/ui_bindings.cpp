// The UI toolkit as the scripts see it.

#include "ui/ui_bindings.h"

#include <optional>
#include <string>

#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "lua/class_builder.h"
#include "ui/loop_list.h"
#include "ui/number_utils.h"
#include "ui/screen_adaptation.h"
#include "ui/scroll_view.h"
#include "ui/ui_formatted_integer.h"

namespace ZvFramework {

using std::optional;
using std::string;

namespace {

void BindNumberUtils(lua::Vm& vm) {
  using engine::Text;
  using Slots::UI::Tools::NumberUtils;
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

void BindAdapters(lua::Vm& vm) {
  using engine::Component;
  lua::Class<CameraViewport>(vm, "ZvFramework.CameraViewport", "CameraViewport")
      .Base<Component>()
      .Field("x", &CameraViewport::x)
      .Field("y", &CameraViewport::y)
      .Field("width", &CameraViewport::width)
      .Field("height", &CameraViewport::height);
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
  lua::Class<FixScreenRatioShare>(vm, "ZvFramework.FixScreenRatioShare", "FixScreenRatioShare")
      .Base<Component>()
      .StaticProperty("width", &FixScreenRatioShare::width)
      .StaticProperty("height", &FixScreenRatioShare::height)
      .StaticProperty("screenRate", &FixScreenRatioShare::screenRate)
      .StaticProperty("windowRate", &FixScreenRatioShare::windowRate)
      .Field("rateW", &FixScreenRatioShare::rateW)
      .Field("rateH", &FixScreenRatioShare::rateH);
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
  lua::Class<Slots::UIScaler>(vm, "Slots.UIScaler", "UIScaler")
      .Base<Component>()
      .Field("openLongScreenAdapt", &Slots::UIScaler::openLongScreenAdapt)
      .Field("longScreenAdapteX", &Slots::UIScaler::longScreenAdapteX)
      .Method("Adapt", &Slots::UIScaler::Adapt)
      .Method("GetCurrentScale", &Slots::UIScaler::GetCurrentScale);
}

void BindLists(lua::Vm& vm) {
  using engine::Component;
  using engine::SceneObject;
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
                v.Offset = ScrollViewOffset{l, r, t, b};
              })
      .Method("Initialize", &ScrollView::Initialize)
      .Method("UpdateRow", &ScrollView::UpdateRow)
      .Method("Hide", &ScrollView::Hide)
      .Method("Destroy", &ScrollView::Destroy)
      .Method("UpdateUI", &ScrollView::UpdateUI)
      .Property("ItemCount", [](ScrollView& v) { return static_cast<int>(v.m_UseList.size()); });
  lua::Class<PageView>(vm, "ZvFramework.PageView", "PageView")
      .Base<Component>()
      .Field("OnPageChanged", &PageView::OnPageChanged)
      .Field("IsOnDrag", &PageView::IsOnDrag)
      .Field("curIndex", &PageView::curIndex)
      .Field("rect", &PageView::rect)
      .Field("isDrag", &PageView::isDrag);
  lua::Class<PageViewRect>(vm, "ZvFramework.PageViewRect", "PageViewRect")
      .Base<Component>()
      .Field("anotherScrollRect", &PageViewRect::anotherScrollRect)
      .Field("pageView", &PageViewRect::pageView)
      .Field("thisIsUpAndDown", &PageViewRect::thisIsUpAndDown)
      .Field("thisScrollRect", &PageViewRect::thisScrollRect);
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

template <class T>
void RegisterComponent(const char* name) {
  auto& registry = engine::ComponentRegistry::Instance();
  if (!registry.Has(name)) registry.Register<T>(name);
}

}  // namespace

void RegisterUiToolkitComponents() {
  using namespace Slots::UI::Tools;
  RegisterComponent<UIFormattedInteger>("UIFormattedInteger");
  RegisterComponent<UITextShrinker>("UITextShrinker");
  RegisterComponent<CameraViewport>("CameraViewport");
  RegisterComponent<FixScreenRatio>("FixScreenRatio");
  RegisterComponent<FixScreenRatioShare>("FixScreenRatioShare");
  RegisterComponent<UIStretchAdaptater>("UIStretchAdaptater");
  RegisterComponent<ZvFixedSizeAdapter>("ZvFixedSizeAdapter");
  RegisterComponent<Slots::UIScaler>("UIScaler");
  RegisterComponent<ScrollView>("ScrollView");
  RegisterComponent<PageView>("PageView");
  RegisterComponent<PageViewRect>("PageViewRect");
  RegisterComponent<LoopList>("LoopList");
}

void BindUiToolkitClasses(lua::Vm& vm) {
  BindNumberUtils(vm);
  BindRollingLabel(vm);
  BindAdapters(vm);
  BindLists(vm);
}

}  // namespace ZvFramework
