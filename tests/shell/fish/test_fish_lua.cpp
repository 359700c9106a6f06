// The fish actors as the fish scripts use them: a fish template instantiated from Lua, its
// animations played through the controller, the turret's effects switched, an authored tree's
// tween paths converted.

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/luahost/lua_fixture.h"

namespace {

// Bundles are written to disk first and the resource manager is started last, so scripts load
// prefabs the way the fish scripts do. Results come back through Lua globals, which is why the
// scripts leave out `local` on the values that the tests read.
class FishLuaTest : public zvtest::LuaShellTest {
 protected:
  void SetUp() override {
    LuaShellTest::SetUp();
    // The manifest entry, the bundle file below and the scripts' path "arts/fish" must agree: the
    // slash in the path stands as an underscore in the file name.
    zvtest::WriteManifestBundle(tree() / "StreamingAssets", {{"arts_fish", {}}});
    engine::AssetBundleWriter writer;
    // The clip names appear twice, in the root's property table and in the child's Animator
    // states, and a name has to match in both to be played. Hit leaves out "collision", which the
    // collider check below depends on.
    const std::string fish = R"({"name": "Fish", "components": [
        {"type": "FishPropertyData", "fields": {"properties": [
          {"name": "Idle", "collision": true, "loop": true, "length": 1}, {"name": "Hit", "length": 0.5}]}},
        {"type": "FishController"}],
      "children": [{"name": "Body", "components": [
        {"type": "Animator", "fields": {"states": [{"name": "Idle", "loop": true}, {"name": "Hit", "length": 0.5}]}},
        {"type": "FishAnimator"}]}]})";
    writer.Add("Fish", engine::AssetType::Template, std::vector<uint8_t>(fish.begin(), fish.end()));
    const std::string turret = R"({"name": "Turret", "components": [{"type": "TurretEffect", "fields": {
        "idleEffects": ["Idle"], "attackEffects": ["Attack"]}}], "children": [{"name": "Idle"}, {"name": "Attack"}]})";
    writer.Add("Turret", engine::AssetType::Template, std::vector<uint8_t>(turret.begin(), turret.end()));
    zvtest::WriteBytes(tree() / "arts_fish", zvtest::PlainBundleFile(writer));
    // Added after the files exist, so that InitStartUp finds the manifest in place.
    resources =
        ZvFramework::AppFacade::Instance().AddManager<ZvFramework::ResourceManager>(ZvFramework::ManagerName::Resource);
    resources->InitStartUp();
  }
  ZvFramework::ResourceManager* resources = nullptr;
};

// An unknown name returns -1 and leaves the current animation alone: after Play("Jump") fails, Hit
// is still playing.
TEST_F(FishLuaTest, ScriptsPlayAFishsAnimationsThroughItsController) {
  ASSERT_TRUE(Run(R"(
    local fish = LuaHelper.GetResourceManager():LoadPrefab("arts/fish", "Fish"):Instantiate()
    local controller = fish:GetComponent("FishController")
    length = controller:Play("Hit")
    missing = controller:Play("Jump")
    playing = controller:IsPlaying("Hit")
    current = fish:Find("Body"):GetComponent("FishAnimator"):Current()
    canBeHit = controller.enableCollider
    animations = controller.property.properties.Count
  )"));
  EXPECT_EQ(Global<double>("length"), 0.5);
  EXPECT_EQ(Global<double>("missing"), -1);
  EXPECT_EQ(Global<bool>("playing"), true);
  // The controller sits on the root and the FishAnimator on Body, so this shows that Play reached
  // the child.
  EXPECT_EQ(Global<std::string>("current"), "Hit");
  // Hit has no "collision" in the table, so playing it turns the collider off.
  EXPECT_EQ(Global<bool>("canBeHit"), false);
  EXPECT_EQ(Global<int>("animations"), 2);
}

// Index 2 shows the attack group and hides the idle one; index 1 brings idle back.
TEST_F(FishLuaTest, ScriptsSwitchTheTurretsEffects) {
  ASSERT_TRUE(Run(R"(
    local turret = LuaHelper.GetResourceManager():LoadPrefab("arts/fish", "Turret"):Instantiate()
    local effect = turret:GetComponent("TurretEffect")
    effect:UpdateEffect(2)
    attack = turret:Find("Attack").activeSelf
    idle = turret:Find("Idle").activeSelf
    effect:UpdateEffect(1)
    idleAfter = turret:Find("Idle").activeSelf
  )"));
  EXPECT_EQ(Global<bool>("attack"), true);
  EXPECT_EQ(Global<bool>("idle"), false);
  EXPECT_EQ(Global<bool>("idleAfter"), true);
}

// Convert covers the object it sits on as well as its children. The child goes from -1 loops to 1,
// and its single waypoint is kept.
TEST_F(FishLuaTest, ScriptsConvertTheTweenPathsOfAnAuthoredTree) {
  ASSERT_TRUE(Run(R"(
    local root = SceneObject.Create("Paths")
    local child = SceneObject.Create("Swim", root)
    local own = root:AddComponent("TweenPath")
    local path = child:AddComponent("TweenPath")
    path.loops = -1
    path.waypoints = {Vector3.New(1, 2, 0)}
    root:AddComponent("PathConvert"):Convert()
    loops = path.loops
    ownLoops = own.loops
    points = path.waypoints.Count
  )"));
  EXPECT_EQ(Global<int>("loops"), 1);
  EXPECT_EQ(Global<int>("ownLoops"), 1);
  EXPECT_EQ(Global<int>("points"), 1);
}

}  // namespace
