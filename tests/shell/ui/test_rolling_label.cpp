// The rolling number label: counting toward a target, immediate values, threshold callbacks and
// the shrinker beside it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/scene_object.h"
#include "engine/test_support.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/ui_formatted_integer.h"

using Slots::UI::Tools::UIFormattedInteger;
using Slots::UI::Tools::UIFormattedIntegerStatus;
using Slots::UI::Tools::UITextShrinker;

namespace {

class RollingLabelTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    label = engine::SceneObject::Create("Coins");
    text = label->AddComponent<engine::Text>();
    number = label->AddComponent<UIFormattedInteger>();
    number->OnRollingFinishedAction = [this](int64_t v) { finished.push_back(v); };
  }
  // Steps until the roll ends (at most `limit` frames); the number of frames it took.
  int RollToEnd(double delta = 1.0 / 30, int limit = 10000) {
    int frames = 0;
    while (number->Status() == UIFormattedIntegerStatus::Changing && frames < limit) {
      Step(1, delta);
      ++frames;
    }
    return frames;
  }

  engine::SceneObject* label = nullptr;
  engine::Text* text = nullptr;
  UIFormattedInteger* number = nullptr;
  std::vector<int64_t> finished;
};

TEST_F(RollingLabelTest, RollsToTheTargetInAboutTheSetTimeAndCallsBackOnce) {
  EXPECT_EQ(text->text(), "0");
  number->SetNumber(1000);
  EXPECT_EQ(number->Status(), UIFormattedIntegerStatus::Changing);
  Step(5, 1.0 / 30);
  const int64_t midway = number->ShownValue();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 1000);
  const int frames = RollToEnd() + 5;
  EXPECT_NEAR(frames, 30, 2);
  EXPECT_EQ(text->text(), "1,000");
  EXPECT_EQ(finished, std::vector<int64_t>{1000});
  EXPECT_FALSE(number->enabled());
}

TEST_F(RollingLabelTest, ImmediateOrUnchangedValuesDoNotRollButStillFinish) {
  number->SetNumber(500, true);
  EXPECT_EQ(number->Status(), UIFormattedIntegerStatus::Static);
  EXPECT_EQ(text->text(), "500");
  number->SetNumber(500);
  EXPECT_EQ(number->Status(), UIFormattedIntegerStatus::Static);
  EXPECT_EQ(finished, (std::vector<int64_t>{500, 500}));
  number->forceScroll = true;
  number->SetNumber(500);
  EXPECT_EQ(number->Status(), UIFormattedIntegerStatus::Changing);
}

TEST_F(RollingLabelTest, SmallRollsAdvanceEveryFrameEvenAtHighFrameRates) {
  number->SetNumber(3);
  const int frames = RollToEnd(1.0 / 1000);
  EXPECT_LE(frames, 31);  // at least one scaled unit per frame: 30 units to go, then the end
  EXPECT_EQ(text->text(), "3");
  EXPECT_EQ(finished, std::vector<int64_t>{3});
}

TEST_F(RollingLabelTest, ThresholdsFireInOrderUpAndDown) {
  std::vector<std::string> calls;
  bool up = true;
  // "index:threshold", marked "!" when the shown value had not reached the threshold.
  auto record = [&calls, &up](int32_t i, int64_t t, int64_t s) {
    calls.push_back(std::to_string(i) + ":" + std::to_string(t) + ((up ? s >= t : s <= t) ? "" : "!"));
  };
  number->RegisterValueCallback(100, record);
  number->RegisterValueCallback(200, record);
  number->SetNumber(1000);
  RollToEnd();
  EXPECT_EQ(calls, (std::vector<std::string>{"0:100", "1:200"}));

  // A later roll tests the same records again; a record added meanwhile waits.
  calls.clear();
  number->RegisterValueCallback(500, record);
  std::vector<int64_t> downAt;
  up = false;
  number->SetNumber(0);
  RollToEnd();
  // Rolling down, 100 and 200 fire as soon as the value is at or below them, in list order.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:100", "1:200"}));

  number->ClearValueCallback();
  calls.clear();
  number->SetNumber(1000, true);
  number->RegisterValueCallback(500, [&downAt](int32_t, int64_t, int64_t s) { downAt.push_back(s); });
  number->SetNumber(0);  // the active list is empty: the pending record becomes active
  RollToEnd();
  ASSERT_EQ(downAt.size(), 1u);
  EXPECT_LE(downAt[0], 500);
  EXPECT_GT(downAt[0], 400);
}

TEST_F(RollingLabelTest, FormatStringsAndPlainTextShapeTheLabel) {
  number->SetFormatString("{0} coins");
  number->SetNumber(1234, true);
  EXPECT_EQ(text->text(), "1,234 coins");
  number->SetFormatString("   ");
  EXPECT_EQ(text->text(), "1,234");
  number->disableFormat = true;
  number->SetNumber(-98765, true);
  EXPECT_EQ(text->text(), "-98765");
  number->disableFormat = false;
  number->SetFormatString("{1}");  // an index past the arguments: the grouped value alone
  EXPECT_EQ(text->text(), "-98,765");
  EXPECT_TRUE(log().AnyContains("bad format string"));
}

TEST_F(RollingLabelTest, DisablingMidRollJumpsToTheTargetWithoutTheCallback) {
  number->SetNumber(900);
  Step(3, 1.0 / 30);
  number->SetEnabled(false);
  EXPECT_EQ(number->Status(), UIFormattedIntegerStatus::Static);
  EXPECT_EQ(text->text(), "900");
  EXPECT_TRUE(finished.empty());
}

TEST_F(RollingLabelTest, PerDigitSpinSettlesFromTheRight) {
  number->scrollTextType = 2;
  number->SetNumber(4321);
  Step(2, 0.1);  // 0.2 s of 1 s: no digit settled yet
  EXPECT_EQ(text->text().size(), 4u);
  EXPECT_NE(text->text(), "4321");
  Step(6, 0.1);  // 0.8 s: three digits settled
  EXPECT_EQ(text->text().substr(1), "321");
  number->SetNumber(4321, true);
  EXPECT_EQ(text->text(), "4,321");
}

TEST_F(RollingLabelTest, ShrinkerScalesWideTextsDown) {
  struct Case {
    bool widthOnly;
    engine::Vector3 scale;
  };
  for (const Case& c : {Case{false, {0.8f, 0.8f, 0.8f}}, Case{true, {0.8f, 1.0f, 1.0f}}}) {
    engine::SceneObject* object = engine::SceneObject::Create("Label");
    auto* rect = object->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({800.0f, 50.0f});
    auto* wide = object->AddComponent<engine::Text>();
    wide->SetFontSize(20);  // 10 units a character
    auto* shrinker = object->AddComponent<UITextShrinker>();
    shrinker->isOnlyScaleWidth = c.widthOnly;
    EXPECT_FLOAT_EQ(shrinker->m_DefaultWidth, 800.0f);
    wide->SetText(std::string(100, '8'));  // 1000 units wide
    shrinker->Refresh();
    const engine::Vector3 scale = object->transform().GetLocalScale();
    EXPECT_FLOAT_EQ(scale.x, c.scale.x);
    EXPECT_FLOAT_EQ(scale.y, c.scale.y);
    EXPECT_FLOAT_EQ(scale.z, c.scale.z);
    wide->SetText("short");
    shrinker->Refresh();
    EXPECT_FLOAT_EQ(object->transform().GetLocalScale().x, 1.0f);
  }
}

}  // namespace
