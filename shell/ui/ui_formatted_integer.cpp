/*
 * Drives a text widget that rolls from one integer to another, and a companion component that
 * scales text down when it grows too wide. SetNumber either snaps to the target or sets a speed
 * and the Changing status; OnFrame then advances the roll until FinishRoll lands on the exact
 * target. The running value is held multiplied by m_CurrentNumberTimes, so ShownValue must divide
 * it before display or comparison. Registered thresholds are tested as the roll proceeds, and text
 * refreshes end by letting the shrinker measure again.
 */
#include "ui/ui_formatted_integer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/text/composite_format.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/number_utils.h"

namespace Slots::UI::Tools {

namespace {

bool IsBlank(const std::string& text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

int SignOf(int64_t value) { return value < 0 ? -1 : 1; }

// A format that throws std::invalid_argument is logged and the bare value returned, so the number
// still appears.
std::string Composite(const std::string& format, const std::string& value) {
  try {
    return engine::Format(format, value);
  } catch (const std::invalid_argument& error) {
    engine::Log::Error("UIFormattedInteger: bad format string '" + format + "': " + error.what());
    return value;
  }
}

}  // namespace

// ---- UITextShrinker ----

void UITextShrinker::OnCreate() {
  m_Text = sceneObject()->GetComponent<engine::Text>();
  m_RectTransform = sceneObject()->GetComponent<engine::RectTransform>();
  // Without an assigned parent, the object scales its own rect.
  if (m_ScaleParent == nullptr) m_ScaleParent = m_RectTransform;
  if (isUserAutoFitter)
    m_DefaultWidth = maxWidth;
  else if (m_RectTransform != nullptr)
    m_DefaultWidth = m_RectTransform->rect().width;
  Refresh();
}

void UITextShrinker::Refresh() {
  if (m_Text == nullptr) return;
  m_Text->SetHorizontalOverflow(engine::Text::HorizontalWrapMode::Overflow);
  const float width = m_Text->preferredWidth();
  engine::Transform& target = m_ScaleParent != nullptr ? m_ScaleParent->transform() : transform();
  // Resetting to full scale lets the text grow back after a long value is replaced by a shorter
  // one.
  if (width <= m_DefaultWidth) {
    target.SetLocalScale({1.0f, 1.0f, 1.0f});
    return;
  }
  // With a default width of 200 and text 250 wide, the ratio is 0.8.
  const float ratio = m_DefaultWidth / width;
  target.SetLocalScale(isOnlyScaleWidth ? engine::Vector3{ratio, 1.0f, 1.0f} : engine::Vector3{ratio, ratio, ratio});
}

// ---- UIFormattedInteger ----

engine::Text* UIFormattedInteger::Text() {
  if (m_Text == nullptr) m_Text = sceneObject()->GetComponent<engine::Text>();
  return m_Text;
}

int64_t UIFormattedInteger::ShownValue() const {
  return m_CurrentNumber / (m_CurrentNumberTimes != 0 ? m_CurrentNumberTimes : 1);
}

void UIFormattedInteger::OnCreate() {
  m_CurrentNumber = m_Number * m_CurrentNumberTimes;
  SetCurrentNumberToText(true);
  m_TextShrinker = sceneObject()->GetComponent<UITextShrinker>();
}

void UIFormattedInteger::SetCurrentNumberToText(bool force) {
  // Unforced calls are throttled: the stored number may run ahead of the visible text until the
  // timer, advanced in OnFrame, reaches the interval.
  if (!force && m_TextRefreshTimer < m_TextRefreshInterval) return;
  m_TextRefreshTimer = 0.0f;
  const int64_t shown = ShownValue();
  std::string text;
  if (disableFormat)
    text = std::to_string(shown);
  else if (IsBlank(m_FormatString))
    text = NumberUtils::GetFormattedInteger(shown);
  else
    text = Composite(m_FormatString, NumberUtils::GetFormattedInteger(shown));
  if (engine::Text* widget = Text()) widget->SetText(std::move(text));
  // Must follow SetText, because the shrinker measures the widget's present content.
  if (m_TextShrinker != nullptr) m_TextShrinker->Refresh();
}

void UIFormattedInteger::SetFormatString(std::string format) {
  m_FormatString = std::move(format);
  SetCurrentNumberToText(true);
}

void UIFormattedInteger::SetCurrentNumber(int64_t value, bool forceRefreshText) {
  if (value == m_CurrentNumber && !forceRefreshText) return;
  m_CurrentNumber = value;
  SetCurrentNumberToText(forceRefreshText);
}

void UIFormattedInteger::SetNumber(int64_t number, bool immediately, float duration) {
  // Zero means "keep the previous duration", not "at once"; a nonzero value also stays in force
  // for later calls.
  if (duration != 0.0f) m_MaxTime = duration;
  m_Number = number;
  m_NumberStr = std::to_string(number);
  m_NumberLen = static_cast<int32_t>(m_NumberStr.size());
  m_NumberTempList.resize(m_NumberLen);
  for (int32_t i = 0; i < m_NumberLen; ++i) m_NumberTempList[i] = i % 10;
  const int64_t shown = ShownValue();
  const bool timeIsZero = std::fabs(m_MaxTime) < 1e-6f;
  // forceScroll overrides both the immediately flag and a zero duration.
  if ((number != shown && !immediately && !timeIsZero) || forceScroll) {
    SetEnabled(true);
    m_Status = UIFormattedIntegerStatus::Changing;
    // Speed is in shown units per second: going from 100 to 600 in 2 seconds gives 250.
    // Subtracting as doubles avoids int64 overflow when the two values are far apart.
    m_Speed = timeIsZero
                  ? std::numeric_limits<float>::infinity()
                  : static_cast<float>(std::fabs(static_cast<double>(number) - static_cast<double>(shown))) / m_MaxTime;
    PrepareThresholds();
    return;
  }
  m_Status = UIFormattedIntegerStatus::Static;
  m_CurrentNumber = number * m_CurrentNumberTimes;
  SetCurrentNumberToText(true);
  if (OnRollingFinishedAction) OnRollingFinishedAction(ShownValue());
}

void UIFormattedInteger::FinishRoll() {
  m_CurrentNumber = m_Number * m_CurrentNumberTimes;
  SetCurrentNumberToText(true);
  // Status and enabled state are settled before the callback runs, so a callback that calls
  // SetNumber can start a new roll without it being switched off here.
  m_Status = UIFormattedIntegerStatus::Static;
  SetEnabled(false);
  if (OnRollingFinishedAction) OnRollingFinishedAction(ShownValue());
}

void UIFormattedInteger::OnFrame() {
  if (m_Status != UIFormattedIntegerStatus::Changing) return;
  ++m_Frames;
  const float dt = static_cast<float>(engine::Time::unscaledDeltaTime());
  m_TextRefreshTimer += dt;
  const int64_t diff = m_Number - ShownValue();
  // When this frame's travel would exceed the remaining distance, the roll snaps to the target
  // instead of overshooting.
  if (m_Speed * dt > std::fabs(static_cast<float>(diff))) {
    FinishRoll();
    return;
  }
  const int sign = SignOf(diff);
  const float scaled = static_cast<float>(sign) * m_Speed * dt * static_cast<float>(m_CurrentNumberTimes);
  // Casting NaN or an out-of-range float to int64_t is undefined, hence the guard. Infinite speed
  // times a zero frame time gives NaN, which ends up as step 0.
  int64_t step = std::isfinite(scaled) && std::fabs(scaled) < 9.2e18f ? static_cast<int64_t>(scaled) : 0;
  // Keeps a slow roll moving: speed 20 at 0.016 s with a multiplier of 1 gives 0.32, which
  // truncates to 0 and becomes a step of one.
  if (step == 0) step = sign;
  if (scrollTextType == 1) {
    m_CurrentNumber += step;
    SetCurrentNumberToText(false);
  } else {
    SpinDigits();
  }
  TestThreshold(sign);
}

void UIFormattedInteger::SpinDigits() {
  if (m_MaxTime <= 0.0f || m_Frames % 2 != 0) return;
  // Digits settle from the right as the timer grows. With 6 characters, a 2 second duration and
  // the timer at 1, settled is 3, so the first three spin and the last three show their final
  // characters.
  const int settled = static_cast<int>(m_TextRefreshTimer * static_cast<float>(m_NumberLen) / m_MaxTime);
  const int spinning = m_NumberLen - std::abs(settled);
  m_spinText.clear();
  for (int i = 0; i < m_NumberLen; ++i) {
    if (i < spinning) {
      m_NumberTempList[i] = (m_NumberTempList[i] + 1) % 10;
      m_spinText += static_cast<char>('0' + m_NumberTempList[i]);
    } else {
      m_spinText += m_NumberStr[i];
    }
  }
  const std::string text = IsBlank(m_FormatString) ? m_spinText : Composite(m_FormatString, m_spinText);
  if (engine::Text* widget = Text()) widget->SetText(text);
}

// Disabling in mid-roll jumps to the target, so no partial value stays on screen;
// OnRollingFinishedAction is not called here.
void UIFormattedInteger::OnDisable() {
  m_Status = UIFormattedIntegerStatus::Static;
  if (ShownValue() != m_Number) {
    m_CurrentNumber = m_Number * m_CurrentNumberTimes;
    SetCurrentNumberToText(true);
  }
}

void UIFormattedInteger::RegisterValueCallback(int64_t threshold, ValueCallback callback) {
  if (!m_registerRecordListRuntime) m_registerRecordListRuntime = std::make_unique<RecordList>();
  if (!m_registerRecordListBuffer) m_registerRecordListBuffer = std::make_unique<RecordList>();
  // New records go to the buffer, leaving the list that m_currNode walks untouched during a roll.
  m_registerRecordListBuffer->push_back(RecordWrap{threshold, std::move(callback)});
}

void UIFormattedInteger::ClearValueCallback() {
  if (m_registerRecordListRuntime) m_registerRecordListRuntime->clear();
  if (m_registerRecordListBuffer) m_registerRecordListBuffer->clear();
  // Clearing invalidates m_currNode, so this flag must drop to keep TestThreshold from using it.
  m_hasCurrNode = false;
}

void UIFormattedInteger::PrepareThresholds() {
  m_hasCurrNode = false;
  if (!m_registerRecordListRuntime) return;
  // The buffer is taken over only when the runtime list is empty; otherwise the existing records
  // are walked again from the first.
  if (m_registerRecordListRuntime->empty()) std::swap(m_registerRecordListRuntime, m_registerRecordListBuffer);
  m_currNode = m_registerRecordListRuntime->begin();
  m_hasCurrNode = m_currNode != m_registerRecordListRuntime->end();
  m_triggerIndex = 0;
}

// Tests one record per call, in registration order, so a threshold not yet reached holds back
// those behind it.
void UIFormattedInteger::TestThreshold(int direction) {
  if (!m_hasCurrNode) return;
  const int64_t trigger = m_currNode->TriggerValue;
  const int64_t shown = ShownValue();
  if (!((direction > 0 && shown >= trigger) || (direction <= 0 && shown <= trigger))) return;
  // Copied first: the callback may clear the lists.
  const ValueCallback callback = m_currNode->Callback;
  const int32_t index = m_triggerIndex;
  // Advance before the call: the callback may clear the lists or start another roll, and nothing
  // here touches the iterator afterwards.
  ++m_currNode;
  ++m_triggerIndex;
  m_hasCurrNode = m_currNode != m_registerRecordListRuntime->end();
  if (callback) callback(index, trigger, shown);
}

}  // namespace Slots::UI::Tools
