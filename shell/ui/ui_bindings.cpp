// The UI toolkit as the scripts see it.

#include "ui/ui_bindings.h"

#include <optional>
#include <string>

#include "engine/ui/text.h"
#include "lua/class_builder.h"
#include "engine/scene/component_registry.h"
#include "ui/number_utils.h"
#include "ui/ui_formatted_integer.h"

namespace ZvFramework {

using std::optional;
using std::string;

namespace {

void BindNumberUtils(lua::Vm& vm) {
  using Slots::UI::Tools::NumberUtils;
  using engine::Text;
  lua::Class<NumberUtils>(vm, "Slots.UI.Tools.NumberUtils", "NumberUtils")
      .StaticMethod("GetFormattedInteger", [](double v) { return NumberUtils::GetFormattedInteger(v); })
      .StaticMethod("SetFormattedInteger", [](Text* t, double v) { NumberUtils::SetFormattedInteger(t, v); })
      .StaticMethod("GetKMBCoins", [](double c, double l, optional<string> p) { return NumberUtils::GetKMBCoins(c, l, p); })
      .StaticMethod("GetMBCoins", [](double c, double l, optional<string> p) { return NumberUtils::GetMBCoins(c, l, p); })
      .StaticMethod("GetKMBCoinsDecimal",
                    [](double c, double l, optional<string> p) { return NumberUtils::GetKMBCoinsDecimal(c, l, p); })
      .StaticMethod("SetKMBCoins",
                    [](Text* t, double c, double l, optional<string> p) { NumberUtils::SetKMBCoins(t, c, l, p); })
      .StaticMethod("SetMBCoins", [](Text* t, double c, double l, optional<string> p) { NumberUtils::SetMBCoins(t, c, l, p); })
      .StaticMethod("SetKMBCoinsDecimal",
                    [](Text* t, double c, double l, optional<string> p) { NumberUtils::SetKMBCoinsDecimal(t, c, l, p); })
      .StaticMethod("SetCulture", [](const string& name) { return NumberUtils::SetCulture(name); })
      .StaticMethod("SetCustomCulture",
                    [](const string& g, const string& d) { NumberUtils::SetCustomCulture(g, d); })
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
}

void BindUiToolkitClasses(lua::Vm& vm) {
  BindNumberUtils(vm);
  BindRollingLabel(vm);
}

}  // namespace ZvFramework
