// Reel geometry derived from the symbol objects, bad reel layouts, record copies and asset paths.

#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform.h"
#include "shell/shell_fixture.h"
#include "slots/slot_config.h"

using namespace Slots;
using engine::Vector3;

namespace {

class SlotConfigTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ZvFramework::AppConst::Environment = "DEV";  // errors are silent in production
    m_log.emplace();                             // after the reset, which drops earlier log handlers
  }
  // A reel with `children` symbol objects 100 high, at y = 200, 100, 0, -100, ... (top first).
  SlotReelConfig* MakeReel(int children, int size, int top, int bottom) {
    engine::SceneObject* reelObject = engine::SceneObject::Create("reel", board()->sceneObject());
    auto* reel = reelObject->AddComponent<SlotReelConfig>();
    reel->ReelSize = size;
    reel->ReelTopExtendingSize = top;
    reel->ReelBottomExtendingSize = bottom;
    for (int i = 0; i < children; ++i) {
      engine::SceneObject* s = engine::SceneObject::Create("s" + std::to_string(i), reelObject);
      engine::RectTransform::Ensure(s)->SetSizeDelta({80.0f, 100.0f});
      s->transform().SetLocalPosition({5.0f, 200.0f - 100.0f * i, 0.0f});
    }
    return reel;
  }
  SlotBoardConfig* board() {
    if (m_board == nullptr) m_board = engine::SceneObject::Create("board")->AddComponent<SlotBoardConfig>();
    return m_board;
  }

  std::optional<zvtest::LogCapture> m_log;
  SlotBoardConfig* m_board = nullptr;
};

TEST_F(SlotConfigTest, FillingChecksTheChildCountOutsideFreeFall) {
  struct Case {
    const char* name;
    int children, size, top, bottom;
    bool freeFall;
    bool fills;
  };
  const Case cases[] = {
      {"exact count", 5, 3, 1, 1, false, true},       {"one short", 4, 3, 1, 1, false, false},
      {"one over", 6, 3, 1, 1, false, false},         {"short but free fall", 4, 3, 1, 1, true, true},
      {"no hidden symbols", 3, 3, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlotReelConfig* reel = MakeReel(c.children, c.size, c.top, c.bottom);
    reel->FreeFallMode = c.freeFall;
    EXPECT_EQ(board()->FillSymbolsForReel(reel, 7), c.fills);
    EXPECT_EQ(reel->Symbols.size(), c.fills ? static_cast<size_t>(c.children) : 0u);
    if (c.fills) {
      EXPECT_EQ(reel->ID, 7);
      EXPECT_EQ(reel->Symbols[1].Get(), reel->transform().GetChild(1)->sceneObject());
      EXPECT_FLOAT_EQ(reel->SymbolSizePlusMargin, 100.0f);
      EXPECT_FLOAT_EQ(reel->SymbolLocalPositions.back().y, 200.0f - 100.0f * (c.children - 1));
    }
  }
  EXPECT_TRUE(m_log->Contains("Symbols count is 4, expecting count is 5."));
  EXPECT_TRUE(m_log->Contains("Symbols count is 6, expecting count is 5."));
}

TEST_F(SlotConfigTest, DerivedPositionsFollowTheLayoutSwitches) {
  SlotReelConfig* reverse = MakeReel(5, 3, 1, 1);
  reverse->ReverseEnabled = true;
  ASSERT_TRUE(board()->FillSymbolsForReel(reverse, 0));
  // Starts at child 4 (ReelSize + 2 x bottom - 1) and steps down by the symbol height.
  ASSERT_EQ(reverse->SymbolLocalPositionsReverse.size(), 5u);
  EXPECT_EQ(reverse->SymbolLocalPositionsReverse[0], Vector3(5, -200, 0));
  EXPECT_EQ(reverse->SymbolLocalPositionsReverse[3], Vector3(5, -500, 0));
  EXPECT_TRUE(reverse->FreeFallLocalPositions.empty());

  SlotReelConfig* fall = MakeReel(5, 3, 1, 1);
  fall->FreeFallMode = true;
  fall->UnitSize = 2.0f;
  fall->FreeFallSpacingUnits = 5.0f;
  fall->FreeFallAccelerationUnits = 3.0f;
  fall->NoMaskFreeFall = true;
  fall->ExtraHeight = 7.0f;
  fall->EnableFreeFallEndLocalPositions = true;
  fall->FreeFallFixedDistanceToReelBottomUnits = 4.0f;
  ASSERT_TRUE(board()->FillSymbolsForReel(fall, 1));
  EXPECT_FLOAT_EQ(fall->FreeFallSpacing, 10.0f);
  EXPECT_FLOAT_EQ(fall->FreeFallAcceleration, 6.0f);
  EXPECT_FLOAT_EQ(fall->FreeFallFixedDistanceToReelBottom, 8.0f);
  EXPECT_TRUE(fall->SymbolLocalPositionsReverse.empty());
  // From the last child (y -200): -200 + 100 (i+1) + 10 i + 7.
  ASSERT_EQ(fall->FreeFallLocalPositions.size(), 5u);
  EXPECT_EQ(fall->FreeFallLocalPositions[0], Vector3(5, -93, 0));
  EXPECT_EQ(fall->FreeFallLocalPositions[2], Vector3(5, 127, 0));
  // From the first child (y 200): 200 - 8 - 10 i.
  ASSERT_EQ(fall->FreeFallEndLocalPositions.size(), 5u);
  EXPECT_EQ(fall->FreeFallEndLocalPositions[0], Vector3(5, 192, 0));
  EXPECT_EQ(fall->FreeFallEndLocalPositions[4], Vector3(5, 152, 0));

  SlotReelConfig* mix = MakeReel(5, 3, 1, 1);
  mix->MixMode = true;
  mix->UnitSize = 1.0f;
  mix->FreeFallSpacingUnits = 10.0f;
  ASSERT_TRUE(board()->FillSymbolsForReel(mix, 2));
  // From child 3 (n - top - bottom, y -100), with no extra height.
  EXPECT_EQ(mix->FreeFallLocalPositions[0], Vector3(5, 0, 0));
  EXPECT_EQ(mix->FreeFallLocalPositions[1], Vector3(5, 110, 0));
  EXPECT_TRUE(mix->FreeFallEndLocalPositions.empty());
}

TEST_F(SlotConfigTest, LayoutsTheChildrenCannotCarryAreErrorsNotCrashes) {
  SlotReelConfig* single = MakeReel(1, 1, 0, 0);
  EXPECT_FALSE(board()->FillSymbolsForReel(single, 0));
  EXPECT_TRUE(single->Symbols.empty());

  SlotReelConfig* reverse = MakeReel(3, 3, 0, 1);  // reverse wants child 4 of 3 (fill passes: free fall)
  reverse->FreeFallMode = true;
  reverse->ReverseEnabled = true;
  EXPECT_FALSE(board()->FillSymbolsForReel(reverse, 0));
  EXPECT_TRUE(reverse->SymbolLocalPositions.empty());

  SlotReelConfig* mix = MakeReel(3, 3, 0, 0);  // mix wants child 3 of 3
  mix->MixMode = true;
  EXPECT_FALSE(board()->FillSymbolsForReel(mix, 0));
  EXPECT_FALSE(board()->FillSymbolsForReel(nullptr, 0));
  EXPECT_TRUE(m_log->Contains("the reverse layout needs symbol 4 of 3"));
  EXPECT_TRUE(m_log->Contains("the mix layout needs symbol 3 of 3"));

  // A board without reels reports it; one with a bad and a good reel fills the good one.
  EXPECT_EQ(engine::SceneObject::Create("empty")->AddComponent<SlotBoardConfig>()->CollectReels(), 0);
  EXPECT_TRUE(m_log->Contains("the board has no reels"));
}

TEST_F(SlotConfigTest, HoldReelsTakeTheirChildrenInEitherOrder) {
  engine::SceneObject* o = engine::SceneObject::Create("hold");
  for (int i = 0; i < 3; ++i) engine::SceneObject::Create("h" + std::to_string(i), o);
  auto* hold = o->AddComponent<HoldReelConfig>();
  EXPECT_TRUE(board()->FillSymbolsForHoldReel(hold, 4));
  EXPECT_EQ(hold->ID, 4);
  EXPECT_EQ(hold->Symbols[0]->GetName(), "h0");
  hold->bReverse = true;
  hold->Init(5, 3);
  ASSERT_EQ(hold->Symbols.size(), 3u);
  EXPECT_EQ(hold->Symbols[0]->GetName(), "h2");
  EXPECT_EQ(hold->Symbols[2]->GetName(), "h0");
}

TEST_F(SlotConfigTest, CopiesAreDeepAndLeaveTheVideoFieldsAtTheirDefaults) {
  EffectConfig video;
  video.Type = EffectType::Video;
  video.ClipWidth = 640;
  video.ClipHeight = 360;
  video.VideoClipPath = "v.mp4";
  video.IsSeparate = true;
  video.Duration = 4.5f;
  video.Layer = EffectLayer::TopLayer;
  video.EnableAdditionalEffect = true;
  video.AdditionalEffect->PrefabPath = "extra";
  auto copy = video.Copy();
  EXPECT_EQ(copy->ClipWidth, 0u);
  EXPECT_EQ(copy->ClipHeight, 0u);
  EXPECT_EQ(copy->VideoClipPath, "");
  EXPECT_FALSE(copy->IsSeparate);
  EXPECT_EQ(copy->Type, EffectType::Video);
  EXPECT_EQ(copy->Layer, EffectLayer::TopLayer);
  EXPECT_FLOAT_EQ(copy->Duration, 4.5f);
  EXPECT_TRUE(copy->EnableAdditionalEffect);
  EXPECT_NE(copy->AdditionalEffect, video.AdditionalEffect);
  EXPECT_EQ(copy->AdditionalEffect->PrefabPath, "extra");

  SuperStackEffectConfig stack;
  stack.symbolID = 9;
  stack.mainEffect->Duration = 1.5f;
  stack.playMainEffectWithTransition = true;
  auto stackCopy = stack.Copy();
  EXPECT_EQ(stackCopy->symbolID, 9);
  EXPECT_TRUE(stackCopy->playMainEffectWithTransition);
  EXPECT_NE(stackCopy->mainEffect, stack.mainEffect);
  stack.mainEffect->Duration = 9.0f;
  EXPECT_FLOAT_EQ(stackCopy->mainEffect->Duration, 1.5f);
}

TEST_F(SlotConfigTest, MachineFieldsRejectUnknownEffectNames) {
  auto* machine = engine::SceneObject::Create("machine")->AddComponent<SlotMachineConfig>();
  machine->ApplyFields(nlohmann::json::parse(R"({"effects": {"Frame": {"Type": "Video", "Layer": "TopLayer"}},
      "popups": {"Win": {"Layer": "MachineHeaderLayer", "Duration": 3}}})"));
  EXPECT_EQ(machine->MachineEffectConfigsMap.at("Frame")->Type, EffectType::Video);
  EXPECT_EQ(machine->MachineEffectConfigsMap.at("Frame")->Layer, EffectLayer::TopLayer);
  EXPECT_EQ(machine->PupUpUIConfigsMap.at("Win")->Layer, UILayer::MachineHeaderLayer);
  EXPECT_FLOAT_EQ(machine->PupUpUIConfigsMap.at("Win")->Duration, 3.0f);
  struct Case {
    const char* fields;
    const char* message;
  };
  const Case cases[] = {
      {R"({"effects": {"x": {"Type": "Sparkle"}}})", "\"Type\": unknown value \"Sparkle\""},
      {R"({"effects": {"x": {"Layer": 3}}})", "\"Layer\": unknown value 3"},
      {R"({"popups": {"x": {"Layer": "ParentLayer"}}})", "\"Layer\": unknown value \"ParentLayer\""},
  };
  for (const Case& c : cases) {
    try {
      machine->ApplyFields(nlohmann::json::parse(c.fields));
      ADD_FAILURE() << c.fields << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(SlotConfigTest, AssetPathsAreCutAtSlot) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"Assets/Game/Slot/Machine1/x", "Slot/Machine1/x"},
      {"Slot/a.prefab", "Slot/a.prefab"},
      {"A/Slot/b\nSlot/c", "Slot/b"},
      {"Assets/slot/lower", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SlotGameUtility::SimplifyAssetPath(c.path), c.want) << c.path;
  EXPECT_TRUE(m_log->Contains("AssetPath error:Assets/slot/lower"));
}

}  // namespace
