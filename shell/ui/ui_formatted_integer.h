#pragma once
// A rolling number label: shows an integer at once or counts the shown value toward it over a set
// time, refreshing the sibling text at a limited rate and calling back at registered thresholds on
// the way and once at the end. Values are kept multiplied by m_CurrentNumberTimes so that slow
// rolls still move every frame. UITextShrinker scales a label down when its text grows wider than
// the room it was laid out for.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace Slots::UI::Tools {

class UITextShrinker : public engine::Component {
 public:
  engine::Text* m_Text = nullptr;
  engine::RectTransform* m_RectTransform = nullptr;
  float m_DefaultWidth = 800.0f;
  bool isOnlyScaleWidth = false;
  engine::RectTransform* m_ScaleParent = nullptr;
  bool isUserAutoFitter = false;
  float maxWidth = 800.0f;

  void OnCreate() override;
  void Refresh();
};

enum class UIFormattedIntegerStatus : int32_t { Static = 0, Changing = 1 };

class UIFormattedInteger : public engine::Component {
 public:
  using ValueCallback = std::function<void(int32_t index, int64_t triggerValue, int64_t shownValue)>;
  struct RecordWrap {
    int64_t TriggerValue = 0;
    ValueCallback Callback;
  };

  engine::Text* m_Text = nullptr;
  float m_MaxTime = 1.0f;
  int64_t m_Number = 0;
  std::string m_FormatString;
  int64_t m_CurrentNumber = 0;
  int64_t m_CurrentNumberTimes = 10;
  float m_TextRefreshInterval = 0.05f;
  int32_t scrollTextType = 1;
  bool disableFormat = false;
  float m_TextRefreshTimer = 0.0f;
  UITextShrinker* m_TextShrinker = nullptr;
  std::string m_NumberStr;
  int32_t m_NumberLen = 0;
  std::vector<int32_t> m_NumberTempList;
  int32_t m_Frames = 0;
  bool forceScroll = false;
  std::function<void(int64_t)> OnRollingFinishedAction;
  float m_Speed = 0.0f;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnCreate() override;
  void OnFrame() override;
  void OnDisable() override;

  void SetNumber(int64_t number, bool immediately = false, float duration = 0.0f);
  void SetCurrentNumber(int64_t value, bool forceRefreshText);
  void SetMaxTimeS(float seconds) { m_MaxTime = seconds; }
  void RegisterValueCallback(int64_t threshold, ValueCallback callback);
  void ClearValueCallback();
  void FormatStringWithTextId(int32_t /*textId*/) {}

  int64_t Number() const { return m_Number; }
  int64_t CurrentNumber() const { return m_CurrentNumber; }
  int64_t CurrentNumberTimes() const { return m_CurrentNumberTimes; }
  const std::string& FormatString() const { return m_FormatString; }
  void SetFormatString(std::string format);
  UIFormattedIntegerStatus Status() const { return m_Status; }
  engine::Text* Text();
  // m_CurrentNumber / m_CurrentNumberTimes, toward zero (a factor of 0 counts as 1).
  int64_t ShownValue() const;
  // Refreshes the text, unless the refresh interval has not passed and `force` is off.
  void SetCurrentNumberToText(bool force);

 private:
  using RecordList = std::list<RecordWrap>;
  void PrepareThresholds();
  void TestThreshold(int direction);
  void SpinDigits();
  void FinishRoll();

  UIFormattedIntegerStatus m_Status = UIFormattedIntegerStatus::Static;
  std::unique_ptr<RecordList> m_registerRecordListRuntime;
  std::unique_ptr<RecordList> m_registerRecordListBuffer;
  RecordList::iterator m_currNode;
  bool m_hasCurrNode = false;
  int32_t m_triggerIndex = 0;
  std::string m_spinText;  // reused by the per-digit spin
};

}  // namespace Slots::UI::Tools
