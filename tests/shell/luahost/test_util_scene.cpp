// The Util facade's scene helpers: components by class, layers, rectangles, the GM panel, the
// guide entry points and spawn pools; and what the scripts reach of them.

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/physics/layer_mask.h"
#include "engine/pool/spawn_pool.h"
#include "engine/pool/spawn_pools.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "luahost/util.h"
#include "shell/luahost/lua_fixture.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;
using engine::SceneObject;

namespace {

// Exercises the Util scene helpers on objects made by each test and checks the objects, the log
// and the pools afterwards. Most tests call the C++ side directly; the last one makes the calls
// from Lua and reads the results back as globals. Removed components and destroyed pools disappear
// at the end of a frame, so those tests step a frame before they look. Where a helper refuses its
// input, a LogCapture opened before the call shows the message it logged.
class UtilSceneTest : public zvtest::ShellTest {};

TEST_F(UtilSceneTest, GetFindsTheComponentOnTheDescendant) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* a = SceneObject::Create("a", root);
  SceneObject* b = SceneObject::Create("b", a);
  auto* button = b->AddComponent<engine::Button>();
  auto* text = root->AddComponent<engine::Text>();

  // The same path lookup is checked from an object, a transform and a component, which need not be
  // the one looked for: the start here is a Text and the result a Button.
  EXPECT_EQ(Util::Get<engine::Button>(root, "a/b"), button);
  EXPECT_EQ(Util::Get<engine::Button>(&root->transform(), "a/b"), button);
  EXPECT_EQ(Util::Get<engine::Button>(static_cast<engine::Component*>(text), "a/b"), button);
  // An empty path means the starting object itself.
  EXPECT_EQ(Util::Get<engine::Text>(root, ""), text);
  EXPECT_EQ(Util::Get<engine::Button>(root, "a"), nullptr);    // no such component there
  EXPECT_EQ(Util::Get<engine::Button>(root, "a/x"), nullptr);  // no such descendant
  // The cast chooses the overload, since a bare nullptr would fit more than one. Each of them has
  // to answer null for a null start.
  EXPECT_EQ(Util::Get<engine::Button>(static_cast<SceneObject*>(nullptr), "a/b"), nullptr);
  EXPECT_EQ(Util::Get<engine::Button>(static_cast<engine::Transform*>(nullptr), "a/b"), nullptr);

  // The by-name form that scripts use follows the same rules, with the component class given as a
  // string.
  EXPECT_EQ(Util::Get(root, "a/b", "Button"), button);
  EXPECT_EQ(Util::Get(text, "a/b", "Button"), button);
  EXPECT_EQ(Util::Get(root, "a/b", "Toggle"), nullptr);
  EXPECT_EQ(Util::Get(static_cast<SceneObject*>(nullptr), "a/b", "Button"), nullptr);
}

TEST_F(UtilSceneTest, AddReplacesEveryComponentOfItsClass) {
  SceneObject* go = SceneObject::Create("go");
  // A Ref compares equal to nullptr once its component has been destroyed, which lets the test
  // watch the old components go; a raw pointer would dangle.
  engine::Ref<engine::Button> first = go->AddComponent<engine::Button>();
  engine::Ref<engine::Button> second = go->AddComponent<engine::Button>();
  engine::Ref<engine::Text> other = go->AddComponent<engine::Text>();

  engine::Ref<engine::Button> added = Util::Add<engine::Button>(go);
  ASSERT_NE(added.Get(), nullptr);
  // Compared before the frame is stepped, while the old components still exist, so a reused
  // address cannot make the new one look like an old one.
  EXPECT_NE(added.Get(), first.Get());
  EXPECT_NE(added.Get(), second.Get());
  StepFrames(1);  // the old ones go at the end of the frame
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(other, nullptr);
  // Both earlier buttons were replaced by a single one, and the Text, being of another class, was
  // left in place.
  ASSERT_EQ(go->GetComponents<engine::Button>().size(), 1u);
  EXPECT_EQ(Util::Get<engine::Button>(go, ""), added.Get());
  EXPECT_EQ(Util::Add<engine::Button>(static_cast<SceneObject*>(nullptr)), nullptr);

  // By name, as the scripts call it.
  engine::Component* byName = Util::Add(go, "Button");
  ASSERT_NE(byName, nullptr);
  StepFrames(1);
  // The button from the templated call is itself replaced by the call by name, so both forms
  // follow the same rule.
  EXPECT_EQ(added, nullptr);
  ASSERT_EQ(go->GetComponents<engine::Button>().size(), 1u);
  EXPECT_EQ(go->GetComponent<engine::Button>(), byName);

  zvtest::LogCapture log;
  EXPECT_EQ(Util::Add(go, "NoSuchComponent"), nullptr);
  EXPECT_TRUE(log.Contains("NoSuchComponent"));
  // Removal waits for the end of the frame, so without this step a button wrongly marked for
  // removal would still look present.
  StepFrames(1);
  EXPECT_EQ(go->GetComponent<engine::Button>(), byName);  // an unknown name leaves the object alone
}

TEST_F(UtilSceneTest, SetLayerReachesEveryDescendant) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* child = SceneObject::Create("child", root);
  SceneObject* grandchild = SceneObject::Create("grandchild", child);
  SceneObject* other = SceneObject::Create("other");
  child->SetActive(false);  // inactive ones too

  Util::SetLayer(root, 5);
  EXPECT_EQ(Util::GetLayer(root), 5);
  EXPECT_EQ(Util::GetLayer(child), 5);
  EXPECT_EQ(Util::GetLayer(grandchild), 5);
  EXPECT_EQ(Util::GetLayer(other), 0);

  // Setting a layer works downwards from the object given: the child and grandchild change to 3,
  // the root above them keeps 5.
  Util::SetLayer(child, 3);
  EXPECT_EQ(Util::GetLayer(root), 5);
  EXPECT_EQ(Util::GetLayer(child), 3);
  EXPECT_EQ(Util::GetLayer(grandchild), 3);

  // The layer is the objects' own, the one colliders, ray casts and cameras filter by.
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(engine::LayerMask::LayerToName(root->layer()), "UI");
  EXPECT_EQ(grandchild->layer(), 3);

  // A child added later starts on the default layer until it is set.
  SceneObject* late = SceneObject::Create("late", root);
  EXPECT_EQ(Util::GetLayer(late), 0);
  // A null object is accepted and the call simply does nothing.
  Util::SetLayer(nullptr, 7);

  // A value that is no layer is refused once for the whole tree, which keeps its layers.
  zvtest::LogCapture log;
  Util::SetLayer(root, 32);
  int refusals = 0;
  // Each matching message adds one, since the comparison converts to 0 or 1. The tree has four
  // objects by now, so a check made per object would log four refusals instead of one.
  for (const std::string& text : log.Texts()) refusals += text.find("is not a layer") != std::string::npos;
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(child->layer(), 3);
}

TEST_F(UtilSceneTest, SetRectTransformHeightKeepsTheWidth) {
  SceneObject* go = SceneObject::Create("panel");
  auto* rect = go->AddComponent<engine::RectTransform>();
  rect->SetSizeDelta({200.0f, 100.0f});
  zvtest::LogCapture log;
  Util::SetRectTransformHeight(go, 42.5f);
  // The helper logs the height it was given, with the word spelled as it is here.
  EXPECT_TRUE(log.Contains("hight42.5"));
  // The rectangle has no parent to stretch with, so its size equals the size delta: the height
  // changes from 100 to 42.5 and the width stays 200.
  EXPECT_FLOAT_EQ(rect->rect().height, 42.5f);
  EXPECT_FLOAT_EQ(rect->rect().width, 200.0f);

  SceneObject* plain = SceneObject::Create("plain");
  Util::SetRectTransformHeight(plain, 10.0f);
  // Without a RectTransform the call logs the problem and does not add one.
  EXPECT_EQ(plain->GetComponent<engine::RectTransform>(), nullptr);
  EXPECT_TRUE(log.Contains("has no RectTransform"));
}

TEST_F(UtilSceneTest, GMEasterEggOutlivesSceneLoadsAndActivatesThePanelOnce) {
  // The scene loaded further down is read from this template, so the file has to exist before
  // LoadScene runs.
  zvtest::WriteFile(package() / "templates/Hall.json", R"({"name": "HallRoot"})");
  SceneObject* keeper = SceneObject::Create("keeper");
  GMEasterEgg* egg = Util::AddGMEasterEgg(keeper);
  ASSERT_NE(egg, nullptr);
  // A second call on the same object returns the existing component instead of adding another.
  EXPECT_EQ(Util::AddGMEasterEgg(keeper), egg);
  EXPECT_EQ(keeper->GetComponents<GMEasterEgg>().size(), 1u);
  // The scene load could destroy the component, so the test holds a Ref that would turn null, not
  // just the raw pointer.
  engine::Ref<GMEasterEgg> eggRef = egg;

  StepFrames(3);  // nothing to find yet
  EXPECT_FALSE(egg->found());

  // Loading a scene clears ordinary objects away; the keeper and its component must still be there
  // after the next frame.
  ASSERT_TRUE(engine::SceneManager::LoadScene("Hall"));
  StepFrames(1);
  ASSERT_NE(eggRef, nullptr);

  // The hall's canvas arrives with its GM panel switched off.
  SceneObject* canvas = SceneObject::Create("Canvas");
  SceneObject* hall = SceneObject::Create("HallPanel", canvas);
  SceneObject* panel = SceneObject::Create("Panel", hall);
  // The panel is found by its place in the tree, Canvas, HallPanel, Panel, GM, and has to be found
  // although it is inactive.
  SceneObject* gm = SceneObject::Create("GM", panel);
  gm->SetActive(false);
  StepFrames(1);
  EXPECT_TRUE(gm->activeSelf());
  EXPECT_TRUE(eggRef->found());

  // Found once: it no longer touches the panel.
  gm->SetActive(false);
  StepFrames(2);
  EXPECT_FALSE(gm->activeSelf());
  EXPECT_EQ(Util::AddGMEasterEgg(nullptr), nullptr);
}

TEST_F(UtilSceneTest, GuideAndShadeEntryPointsReportWhatIsMissing) {
  SceneObject* go = SceneObject::Create("guide");
  SceneObject* target = SceneObject::Create("target");
  target->AddComponent<engine::Image>();
  SceneObject* canvas = SceneObject::Create("canvas");
  canvas->AddComponent<engine::Canvas>();
  SceneObject* bare = SceneObject::Create("bare");

  struct Case {
    const char* label;
    std::function<void()> call;
    const char* expected;
  };
  // The cases follow the order of the checks: target and canvas first, then the mask on the guide
  // object. A target without an Image counts as a missing target and logs the same text, which is
  // why the bare object expects the first message.
  const std::vector<Case> cases = {
      {"guide, no target", [&] { Util::SetGuideUI(go, nullptr, canvas, 1, 2, 3); },
       "GuideErrror::target || canvas is null"},
      {"guide, target without image", [&] { Util::SetGuideUI(go, bare, canvas, 1, 2, 3); },
       "GuideErrror::target || canvas is null"},
      {"guide, no mask", [&] { Util::SetGuideUI(go, target, canvas, 1, 2, 3); },
       "GuideErrror::GuideHighlightMask is null"},
      {"square, no canvas", [&] { Util::SetSquareGuideUI(go, target, nullptr); },
       "MatchGuideErrror::target || canvas is null"},
      {"square, no mask", [&] { Util::SetSquareGuideUI(go, target, canvas); },
       "MatchGuideErrror::GuideHighlightMask is null"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, because several expect the same text and an earlier message
    // could otherwise satisfy a later one.
    zvtest::LogCapture log;
    c.call();
    EXPECT_TRUE(log.Contains(c.expected)) << c.label;
  }

  // A shadow already under the parent is handed back; a new one cannot be made yet.
  SceneObject* parent = SceneObject::Create("fishes");
  SceneObject* fishObject = SceneObject::Create("fish", parent);
  auto* fish = fishObject->AddComponent<engine::Image>();
  {
    zvtest::LogCapture log;
    EXPECT_EQ(Util::AddFinshShade(fish, parent, 4.0f, 0.5f), nullptr);
    EXPECT_TRUE(log.Contains("fish shade component does not exist"));
    // The fish is still the one child, so the failed call left no half-made shade behind.
    EXPECT_EQ(parent->transform().childCount(), 1);
  }
  SceneObject* shade = SceneObject::Create("shade", parent);
  // The child named shade is returned as it is, which makes repeated calls give the same object.
  EXPECT_EQ(Util::AddFinshShade(fish, parent, 4.0f, 0.5f), shade);
  EXPECT_EQ(Util::AddFinshShade(fish, nullptr, 4.0f, 0.5f), nullptr);
}

// Spawn pools over a template asset, as the bundles hand them out.
class UtilPoolTest : public zvtest::ShellTest {
 protected:
  // The base set-up runs first. The template is parsed from JSON afresh for each test, which
  // matters because creating a pool renames the asset.
  void SetUp() override {
    ShellTest::SetUp();
    auto templ = engine::TemplateObject::Parse(R"({"name": "Fish", "components": [{"type": "Text"}]})");
    ASSERT_TRUE(templ.has_value());
    fish = std::make_unique<engine::TemplateAsset>("Fish", std::vector<uint8_t>{}, *templ);
  }
  // The fixture owns the template and hands the pools a raw pointer through get(), so it has to
  // stay alive while they use it.
  std::unique_ptr<engine::TemplateAsset> fish;
};

TEST_F(UtilPoolTest, CreatePoolOnceByName) {
  SceneObject* parent = SceneObject::Create("Pools");
  EXPECT_TRUE(Util::CreatePool("Bullet", parent, fish.get(), 2));
  // The name is the key: a second pool called Bullet is refused with false and the first one stays
  // in use.
  EXPECT_FALSE(Util::CreatePool("Bullet", parent, fish.get(), 2));

  engine::SpawnPool* pool = Util::GetPool("Bullet");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->sceneObject()->GetName(), "BulletPool");
  EXPECT_EQ(pool->transform().parent(), &parent->transform());
  const engine::Vector3 at = pool->transform().GetLocalPosition();
  // The pool's object is parked far from the origin, 10000 units along x and y in its parent's
  // space.
  EXPECT_FLOAT_EQ(at.x, 10000.0f);
  EXPECT_FLOAT_EQ(at.y, 10000.0f);
  EXPECT_FLOAT_EQ(at.z, 0.0f);

  // One entry, renamed after the pool, nothing preloaded.
  ASSERT_EQ(pool->prefabPools().size(), 1u);
  engine::PrefabPool* entry = pool->prefabPools()[0];
  EXPECT_EQ(entry->prefabName(), "Bullet");
  // The asset itself is renamed from Fish to Bullet, and Bullet is therefore the name to spawn by.
  // This is a side effect on an object the caller owns.
  EXPECT_EQ(fish->GetName(), "Bullet");
  // The amount of 2 creates nothing up front; it is the number of instances kept when despawned
  // ones are culled.
  EXPECT_EQ(entry->totalCount(), 0);
  EXPECT_EQ(pool->sceneObject()->transform().childCount(), 0);

  // A null template makes no pool.
  zvtest::LogCapture log;
  EXPECT_FALSE(Util::CreatePool("Empty", parent, nullptr, 2));
  EXPECT_EQ(Util::GetPool("Empty"), nullptr);
  EXPECT_TRUE(log.Contains("Empty"));
}

TEST_F(UtilPoolTest, DespawnedInstancesAboveTheAmountAreCulledWithinASecond) {
  ASSERT_TRUE(Util::CreatePool("Fish", nullptr, fish.get(), 2));
  engine::SpawnPool* pool = Util::GetPool("Fish");
  std::vector<SceneObject*> spawned;
  for (int i = 0; i < 5; ++i) spawned.push_back(pool->Spawn("Fish"));
  // Despawning keeps the instances for reuse, so the total is still 5 right afterwards.
  for (SceneObject* instance : spawned) ASSERT_TRUE(pool->Despawn(instance));
  engine::PrefabPool* entry = pool->prefabPools()[0];
  EXPECT_EQ(entry->totalCount(), 5);

  StepFrames(20);  // two thirds of a second: not yet
  EXPECT_EQ(entry->totalCount(), 5);
  // A frame is a thirtieth of a second, so this makes 40 frames or about 1.3 s in all. The cull
  // falls within it and removes three of the five, leaving the amount of 2.
  StepFrames(20);
  EXPECT_EQ(entry->totalCount(), 2);
}

TEST_F(UtilPoolTest, ClearPoolDestroysByName) {
  ASSERT_TRUE(Util::CreatePool("A", nullptr, fish.get(), 1));
  ASSERT_TRUE(Util::CreatePool("B", nullptr, fish.get(), 1));
  engine::Ref<engine::SpawnPool> a = Util::GetPool("A");

  // An empty name matches no pool and must not be taken as a request to clear them all.
  Util::ClearPool("");
  EXPECT_NE(Util::GetPool("A"), nullptr);
  Util::ClearPool("A");
  // The name is gone from the lookup at once, while the pool object itself is destroyed by the end
  // of the frame, as the Ref shows after the step.
  EXPECT_EQ(Util::GetPool("A"), nullptr);
  EXPECT_NE(Util::GetPool("B"), nullptr);
  StepFrames(1);
  EXPECT_EQ(a, nullptr);
  EXPECT_TRUE(Util::CreatePool("A", nullptr, fish.get(), 1));  // the name is free again

  Util::ClearPoolAll();
  EXPECT_EQ(Util::GetPool("A"), nullptr);
  EXPECT_EQ(Util::GetPool("B"), nullptr);
}

// Runs with a Lua state, so that the bindings are tested as well: argument conversion, overloads
// and how results come back.
class UtilScriptTest : public zvtest::LuaShellTest {};

TEST_F(UtilScriptTest, ScriptsReachTheSceneAndPoolHelpers) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* leaf = SceneObject::Create("leaf", root);
  auto* button = leaf->AddComponent<engine::Button>();
  auto templ = engine::TemplateObject::Parse(R"({"name": "Coin"})");
  ASSERT_TRUE(templ.has_value());
  // The pool the script makes refers to this local asset by pointer, so it has to live until the
  // test has finished with the pool.
  engine::TemplateAsset coin("Coin", {}, *templ);
  lua->Vm()->SetGlobal("root", root);
  lua->Vm()->SetGlobal("coin", &coin);
  // Set before the script runs, because RenderTextureSizeForScreen takes no arguments and works
  // from the current screen.
  engine::Screen::SetResolution(2560, 1080);

  ASSERT_TRUE(Run(R"(
    found = Util.Get(root, "leaf", "Button")
    missing = Util.Get(root, "leaf", "Toggle")
    added = Util.Add(root, "Text")
    Util.SetLayer(root, 9)
    first = Util.CreatePool("Coin", root, coin, 3)
    again = Util.CreatePool("Coin", root, coin, 3)
    pool = Util.GetPool("Coin")
    size = Util.RenderTextureSizeForScreen()
    renderWidth, renderHeight = size.width, size.height
    noRender = Util.CreatRender() == nil
  )"));
  EXPECT_EQ(Global<engine::Button*>("found"), button);
  // A missing component reaches the script as nil and reads back here as a null pointer.
  EXPECT_EQ(Global<engine::Component*>("missing"), nullptr);
  EXPECT_EQ(Global<engine::Component*>("added"), root->GetComponent<engine::Text>());
  // The script set the layer on the root, and it is checked on the leaf to show that the call from
  // Lua covers descendants too.
  EXPECT_EQ(Util::GetLayer(leaf), 9);
  EXPECT_EQ(Global<bool>("first"), true);
  EXPECT_EQ(Global<bool>("again"), false);
  EXPECT_EQ(Global<engine::Component*>("pool"), Util::GetPool("Coin"));
  // For a screen 2560 wide the texture is 3840 wide, wider than the screen, while the height stays
  // at 1080.
  EXPECT_EQ(Global<int>("renderWidth"), 3840);
  EXPECT_EQ(Global<int>("renderHeight"), 1080);
  EXPECT_EQ(Global<bool>("noRender"), true);
}

}  // namespace
