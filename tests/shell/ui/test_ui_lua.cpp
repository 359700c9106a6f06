// The toolkit as the scripts reach it.

#include <gtest/gtest.h>

#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/luahost/lua_fixture.h"
#include "ui/number_utils.h"

namespace {

// Runs short scripts in the shell's Lua state and checks the toolkit from both sides. A test
// creates its scene objects in C++ first, as the scripts look them up by name; the script adds
// components, sets fields and callbacks and leaves its results in Lua globals, which the test
// reads back with Global. The culture of NumberUtils is static and one script changes it, so this
// fixture's TearDown resets it.
class UiLuaTest : public zvtest::LuaShellTest {
 protected:
  void TearDown() override {
    Slots::UI::Tools::NumberUtils::ResetCulture();
    LuaShellTest::TearDown();
  }
};

TEST_F(UiLuaTest, NumberUtilsFormatsFromScripts) {
  ASSERT_TRUE(Run(R"(
    a = Slots.UI.Tools.NumberUtils.GetKMBCoins(1500, 1000, 'x')
    b = NumberUtils.GetMBCoins(12345678, 0)
    c = NumberUtils.GetKMBCoins(500, 0) == nil
    d = NumberUtils.GetFormattedInteger(1234567)
    NumberUtils.SetCulture('de-DE')
    e = NumberUtils.GetKMBCoinsDecimal(15550, 1000)
    f = NumberUtils.CurrentCulture
  )"));
  EXPECT_EQ(Global<std::string>("a"), "x1.5K");
  // 12345678 / 1000000 = 12.345678 is cut after two decimals; rounding would give 12.35M.
  EXPECT_EQ(Global<std::string>("b"), "12.34M");
  EXPECT_EQ(Global<bool>("c"), true);
  EXPECT_EQ(Global<std::string>("d"), "1,234,567");
  // 15550 / 1000 = 15.55 is rounded to one decimal here, and the decimal comma comes from the
  // de-DE culture set just before. The strings above were made before that call, so they keep the
  // point and the grouping commas.
  EXPECT_EQ(Global<std::string>("e"), "15,6K");
  EXPECT_EQ(Global<std::string>("f"), "de-DE");
}

TEST_F(UiLuaTest, RollingLabelCallsBackIntoLua) {
  engine::SceneObject* label = engine::SceneObject::Create("Label");
  label->AddComponent<engine::Text>();
  ASSERT_TRUE(Run(R"(
    local go = SceneObject.Find('Label')
    label = go:AddComponent('UIFormattedInteger')
    hits = {}
    label:RegisterValueCallback(100, function(i, t, s) hits[#hits + 1] = i .. ':' .. t end)
    label.OnRollingFinishedAction = function(v) finished = v end
    label:SetNumber(1000)
  )"));
  // The label rolls towards 1000 over several frames. Forty are enough to finish, as the finished
  // callback's value shows.
  StepFrames(40);
  ASSERT_TRUE(Run("status = label.Status; first = hits[1]"));
  EXPECT_EQ(Global<int>("finished"), 1000);
  // The callback gets an index counted from 0, then the registered value: the first hit is index 0
  // for the value 100.
  EXPECT_EQ(Global<std::string>("first"), "0:100");
  EXPECT_EQ(Global<int>("status"), 0);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "1,000");
}

}  // namespace

namespace {

class UiListLuaTest : public zvtest::LuaShellTest {};

TEST_F(UiListLuaTest, AThousandRoomsKeepOnlyTheVisibleItems) {
  engine::SceneObject* view = engine::SceneObject::Create("Rooms");
  engine::RectTransform::Ensure(view)->SetSizeDelta({600.0f, 400.0f});
  view->AddComponent<engine::Image>();
  engine::SceneObject* item = engine::SceneObject::Create("Room", view);
  engine::RectTransform::Ensure(item)->SetSizeDelta({600.0f, 100.0f});
  ASSERT_TRUE(Run(R"(
    local go = SceneObject.Find('Rooms')
    list = go:AddComponent('ScrollView')
    list.template = go:Find('Room')
    list.ElementSize = Vector2.New(600, 100)
    list.Direction = 1
    list.Total = 1000
    names = {}
    list.SetElement = function(item, index) names[#names + 1] = 'room ' .. index end
  )"));
  // The fields are set by the script above before Initialize, which makes the visible items at
  // once, so no frame has to run before the count is read.
  ASSERT_TRUE(Run("list:Initialize(); count = list.ItemCount; first = names[1]; n = #names"));
  // A view 400 high shows 400 / 100 = 4 items of the 1000. SetElement runs once for each item
  // made, and its index counts from 1.
  EXPECT_EQ(Global<int>("count"), 4);
  EXPECT_EQ(Global<int>("n"), 4);
  EXPECT_EQ(Global<std::string>("first"), "room 1");
}

}  // namespace

namespace {

class UiHelperLuaTest : public zvtest::LuaShellTest {};

TEST_F(UiHelperLuaTest, AddClickAddsAButtonThatCallsTheNamedFunction) {
  engine::SceneObject* go = engine::SceneObject::Create("Spin");
  ASSERT_TRUE(Run(R"(
    Lobby = {}
    function Lobby.OnSpin(obj, text) clicked = obj.name .. '/' .. text end
    UIUtility.AddClick(SceneObject.Find('Spin'), 'Lobby.OnSpin', 'bet')
    NexoExtension.SetLocalPosition(SceneObject.Find('Spin'), 1, 2, 3)
    y = NexoExtension.GetLocalPositionY(SceneObject.Find('Spin'))
  )"));
  // The object had no Button; AddClick put one on it. The function is named by its dotted path,
  // and a click passes it the object and the text given to AddClick.
  auto* button = go->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  button->onClick().Invoke();
  EXPECT_EQ(Global<std::string>("clicked"), "Spin/bet");
  EXPECT_EQ(Global<double>("y"), 2.0);
}

}  // namespace

namespace {

class UiViewLuaTest : public zvtest::LuaShellTest {};

TEST_F(UiViewLuaTest, ListViewFillsRowsWithTheScriptsValues) {
  engine::SceneObject* view = engine::SceneObject::Create("Lobby");
  engine::RectTransform::Ensure(view)->SetSizeDelta({500.0f, 300.0f});
  engine::SceneObject* row = engine::SceneObject::Create("Row", view);
  engine::RectTransform::Ensure(row)->SetSizeDelta({500.0f, 100.0f});
  ASSERT_TRUE(Run(R"(
    local go = SceneObject.Find('Lobby')
    list = go:AddComponent('ListView')
    list.itemTemplate = go:Find('Row')
    list.itemSize = Vector2.New(100, 100)
    rows = {}
    list.OnItemUpdate = function(item, data) rows[#rows + 1] = data.index .. '=' .. tostring(data.data) end
    local rooms = {}
    for i = 1, 1000 do rooms[i] = 'room' .. i end
    list:SetData(rooms)
    count = list.Count
    made = list.ScrollView.ItemCount
    first, third = rows[1], rows[3]
  )"));
  EXPECT_EQ(Global<int>("count"), 1000);
  // 300 / 100 = 3 rows are made for the 1000 values. The view is 500 wide, so laying them out
  // sideways would have given 5.
  EXPECT_EQ(Global<int>("made"), 3);
  // data.index counts from 1 like the Lua table, so each row pairs with the value at the same
  // index in rooms.
  EXPECT_EQ(Global<std::string>("first"), "1=room1");
  EXPECT_EQ(Global<std::string>("third"), "3=room3");
}

TEST_F(UiViewLuaTest, ProgressGradientSkewAndLayoutFromScripts) {
  engine::SceneObject* bar = engine::SceneObject::Create("Bar");
  engine::RectTransform::Ensure(bar)->SetSizeDelta({200.0f, 100.0f});
  // The script sets the progress and reads the result from the Image's fillAmount, so the Image
  // has to be there first.
  bar->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    local go = SceneObject.Find('Bar')
    local progress = go:AddComponent('UIProgressBar')
    progress:SetProgress(30, 120)
    fill = go:GetComponent('Image').fillAmount
    progress.value = 7
    clamped = progress.value
    local gradient = go:AddComponent('UIGradient')
    gradient:SetColors(Color.New(1, 0, 0, 1), Color.New(0, 0, 1, 1))
    mid = gradient:ColorAt(0.5).b
    local skew = go:AddComponent('UISkewImage')
    skew:SetSkew(45, 0)
    topLeftX = skew:SkewedCorners()[1].x  -- arrays from the shell count from 0
    local rect = go:GetComponent('RectTransform')
    rect.sizeDelta = Vector2.New(300, 50)
    width = rect.width
    go:GetComponent('Image').grey = true
    grey = go:GetComponent('Image').grey
  )"));
  // 30 of 120 is 0.25. Setting value directly to 7 is clamped to 1, and halfway between red and
  // blue the blue part is 0.5.
  EXPECT_NEAR(Global<double>("fill").value_or(-1), 0.25, 1e-6);
  EXPECT_EQ(Global<double>("clamped"), 1.0);
  EXPECT_NEAR(Global<double>("mid").value_or(-1), 0.5, 1e-6);
  // The corners are taken while the bar is still 200 x 100; the script resizes it to 300 x 50
  // afterwards.
  EXPECT_NEAR(Global<double>("topLeftX").value_or(0), 0.0, 1e-3);  // -100 + tan(45) * 100
  EXPECT_EQ(Global<double>("width"), 300.0);
  EXPECT_EQ(Global<bool>("grey"), true);
}

}  // namespace
