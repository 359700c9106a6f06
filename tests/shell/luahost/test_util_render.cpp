// Util's drawing-order, tween and screen-geometry helpers, as the scripts call them.

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/input.h"
#include "engine/runtime/player.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "luahost/util_render.h"
#include "shell/luahost/lua_fixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using ZvFramework::UtilRender;

// Stands for the fish game's controller: found by its class name.
class FishController : public engine::Component {};

// Builds small scene trees, runs the Util helpers on them, some through Lua and some by calling
// UtilRender directly, and checks the orders, colours, text and positions that come out. Objects
// reach a script as Lua globals set before Run, and its results come back as globals read with
// Global. Tweens and video advance as Frames steps the player, so a test starts its helpers first,
// steps a chosen stretch of time and then looks. The screen and hit tests set the static
// resolution, platform and mouse state they depend on before they call.
class UtilRenderTest : public zvtest::LuaShellTest {
 protected:
  // Steps the shared player n times by dt seconds. Tests that want a finished tween step a little
  // past its length, 12 steps of 0.1 s for a 1 s roll, so rounding in the summed steps cannot
  // leave it just short of its end.
  void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine::Player::Instance().StepFrame(dt);
  }
  // Hands back the renderer rather than its object, because the tests compare sorting orders; the
  // object is still reachable through sceneObject().
  engine::SpriteRenderer* Sprite(const char* name, SceneObject* parent, int order) {
    auto* r = SceneObject::Create(name, parent)->AddComponent<engine::SpriteRenderer>();
    r->SetSortingOrder(order);
    return r;
  }
};

// The tree holds the distinct orders 5, 9, 12 and 20, which become 101, 102, 103 and 104 above the
// base of 100. Items that shared an order share the new one: the canvas and a both had 5 and both
// get 101.
TEST_F(UtilRenderTest, UpdateRenderOrderRenumbersDenselyAndKeepsTies) {
  const int fx = engine::SortingLayer::Add("Effect");
  SceneObject* root = SceneObject::Create("root");
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->SetSortingOrder(5);
  auto* a = Sprite("a", root, 5);
  auto* b = Sprite("b", root, 12);
  SceneObject* maskObject = SceneObject::Create("mask", root);
  auto* mask = maskObject->AddComponent<engine::SpriteMask>();  // a renderer too, order 9
  mask->SetSortingOrder(9);
  // With the custom range on, the back and front ends are numbered as items of their own. The
  // front end's 20 is the highest order in the tree and takes the last number, 104.
  mask->SetIsCustomRangeActive(true);
  mask->SetBackSortingOrder(9);
  mask->SetFrontSortingOrder(20);
  auto* plain = SceneObject::Create("plain", root)->AddComponent<engine::SpriteMask>();  // no range: ends untouched
  plain->SetSortingOrder(12);
  plain->SetFrontSortingOrder(77);
  lua->Vm()->SetGlobal("root", root);
  // The base itself is not handed out: numbering starts at 101, and the return value is the last
  // number given, so a caller can pass it on as the base of the next tree.
  ASSERT_TRUE(Run("top = Util.UpdateRenderOrder(root, 100, false)"));
  EXPECT_EQ(Global<int>("top"), 104);
  EXPECT_EQ(canvas->sortingOrder(), 101);
  EXPECT_EQ(a->sortingOrder(), 101);
  EXPECT_EQ(mask->sortingOrder(), 102);
  EXPECT_EQ(mask->backSortingOrder(), 102);
  EXPECT_EQ(b->sortingOrder(), 103);
  EXPECT_EQ(plain->sortingOrder(), 103);
  EXPECT_EQ(mask->frontSortingOrder(), 104);
  EXPECT_EQ(plain->frontSortingOrder(), 77);
  EXPECT_TRUE(UtilRender::sortingOrderList.empty());

  lua->Vm()->SetGlobal("fx", fx);
  // The layer form renumbers as well. The four distinct orders left by the first call, 101 to 104,
  // become 1 to 4 from base 0, hence the 4.
  ASSERT_TRUE(Run("top2 = Util.UpdateRenderOrderAndLayer(root, fx, 0, false)"));
  EXPECT_EQ(Global<int>("top2"), 4);
  EXPECT_EQ(a->sortingLayerID(), fx);
  EXPECT_EQ(canvas->sortingLayerID(), fx);
  EXPECT_EQ(mask->frontSortingLayerID(), fx);
  EXPECT_EQ(mask->backSortingLayerID(), fx);
  // A mask without a custom range keeps the layer of its ends too, just as its front order of 77
  // survived the first call.
  EXPECT_EQ(plain->frontSortingLayerID(), 0);
}

TEST_F(UtilRenderTest, TheFourOrdersOfTheExampleAndAnEmptyTree) {
  SceneObject* root = SceneObject::Create("root");
  // Two fives, a nine and a twelve make three distinct orders, so the highest number given is 103
  // and not 104.
  engine::SpriteRenderer* items[] = {Sprite("a", root, 5), Sprite("b", root, 5), Sprite("c", root, 9),
                                     Sprite("d", root, 12)};
  EXPECT_EQ(UtilRender::UpdateRenderOrder(root, 100, false), 103);
  const int expected[] = {101, 101, 102, 103};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i]->sortingOrder(), expected[i]) << i;
  // With nothing to number, the base comes back unchanged, so chained calls lose no numbers on an
  // empty tree.
  EXPECT_EQ(UtilRender::UpdateRenderOrder(SceneObject::Create("empty"), 7, false), 7);
}

TEST_F(UtilRenderTest, InactiveItemsCountOnlyWhenAsked) {
  SceneObject* root = SceneObject::Create("root");
  Sprite("on", root, 1);
  engine::SpriteRenderer* off = Sprite("off", root, 50);
  // The object is switched off, not the renderer, so this checks the object's active state as the
  // filter.
  off->sceneObject()->SetActive(false);
  // Just "on" is counted and gets 1. The inactive sprite is neither numbered nor allowed to use up
  // a number, and keeps its 50.
  EXPECT_EQ(UtilRender::UpdateRenderOrder(root, 0, false), 1);
  EXPECT_EQ(off->sortingOrder(), 50);
  // With the flag set, the orders 1 and 50 are both found and close up to 1 and 2.
  EXPECT_EQ(UtilRender::UpdateRenderOrder(root, 0, true), 2);
  EXPECT_EQ(off->sortingOrder(), 2);
}

// The lowest order in the tree, the canvas's 3, is compared with the floor. Below it, the whole
// tree shifts by the same amount, so gaps stay: with floor 10 the shift is 7, and 3 and 8 become
// 10 and 15. With the floor at 2 or -5 the tree already lies above it, nothing moves and the floor
// itself is returned.
TEST_F(UtilRenderTest, AdjustRenderOrderOnlyMovesTreesUp) {
  struct Case {
    int floor;
    int first, second, result;
  };
  // The result is the floor plus the shift (10 + 7 when the tree moves from 3 up to 10).
  const Case cases[] = {{10, 10, 15, 17}, {2, 3, 8, 2}, {-5, 3, 8, -5}};
  for (const Case& c : cases) {
    SceneObject* root = SceneObject::Create("root");
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(3);
    engine::SpriteRenderer* r = Sprite("r", root, 8);
    lua->Vm()->SetGlobal("root", root);
    lua->Vm()->SetGlobal("floor", c.floor);
    ASSERT_TRUE(Run("result = Util.AdjustRenderOrder(root, floor, true)"));
    // The result is not the tree's top order: in the first case it is 17 while the highest order
    // is 15.
    EXPECT_EQ(Global<int>("result"), c.result) << c.floor;
    EXPECT_EQ(canvas->sortingOrder(), c.first) << c.floor;
    EXPECT_EQ(r->sortingOrder(), c.second) << c.floor;
    engine::Object::DestroyImmediate(root);
  }
}

TEST_F(UtilRenderTest, ItemOrdersOfEveryKindAndZeroForOthers) {
  SceneObject* root = SceneObject::Create("root");
  auto* mask = root->AddComponent<engine::SpriteMask>();
  mask->SetBackSortingOrder(4);
  mask->SetFrontSortingOrder(6);
  auto* canvas = SceneObject::Create("c", root)->AddComponent<engine::Canvas>();
  lua->Vm()->SetGlobal("mask", mask);
  lua->Vm()->SetGlobal("canvas", canvas);
  lua->Vm()->SetGlobal("root", root);
  // The script goes through the item kinds in turn. A mask's ends are reached by wrapping the mask
  // in SpriteMaskBack or SpriteMaskFront, while a canvas is passed as it is. A string is accepted
  // without raising an error, which Run would report as a failure. The three-argument calls come
  // last and work on the whole tree, so they overwrite the 12 just given to the canvas.
  ASSERT_TRUE(Run(R"(
    back = Util.GetRenderOrder(SpriteMaskBack.New(mask))
    front = Util.GetRenderOrder(SpriteMaskFront.New(mask))
    Util.SetRenderOrder(SpriteMaskFront.New(mask), 30)
    Util.SetRenderOrder(canvas, 12)
    other = Util.GetRenderOrder(root)
    Util.SetRenderOrder("nothing", 3)
    Util.SetRenderOrder(root, 9, false)
    Util.SetRenderLayer(root, "Default", false))"));
  EXPECT_EQ(Global<int>("back"), 4);
  EXPECT_EQ(Global<int>("front"), 6);
  // The tree call with 9 came after this 30 was set and left the front end alone; this mask has no
  // custom range switched on.
  EXPECT_EQ(mask->frontSortingOrder(), 30);
  // A scene object is not an orderable item itself, so asking for its order gives 0.
  EXPECT_EQ(Global<int>("other"), 0);
  EXPECT_EQ(canvas->sortingOrder(), 9);  // the tree form set it afterwards
  EXPECT_EQ(mask->sortingOrder(), 9);
}

TEST_F(UtilRenderTest, ScriptsReachTheSharedListAndTheComparer) {
  SceneObject* root = SceneObject::Create("root");
  auto* mask = root->AddComponent<engine::SpriteMask>();
  mask->SetBackSortingOrder(4);
  auto* canvas = SceneObject::Create("c", root)->AddComponent<engine::Canvas>();
  canvas->SetSortingOrder(12);
  engine::SpriteRenderer* sprite = Sprite("s", root, 7);
  lua->Vm()->SetGlobal("mask", mask);
  lua->Vm()->SetGlobal("canvas", canvas);
  lua->Vm()->SetGlobal("sprite", sprite);
  lua->Vm()->SetGlobal("root", root);
  // The comparer returns the difference of the two orders, not just a sign: 12 - 4 = 8 for canvas
  // against mask back. Anything without an order counts as 0, so the string gives 7 - 0 = 7 and
  // nil gives 0 - 12 = -12.
  ASSERT_TRUE(Run(R"(
    local cmp = Util.sortingOrderComparer
    d1 = cmp:Compare(canvas, SpriteMaskBack.New(mask))
    d2 = cmp:Compare(sprite, "nothing")
    d3 = ArrayListOrderSort.New():Compare(nil, canvas)
    list = Util.sortingOrderList
    before = list.Count
    list:Add(canvas)
    list:Add(SpriteMaskBack.New(mask))
    seen = Util.sortingOrderList.Count
    first = Util.GetRenderOrder(Util.sortingOrderList[0]) == 12 and Util.sortingOrderList[0].sortingOrder == 12)"));
  EXPECT_EQ(Global<int>("d1"), 8);
  EXPECT_EQ(Global<int>("d2"), 7);
  EXPECT_EQ(Global<int>("d3"), -12);
  EXPECT_EQ(Global<int>("before"), 0);
  // What the scripts add is in the one list the renumbering works on.
  EXPECT_EQ(Global<int>("seen"), 2);
  EXPECT_EQ(Global<bool>("first"), true);
  ASSERT_EQ(UtilRender::sortingOrderList.size(), 2u);
  EXPECT_EQ(UtilRender::sortingOrderList[1].kind, ZvFramework::RenderItem::Kind::MaskBack);
  // The list still holds the script's two entries when the renumbering starts. They must not be
  // counted: the mask's back order of 4 would be a fourth distinct value beside 0, 7 and 12, and
  // the result would be 4 instead of 3.
  ASSERT_TRUE(Run("top = Util.UpdateRenderOrder(root, 0, false); after = list.Count"));
  EXPECT_EQ(Global<int>("after"), 0);  // emptied by the renumbering
  EXPECT_EQ(Global<int>("top"), 3);    // mask 0, sprite 7, canvas 12
  EXPECT_EQ(canvas->sortingOrder(), 3);
}

TEST_F(UtilRenderTest, RollTextShowsTheFinalValueInEachFormat) {
  struct Case {
    bool pad, space;
    const char* text;
  };
  // The space flag groups thousands with a comma, the pad flag fills up to nine digits with zeros,
  // and with neither the plain number is shown.
  const Case cases[] = {{false, true, "1,234"}, {true, false, "000001234"}, {false, false, "1234"}};
  std::vector<engine::Text*> labels;
  for (const Case& c : cases) {
    auto* label = SceneObject::Create("label")->AddComponent<engine::Text>();
    labels.push_back(label);
    lua->Vm()->SetGlobal("label", label);
    lua->Vm()->SetGlobal("pad", c.pad);
    lua->Vm()->SetGlobal("space", c.space);
    ASSERT_TRUE(Run("Util.RollText(0, 1234, 1, label, pad, space)"));
    Frames(12, 0.1);
    EXPECT_EQ(label->text(), c.text);
  }
  // The sequences stay after completing (not auto-killed) until their labels go.
  EXPECT_EQ(engine::tween::TweenManager::Instance().TotalActiveTweens(), 3);
  // Destroying the labels does not by itself settle the count; the test steps one more frame
  // before it expects the sequences to be gone.
  for (engine::Text* label : labels) engine::Object::DestroyImmediate(label->sceneObject());
  Frames(1, 0.1);
  EXPECT_EQ(engine::tween::TweenManager::Instance().TotalActiveTweens(), 0);
  EXPECT_EQ(UtilRender::RollLabel(7.9, false, true), "07");  // "0,0" keeps two digits
  // Values are rounded down, not cut towards zero: 7.9 shows as 7, but -0.5 shows as -1.
  EXPECT_EQ(UtilRender::RollLabel(-0.5, false, false), "-1");
}

TEST_F(UtilRenderTest, RollTextV2AndSlotToReturnTheirTweens) {
  auto* label = SceneObject::Create("label")->AddComponent<engine::Text>();
  lua->Vm()->SetGlobal("label", label);
  // The script keeps the value of each callback in a table, so the test can look at the last one
  // at any moment. The ends 10.5 and 20.9 are fractional to show that the label drops the
  // fraction.
  ASSERT_TRUE(Run(R"(
    seen = {}
    roll = Util.RollTextV2(10.5, 20.9, 1, label, false, false)
    slot = Util.SlotTo(0, 100, 1, function(v) seen[#seen + 1] = v end))"));
  Frames(5, 0.1);
  ASSERT_TRUE(Run("half = seen[#seen]"));
  // At half time out-quadratic gives 1 - 0.5 * 0.5 = 0.75 of the way to 100; a linear tween would
  // stand at 50.
  EXPECT_NEAR(Global<double>("half").value_or(0), 75.0, 1e-3);  // out-quadratic at half time
  Frames(6, 0.1);
  // Unlike the sequences of RollText, this tween is no longer active once it has completed.
  ASSERT_TRUE(Run("last = seen[#seen]; done = not roll:IsActive()"));
  EXPECT_NEAR(Global<double>("last").value_or(0), 100.0, 1e-4);
  EXPECT_EQ(Global<bool>("done"), true);
  EXPECT_EQ(label->text(), "20");
}

TEST_F(UtilRenderTest, FlashesFadesFillsAndScales) {
  SceneObject* go = SceneObject::Create("fx");
  SceneObject* child = SceneObject::Create("child", go);
  SceneObject* hidden = SceneObject::Create("hidden", go);
  auto* image = child->AddComponent<engine::Image>();
  auto* sr = go->AddComponent<engine::SpriteRenderer>();
  auto* hiddenSr = hidden->AddComponent<engine::SpriteRenderer>();
  hidden->SetActive(false);
  go->AddComponent<engine::CanvasGroup>();
  image->SetFillAmount(0.0f);
  lua->Vm()->SetGlobal("go", go);
  lua->Vm()->SetGlobal("image", image);
  // All the effects start before a frame is stepped, so they run side by side over the same
  // second.
  ASSERT_TRUE(Run(R"(
    Util.SetColor(image, 1)
    Util.SetFillAmount(image, 1, 0.5)
    Util.ChangeFxScale(go, 3, 1)
    Util.Fade(go, 1, true)
    fade = Util.CanvasGroupSetFade(go, 0.2, 1))"));
  // The red is set at once, before any frame, and then blends back to white; at half time the
  // green channel has begun to rise.
  EXPECT_EQ(image->color(), engine::Color::red);
  Frames(5, 0.1);
  // Half of the second towards a target of 0.5 gives 0.25.
  EXPECT_NEAR(image->fillAmount(), 0.25f, 1e-4);  // linear
  EXPECT_GT(image->color().g, 0.0f);
  Frames(6, 0.1);
  EXPECT_EQ(image->color(), engine::Color::white);
  EXPECT_EQ(child->transform().GetLocalScale(), Vector3(3, 3, 3));
  // Scaling reaches inactive children, whereas the fade below skips them, so the same hidden
  // object shows both rules.
  EXPECT_EQ(hidden->transform().GetLocalScale(), Vector3(3, 3, 3));
  EXPECT_FLOAT_EQ(sr->color().a, 0.0f);
  EXPECT_FLOAT_EQ(hiddenSr->color().a, 1.0f);  // inactive objects do not fade
  EXPECT_FLOAT_EQ(go->GetComponent<engine::CanvasGroup>()->alpha(), 0.2f);
}

TEST_F(UtilRenderTest, PathHelpersReverseOffsetAndReportWaypoints) {
  SceneObject* fish = SceneObject::Create("fish");
  lua->Vm()->SetGlobal("fish", fish);
  // ReversePath negates x and y but keeps z and the order of the points: (1, 2, 3) becomes (-1,
  // -2, 3). OffsetPath shifts the points of a path tween that already exists and ignores the z of
  // the offset, so the 99 leaves z at 0.
  ASSERT_TRUE(Run(R"(
    local rev = Util.ReversePath({Vector3.New(1, 2, 3), Vector3.New(-4, 5, 6)})
    r1x, r1y, r1z, r2x = rev[0].x, rev[0].y, rev[0].z, rev[1].x  -- lists count from 0
    reached = {}
    path = Tweens.Path(fish, {Vector3.New(1, 0, 0), Vector3.New(2, 0, 0)}, 1)
    path:SetEase(Tween.Ease.Linear)
    Util.TweenOnWaypointChange(path, function(i) reached[#reached + 1] = i end)
    local wps = Util.OffsetPath(path, Vector3.New(0, 10, 99))
    w1y, w1z = wps[0].y, wps[0].z)"));
  EXPECT_EQ(Global<double>("r1x"), -1.0);
  EXPECT_EQ(Global<double>("r1y"), -2.0);
  EXPECT_EQ(Global<double>("r1z"), 3.0);
  EXPECT_EQ(Global<double>("r2x"), 4.0);
  EXPECT_EQ(Global<double>("w1y"), 10.0);
  EXPECT_EQ(Global<double>("w1z"), 0.0);
  Frames(12, 0.1);
  ASSERT_TRUE(Run("n = #reached; last = reached[#reached]"));
  // Two waypoints give three reports, the last with index 2, so the count does not equal the
  // number of points passed in.
  EXPECT_EQ(Global<int>("n"), 3);
  EXPECT_EQ(Global<int>("last"), 2);
  // The fish ends at y = 10, which shows that OffsetPath changed the path the tween follows and
  // not just the list it returned.
  EXPECT_EQ(fish->transform().GetPosition(), Vector3(2, 10, 0));
}

TEST_F(UtilRenderTest, AnglesAndRotatedOffsets) {
  struct Case {
    Vector3 to;
    float angle;
  };
  // The angle is the usual counter-clockwise one less 360, except that straight right stays 0. Up
  // is 90 - 360 = -270 and the diagonal (1, 1) is 45 - 360 = -315.
  const Case cases[] = {
      {{0, 1, 0}, -270.0f}, {{0, -1, 0}, -90.0f}, {{1, 0, 0}, 0.0f}, {{-1, 0, 0}, -180.0f}, {{1, 1, 0}, -315.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(UtilRender::Angle2D(Vector3::zero, c.to), c.angle, 1e-3) << c.to.x << "," << c.to.y;
  }
  ASSERT_TRUE(Run("local p = Util.GetHeiDongPoin(Vector3.New(1, 0, 0), Vector3.New(1, 1, 0), 90) px, py = p.x, p.y"));
  // The result is the turned offset alone, without the first point added back; with it, x would be
  // 2. The fallback of 9 makes a missing global fail instead of passing as a plausible number.
  EXPECT_NEAR(Global<double>("px").value_or(9), 1.0, 1e-5);  // (0, 1) turned 90 degrees clockwise
  EXPECT_NEAR(Global<double>("py").value_or(9), 0.0, 1e-5);
}

TEST_F(UtilRenderTest, PointToOutScreenPicksTheNearSideOrTheOneAsked) {
  engine::Screen::SetResolution(800, 600);
  SceneObject* camObject = SceneObject::Create("cam");
  camObject->transform().SetPosition({0, 0, -10});
  auto* cam = camObject->AddComponent<engine::Camera>();
  cam->SetOrthographicSize(3.0f);  // 100 pixels per unit
  SceneObject* fish = SceneObject::Create("fish");
  struct Case {
    Vector3 at;
    int toDir;
    float screenX;
  };
  // World x = 0 lies at pixel 400. A fish at x = 5 is at pixel 900, already past the right edge,
  // so it goes to 900 + 50 = 950, while one at x = 1 goes to 800 + 50 = 850. Direction 0 picks the
  // nearer side, 1 forces the left and 2 the right, whichever half the fish is in.
  const Case cases[] = {
      {{-1, 0, 0}, 0, -50},   // left of centre, inside: -bodyWidth
      {{-5, 0, 0}, 0, -150},  // already left of the screen: p.x - bodyWidth
      {{1, 0, 0}, 0, 850},   {{5, 0, 0}, 0, 950}, {{-1, 0, 0}, 2, 850}, {{1, 0, 0}, 1, -50},
  };
  for (const Case& c : cases) {
    fish->transform().SetPosition(c.at);
    const Vector3 out = UtilRender::PointToOutScreen(cam, fish, 50.0f, c.toDir, false);
    EXPECT_NEAR(cam->WorldToScreenPoint(out).x, c.screenX, 1e-2) << c.at.x << " dir " << c.toDir;
    EXPECT_NEAR(out.y, 0.0f, 1e-5);
  }
  // With the random flag the height is no longer the fish's own. The test can only bound it, by
  // the camera's half height of 3 with a little room for rounding.
  const Vector3 random = UtilRender::PointToOutScreen(cam, fish, 50.0f, 1, true);
  EXPECT_GE(random.y, -3.0f - 1e-4f);
  EXPECT_LE(random.y, 3.0f + 1e-4f);
}

TEST_F(UtilRenderTest, HitTestsFindTheFishAndThe3DObject) {
  engine::Screen::SetResolution(800, 600);
  // On this platform the pointer is the mouse; on Android, further down, a touch is needed and the
  // mouse position is not used.
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  SceneObject* camObject = SceneObject::Create("cam");
  camObject->SetTag("MainCamera");
  camObject->transform().SetPosition({0, 0, -10});
  auto* cam = camObject->AddComponent<engine::Camera>();
  SceneObject* fish = SceneObject::Create("fish_12");
  fish->AddComponent<FishController>();
  SceneObject* body = SceneObject::Create("body", fish);
  // The collider sits on a child, yet the name reported is that of the ancestor with the
  // FishController, here fish_12.
  body->AddComponent<engine::BoxCollider2D>();
  // Pixel (400, 300) is the centre of the screen and so the world origin, where the fish stands.
  engine::Input::SetMousePosition({400, 300, 0});
  ASSERT_TRUE(Run("name = Util.GetColliderName()"));
  EXPECT_EQ(Global<std::string>("name"), "fish_12");
  engine::Input::SetMousePosition({10, 10, 0});
  // A miss is reported as the string "0", not as an empty name.
  EXPECT_EQ(UtilRender::GetColliderName(), "0");
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_EQ(UtilRender::GetColliderName(), "0");  // no touch

  // The 3D check filters by the layer with this name. The boss is hit while on layer 9 and missed
  // at the same spot once it is moved to layer 0.
  engine::LayerMask::SetLayerName(9, "3D");
  SceneObject* boss = SceneObject::Create("boss");
  boss->SetLayer(9);
  boss->AddComponent<engine::BoxCollider>();
  const engine::RaycastHit hit = UtilRender::Check2DHit3D(Vector3::zero, cam, cam);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider->GetName(), "boss");
  boss->SetLayer(0);
  EXPECT_FALSE(UtilRender::Check2DHit3D(Vector3::zero, cam, cam));
  EXPECT_TRUE(UtilRender::IsPointerOverUIObject());  // no event system
}

TEST_F(UtilRenderTest, ShandianLianStretchesTheChainBetweenItsEnds) {
  SceneObject* target = SceneObject::Create("target");
  SceneObject* from = SceneObject::Create("from");
  SceneObject* chain = SceneObject::Create("chain");
  auto* rect = chain->AddComponent<engine::RectTransform>();
  target->transform().SetPosition({0, 0, 0});
  from->transform().SetPosition({3, 4, 0});
  UtilRender::ShandianLian(target, from, chain);
  // The ends are 5 apart (3, 4, 5), so the width is 5 * 540 = 2700; the height is set to 216. The
  // chain itself is placed at the midpoint of the two ends.
  EXPECT_EQ(rect->sizeDelta(), engine::Vector2(5 * 540.0f, 216.0f));
  EXPECT_EQ(chain->transform().GetPosition(), Vector3(1.5f, 2, 0));
  // From the higher end (from) down to target: (-0.6, -0.8), 53.13 degrees from the left.
  EXPECT_NEAR(chain->transform().GetLocalEulerAngles().z, 53.1301f, 1e-2);
}

TEST_F(UtilRenderTest, VideoHelpersReachTheObjectsPlayer) {
  engine::VideoClip clip("intro", 2, 10.0);
  SceneObject* screen = SceneObject::Create("screen");
  auto* player = screen->AddComponent<engine::VideoPlayer>();
  player->SetClip(&clip);
  player->SetIsLooping(true);
  lua->Vm()->SetGlobal("player", player);
  lua->Vm()->SetGlobal("screen", screen);
  // The callback runs at each loop point, so the script counts loops. The clip has 2 frames at 10
  // per second and wraps after 0.2 s and 0.4 s within the half second played.
  ASSERT_TRUE(Run("loops = 0; Util.VideoLoopPointReached(player, function() loops = loops + 1 end)"));
  Frames(6, 0.1);  // prepared on the first frame, then 0.5 s of a 0.2 s clip
  EXPECT_EQ(Global<int>("loops"), 2);
  // A looping player would not end by itself, so the stop seen below comes from this call. It
  // takes the object holding the player, where the loop helper took the player.
  ASSERT_TRUE(Run("Util.VedioStop(screen)"));
  EXPECT_FALSE(player->isPlaying());
}

}  // namespace
