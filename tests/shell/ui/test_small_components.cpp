// The small template components: effect levels and groups, the frame-rate overlay, the canvas
// size holder, and the press reporters seen from Lua.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/test_support.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/luahost/lua_fixture.h"
#include "shell/shell_fixture.h"
#include "ui/small_components.h"
#include "ui/ui_bindings.h"

using namespace ZvFramework;

namespace {

// Drives small UI components directly, through parsed templates and, in the second fixture, from
// Lua. The C++ tests fill a component's fields, let activation or a frame apply them, and then
// look at which objects are active or what was drawn. The effect level, the overlay's switch and
// count, and the first canvas holder are static, so TearDown puts them back before the engine is
// taken down; otherwise one test's level would decide what the next one sees.
class SmallComponentTest : public enginetest::EngineTest {
 protected:
  void TearDown() override {
    EffectLod::LodLevel = 3;
    DebugTools::isShowTools = false;
    DebugTools::m_fps = 0;
    GetCanvasSize::Ins = nullptr;
    EngineTest::TearDown();
  }
};

TEST_F(SmallComponentTest, EffectLevelsPickWhatShows) {
  struct Case {
    int level;
    bool high, middle, highShow, middleShow;
  };
  // Level 3 shows everything, level 2 drops the two high lists but keeps the middle ones, and
  // level 1 hides all four.
  for (const Case& c :
       {Case{3, true, true, true, true}, Case{2, false, true, false, true}, Case{1, false, false, false, false}}) {
    SCOPED_TRACE(c.level);
    EffectLod::LodLevel = c.level;
    engine::SceneObject* effect = engine::SceneObject::Create("Effect");
    auto make = [effect](const char* name, bool active) {
      engine::SceneObject* o = engine::SceneObject::Create(name, effect);
      o->SetActive(active);
      return o;
    };
    engine::SceneObject* high = make("high", true);
    engine::SceneObject* middle = make("middle", true);
    // The show lists start inactive and the other two start active, so both directions of the
    // switch are visible: level 3 must turn these on, level 1 must turn the others off.
    engine::SceneObject* highShow = make("highShow", false);
    engine::SceneObject* middleShow = make("middleShow", false);
    // The effect is inactive while its lists are filled, because the level is applied on
    // activation; no frame runs before the checks.
    effect->SetActive(false);
    auto* lod = effect->AddComponent<EffectLod>();
    // A null entry in a list is skipped and does not keep the other entries from being switched.
    lod->highList = {high, nullptr};
    lod->middleList = {middle};
    lod->highShowList = {highShow};
    lod->middleShowList = {middleShow};
    effect->SetActive(true);
    EXPECT_EQ(high->activeSelf(), c.high);
    EXPECT_EQ(middle->activeSelf(), c.middle);
    EXPECT_EQ(highShow->activeSelf(), c.highShow);
    EXPECT_EQ(middleShow->activeSelf(), c.middleShow);
  }
}

TEST_F(SmallComponentTest, EffectGroupsShowOneGroupByNumber) {
  engine::SceneObject* root = engine::SceneObject::Create("Root");
  engine::SceneObject* a = engine::SceneObject::Create("a", root);
  engine::SceneObject* b = engine::SceneObject::Create("b", root);
  auto* effects = root->AddComponent<EffectShowOrHide>();
  effects->HideAllEffect();  // a new component's group has no array
  effects->Effect = {std::vector<engine::SceneObject*>{a}, std::nullopt, std::vector<engine::SceneObject*>{b}};
  // Groups are numbered from 1, so 3 picks the third entry, the one holding b.
  effects->UpdateEffect(3);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  // 0, 4 and -1 lie outside the three groups, and 2 names the group without an array. Each hides
  // every object and shows none.
  for (int num : {0, 2, 4, -1}) {
    effects->UpdateEffect(num);
    EXPECT_FALSE(a->activeSelf()) << num;
    EXPECT_FALSE(b->activeSelf()) << num;
  }
}

// The lists come from the template as object paths, resolved when the effect is made.
TEST_F(SmallComponentTest, EffectListsAndGroupsComeFromTemplateFields) {
  // Templates name their components by type, so the types have to be registered before the
  // template is instantiated.
  RegisterUiToolkitComponents();
  EffectLod::LodLevel = 2;
  auto templ = engine::TemplateObject::Parse(R"({"name": "Effect", "components": [
      {"type": "EffectLod", "fields": {"highList": ["Glow", null, ""], "middleList": ["Sparks"],
                                       "highShowList": ["Extra"], "middleShowList": ["Parts/Trail", "Missing"]}},
      {"type": "EffectShowOrHide", "fields": {"Effect": [{"effects": ["Glow", "Sparks"]}, {}, null,
                                                          {"effects": ["Parts/Trail"]}]}}],
    "children": [{"name": "Glow"}, {"name": "Sparks"}, {"name": "Extra", "active": false},
                 {"name": "Parts", "children": [{"name": "Trail", "active": false}]}]})");
  ASSERT_TRUE(templ.has_value());
  zvtest::LogCapture log;
  engine::SceneObject* effect = templ->Instantiate();
  ASSERT_NE(effect, nullptr);
  auto child = [effect](const char* path) { return effect->transform().Find(path)->sceneObject(); };
  // At level 2 the high lists are off and the middle ones on: Glow is switched off, Extra stays
  // off, Sparks stays on and Trail is switched on.
  EXPECT_FALSE(child("Glow")->activeSelf());
  EXPECT_TRUE(child("Sparks")->activeSelf());
  EXPECT_FALSE(child("Extra")->activeSelf());
  EXPECT_TRUE(child("Parts/Trail")->activeSelf());
  EXPECT_TRUE(log.Contains("'Effect' finds no object at 'Missing'"));
  const auto* lod = effect->GetComponent<EffectLod>();
  // A JSON null keeps its place as a null entry, so list positions match the template. The path
  // 'Missing' is logged and likewise leaves a null at its index.
  ASSERT_EQ(lod->highList.size(), 3u);
  EXPECT_EQ(lod->highList[1], nullptr);
  EXPECT_EQ(lod->middleShowList[1], nullptr);

  auto* groups = effect->GetComponent<EffectShowOrHide>();
  ASSERT_EQ(groups->Effect.size(), 4u);
  // Both an object without "effects" and a JSON null become a group without an array, and they
  // still take up a number: Trail's group is the fourth.
  EXPECT_FALSE(groups->Effect[1].has_value());
  EXPECT_FALSE(groups->Effect[2].has_value());
  groups->UpdateEffect(1);
  EXPECT_TRUE(child("Glow")->activeSelf());
  EXPECT_TRUE(child("Sparks")->activeSelf());
  EXPECT_FALSE(child("Parts/Trail")->activeSelf());
  groups->UpdateEffect(2);  // a group without an array: everything hidden
  EXPECT_FALSE(child("Glow")->activeSelf());
  EXPECT_FALSE(child("Sparks")->activeSelf());
  groups->UpdateEffect(4);
  EXPECT_TRUE(child("Parts/Trail")->activeSelf());
  EXPECT_FALSE(child("Glow")->activeSelf());
}

TEST_F(SmallComponentTest, MalformedEffectFieldsRefuseTheTemplate) {
  RegisterUiToolkitComponents();
  // In turn: a string where a list belongs, a number as a path, a single group instead of a list,
  // a bare list instead of a group object, and a string as a group's effects.
  const char* bad[] = {
      R"({"type": "EffectLod", "fields": {"highList": "Glow"}})",
      R"({"type": "EffectLod", "fields": {"middleShowList": [3]}})",
      R"({"type": "EffectShowOrHide", "fields": {"Effect": {"effects": []}}})",
      R"({"type": "EffectShowOrHide", "fields": {"Effect": [["Glow"]]}})",
      R"({"type": "EffectShowOrHide", "fields": {"Effect": [{"effects": "Glow"}]}})",
  };
  for (const char* component : bad) {
    SCOPED_TRACE(component);
    auto templ = engine::TemplateObject::Parse(std::string(R"({"name": "Effect", "components": [)") + component + "]}");
    // Parsing accepts these fields, since the JSON is well formed. Their shape is checked when the
    // component is made, so Instantiate throws, and it must leave no half-built object in the
    // scene.
    ASSERT_TRUE(templ.has_value());
    EXPECT_THROW(templ->Instantiate(), std::runtime_error);
    EXPECT_EQ(engine::SceneObject::Find("Effect"), nullptr);
  }
}

TEST_F(SmallComponentTest, FrameRateIsCountedPerSecondAndDrawnByColour) {
  engine::SceneObject* tools = engine::SceneObject::Create("Tools");
  tools->AddComponent<DebugTools>();
  DebugTools::isShowTools = true;
  Step(1, 0.05);   // first active: the clock starts
  // The count is frames over elapsed time: 24 / 1.2 = 20, which is drawn with full red.
  Step(24, 0.05);  // 24 frames in 1.2 s
  EXPECT_EQ(DebugTools::GetFps(), 20);
  auto* overlay = tools->GetComponent<DebugTools>();
  EXPECT_EQ(overlay->drawnText, "FPS: 20");
  EXPECT_FLOAT_EQ(overlay->drawnColor.r, 1.0f);
  ASSERT_TRUE(overlay->label);
  EXPECT_EQ(overlay->label->fontSize(), 35);
  // Forty frames of 1/40 s make another second, enough for a new count. The check asks for 30 or
  // more, where the text has full green.
  Step(40, 1.0 / 40);
  EXPECT_GE(DebugTools::GetFps(), 30);
  EXPECT_FLOAT_EQ(overlay->drawnColor.g, 1.0f);
  DebugTools::isShowTools = false;
  // The switch is a plain static flag, so the label is hidden by the next frame and not by the
  // assignment.
  Step();
  EXPECT_FALSE(overlay->label->sceneObject()->activeSelf());
}

TEST_F(SmallComponentTest, CanvasSizeKeepsTheFirstInstance) {
  engine::SceneObject* first = engine::SceneObject::Create("Canvas");
  engine::RectTransform::Ensure(first)->SetSizeDelta({1920, 1080});
  auto* size = first->AddComponent<GetCanvasSize>();
  engine::SceneObject* second = engine::SceneObject::Create("Other");
  engine::RectTransform::Ensure(second)->SetSizeDelta({300, 200});
  auto* other = second->AddComponent<GetCanvasSize>();
  Step();
  // The second holder does not replace the first in Ins, yet it still measures its own rectangle.
  EXPECT_EQ(GetCanvasSize::Ins, size);
  EXPECT_FLOAT_EQ(size->canvasSizeX, 1920);
  EXPECT_FLOAT_EQ(other->canvasSizeY, 200);
}

class SmallComponentLuaTest : public zvtest::LuaShellTest {};

TEST_F(SmallComponentLuaTest, PressReportersCallLua) {
  engine::SceneObject* go = engine::SceneObject::Create("Hold");
  ASSERT_TRUE(Run(R"(
    local press = SceneObject.Find('Hold'):AddComponent('ButtonPointDown')
    press.onPressDown = function() downs = (downs or 0) + 1 end
    press.onPressUp = function(seconds) held = seconds end
    listener = NexoEventListener.Get(SceneObject.Find('Hold'))
    listener.onUpdate = function(obj) updates = (updates or 0) + 1; name = obj.name end
  )"));
  auto* press = go->GetComponent<ButtonPointDown>();
  ASSERT_NE(press, nullptr);
  StepFrames(3);
  engine::PointerEventData data(nullptr);
  press->OnPointerDown(data);
  EXPECT_TRUE(press->IsPointerDown());
  // The hold time passed to onPressUp is made of frame time: 75 / 30 = 2.5 seconds between down
  // and up.
  for (int i = 0; i < 75; ++i) engine::Player::Instance().StepFrame(1.0 / 30);  // 2.5 s
  press->OnPointerUp(data);
  EXPECT_EQ(Global<int>("downs"), 1);
  EXPECT_NEAR(Global<double>("held").value_or(0), 2.5, 1e-3);
  // The three frames stepped before the press call onUpdate as well, so 75 is a lower bound.
  EXPECT_GE(Global<int>("updates").value_or(0), 75);
  EXPECT_EQ(Global<std::string>("name"), "Hold");
}

}  // namespace
