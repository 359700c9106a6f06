// What the scripts reach of vectors, colours, renderers, particles, animators and tweens.

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/runtime/player.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/video/video_player.h"
#include "shell/luahost/lua_fixture.h"

namespace {

// Runs short scripts against live engine objects and compares both sides. A test creates its
// objects in C++ or in the script, hands C++ ones over with SetGlobal, and lets the script change
// them. Results come back through Lua globals, which is why the scripts leave those names without
// `local`, or are read from the engine object itself. Where time matters, the test steps frames of
// a fixed length, so the expected values can be worked out exactly.
class EngineRenderBindingsTest : public zvtest::LuaShellTest {
 protected:
  // Advances engine time by n * dt seconds, independent of the wall clock: Frames(6, 0.1) is 0.6
  // s.
  void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine::Player::Instance().StepFrame(dt);
  }
};

TEST_F(EngineRenderBindingsTest, VectorsAndColoursAreValuesWithOperators) {
  // Multiplication binds first: (1, 2, 3) + (2, 2, 2) = (3, 4, 5). The distance is the 3-4-5
  // triangle, so exact comparison holds.
  ASSERT_TRUE(Run(R"(
    local a = Vector3.New(1, 2, 3) + Vector3.New(1, 1, 1) * 2
    ax, ay, az = a.x, a.y, a.z
    d = Vector3.Distance(Vector3.zero, Vector3.New(3, 4, 0))
    local c = Color.New(1, 0, 0, 0.5)
    ca = c.a
    same = Color.red == Color.New(1, 0, 0, 1))"));
  EXPECT_EQ(Global<double>("ax"), 3.0);
  EXPECT_EQ(Global<double>("ay"), 4.0);
  EXPECT_EQ(Global<double>("az"), 5.0);
  EXPECT_EQ(Global<double>("d"), 5.0);
  EXPECT_EQ(Global<double>("ca"), 0.5);
  EXPECT_EQ(Global<bool>("same"), true);
}

// A scene object stands for its transform: world and local placement agree through the parent.
TEST_F(EngineRenderBindingsTest, ScriptsMoveTurnAndScaleSceneObjects) {
  // The parent turns only after the first readings, so px, py, lx and sx depend on its position
  // and scale alone.
  ASSERT_TRUE(Run(R"(
    local parent = SceneObject.Create("parent")
    local child = SceneObject.Create("child", parent)
    parent.position = Vector3.New(10, 0, 0)
    parent.localScale = Vector3.New(2, 2, 2)
    child.localPosition = Vector3.New(1, 2, 0)
    local p = child.position
    px, py = p.x, p.y
    child.position = Vector3.New(0, 0, 0)
    lx = child.localPosition.x
    sx = child.lossyScale.x
    parent.eulerAngles = Vector3.New(0, 0, 90)
    local r = parent.right
    rx, ry = r.x, r.y
    local w = parent:TransformPoint(Vector3.New(1, 0, 0))
    wx, wy = w.x, w.y
    back = parent:InverseTransformPoint(w).x)"));
  // Parent at x = 10 with scale 2: x is 10 + 2 * 1 = 12 and y is 0 + 2 * 2 = 4. Moving the child
  // to the world origin gives a local x of (0 - 10) / 2 = -5.
  EXPECT_NEAR(*Global<double>("px"), 12.0, 1e-5);
  EXPECT_NEAR(*Global<double>("py"), 4.0, 1e-5);
  EXPECT_NEAR(*Global<double>("lx"), -5.0, 1e-5);
  EXPECT_NEAR(*Global<double>("sx"), 2.0, 1e-5);
  EXPECT_NEAR(*Global<double>("rx"), 0.0, 1e-5);  // turned a quarter: its right is the world's up
  EXPECT_NEAR(*Global<double>("ry"), 1.0, 1e-5);
  EXPECT_NEAR(*Global<double>("wx"), 10.0, 1e-4);  // one unit along its right, scaled by 2
  EXPECT_NEAR(*Global<double>("wy"), 2.0, 1e-4);
  // The inverse undoes move, turn and scale together, giving back the x of 1 that went in.
  EXPECT_NEAR(*Global<double>("back"), 1.0, 1e-4);
}

TEST_F(EngineRenderBindingsTest, ScriptsSetSortingAndParticleSettings) {
  engine::SceneObject* fx = engine::SceneObject::Create("fx");
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  lua->Vm()->SetGlobal("ps", ps);
  ASSERT_TRUE(Run(R"(
    ps.renderer.sortingOrder = 30
    ps.main.duration = 0.5
    ps.main.loop = false
    ps.main.startColor = Color.New(0, 1, 0, 1)
    ps:Play())"));
  // Read from the component itself: `ps.main` in the script must reach the live settings, since a
  // changed copy would leave these values as they were.
  EXPECT_EQ(ps->renderer()->sortingOrder(), 30);
  EXPECT_FLOAT_EQ(ps->main().duration, 0.5f);
  EXPECT_EQ(ps->main().startColor, engine::Color(0, 1, 0, 1));
  // Six frames make 0.6 s, past the duration of 0.5 s; with looping off the system has stopped by
  // then.
  Frames(6, 0.1);
  ASSERT_TRUE(Run("stopped = ps.isStopped"));
  EXPECT_EQ(Global<bool>("stopped"), true);
}

TEST_F(EngineRenderBindingsTest, ScriptsPlayAnimatorStatesAndReadTheCurrentOne) {
  engine::SceneObject* fish = engine::SceneObject::Create("fish");
  auto* animator = fish->AddComponent<engine::Animator>();
  // Idle lasts 1 s and Swim 2 s, so the length read later also tells which state is playing.
  animator->AddState({"Idle", "idle", 1.0f, true, 1.0f, "", {}});
  animator->AddState({"Swim", "swim", 2.0f, true, 1.0f, "", {}});
  lua->Vm()->SetGlobal("animator", animator);
  ASSERT_TRUE(Run(R"(
    animator.speed = 2
    animator:Play("Swim", 0, 0)
  )"));
  // 0.5 s at speed 2 plays 1 s of the 2 s state, hence a normalized time of 0.5. The reported
  // length stays 2 and is not divided by the speed.
  Frames(5, 0.1);
  ASSERT_TRUE(Run(R"(
    local info = animator:GetCurrentAnimatorStateInfo(0)
    swim = info:IsName("Base Layer.Swim")
    t = info.normalizedTime
    len = info.length)"));
  // Play was given the bare name "Swim"; IsName also matches it with the layer in front.
  EXPECT_EQ(Global<bool>("swim"), true);
  EXPECT_NEAR(Global<double>("t").value_or(0), 0.5, 1e-5);
  EXPECT_EQ(Global<double>("len"), 2.0);
}

TEST_F(EngineRenderBindingsTest, ScriptTweensChainSettingsAndCallBack) {
  engine::SceneObject* go = engine::SceneObject::Create("go");
  lua->Vm()->SetGlobal("go", go);
  ASSERT_TRUE(Run(R"(
    values = {}
    done = 0
    local t = Tweens.Float(0, 10, 1, function(v) values[#values + 1] = v end)
    t:SetEase(Tween.Ease.Linear):SetDelay(0.45):OnComplete(function() done = done + 1 end)
    local seq = Tweens.NewSequence()
    seq:Append(Tweens.Move(go, Vector3.New(4, 0, 0), 1):SetEase(Tween.Ease.Linear))
    seq:AppendCallback(function() moved = true end))"));
  // 1.6 s covers the delay and the run, 0.45 + 1 = 1.45 s. The fifth frame ends at 0.5 s, 0.05 s
  // past the delay, so the first value is 10 * 0.05 = 0.5. The sequence has no delay and reaches
  // its callback after 1 s.
  Frames(16, 0.1);
  ASSERT_TRUE(Run("last = values[#values]; first = values[1]"));
  EXPECT_NEAR(Global<double>("first").value_or(-1), 0.5, 1e-3);  // the frame that ends the delay runs its rest
  EXPECT_NEAR(Global<double>("last").value_or(-1), 10.0, 1e-4);
  // A counter and not a flag, so a second completion call would show.
  EXPECT_EQ(Global<int>("done"), 1);
  EXPECT_EQ(Global<bool>("moved"), true);
  EXPECT_NEAR(go->transform().GetPosition().x, 4.0f, 1e-4);
}

TEST_F(EngineRenderBindingsTest, ScriptsCastRaysReadTagsAndConvertThroughCameras) {
  // With 800 by 600 pixels, (400, 300) is the centre of the screen. The camera stands at z = -10,
  // so a depth of 10 lands on the plane z = 0, at the origin where the fish is.
  engine::Screen::SetResolution(800, 600);
  engine::SceneObject* cam = engine::SceneObject::Create("cam");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  cam->AddComponent<engine::Camera>();
  engine::SceneObject* fish = engine::SceneObject::Create("fish");
  fish->AddComponent<engine::BoxCollider2D>();
  lua->Vm()->SetGlobal("fish", fish);
  // A ray of zero length tests just the point itself. On a miss, indexing the nil collider in the
  // last line raises an error, and the test fails there.
  ASSERT_TRUE(Run(R"(
    fish.tag = "Fish"
    local world = Camera.main:ScreenToWorldPoint(Vector3.New(400, 300, 10))
    wx, wy = world.x, world.y
    local hit = Physics2D.Raycast(Vector2.New(wx, wy), Vector2.New(0, 0), 0)
    name = hit.collider and hit.collider.name
    isFish = hit.collider.sceneObject:CompareTag("Fish"))"));
  EXPECT_EQ(Global<double>("wx"), 0.0);
  EXPECT_EQ(Global<double>("wy"), 0.0);
  EXPECT_EQ(Global<std::string>("name"), "fish");
  EXPECT_EQ(Global<bool>("isFish"), true);
}

TEST_F(EngineRenderBindingsTest, ScriptsHearTheVideoLoopPoint) {
  // The player is given the clip's address, so the clip has to outlive the frames stepped below.
  engine::VideoClip clip("swim", 3, 10.0);
  auto* player = engine::SceneObject::Create("movie")->AddComponent<engine::VideoPlayer>();
  player->SetClip(&clip);
  player->SetIsLooping(true);
  lua->Vm()->SetGlobal("player", player);
  ASSERT_TRUE(Run("loops = 0; player:AddLoopPointReached(function(p) loops = loops + 1 end); player:Play()"));
  Frames(8, 0.1);  // prepared on the first, then 0.7 s of a 0.3 s clip
  // The ends fall at 0.3 s and 0.6 s; the third would come at 0.9 s, well after the 0.7 s played.
  EXPECT_EQ(Global<int>("loops"), 2);
}

TEST_F(EngineRenderBindingsTest, ScriptsPlayAFileSource) {
  auto* player = engine::SceneObject::Create("movie")->AddComponent<engine::VideoPlayer>();
  lua->Vm()->SetGlobal("player", player);
  // Setting the url alone switches the source to Url, which is read before Play. The handler is
  // added before Play too, so it is there when preparing completes.
  ASSERT_TRUE(Run(R"(
    prepared = 0
    player:AddPrepareCompleted(function(p) prepared = prepared + 1 end)
    player.url = "movies/intro.mp4"
    fromFile = player.source == VideoPlayer.VideoSource.Url
    player:Play())"));
  Frames(3, 0.1);
  ASSERT_TRUE(Run("playing = player.isPlaying; url = player.url"));
  EXPECT_EQ(Global<bool>("fromFile"), true);
  EXPECT_EQ(Global<int>("prepared"), 1);
  EXPECT_EQ(Global<bool>("playing"), true);
  EXPECT_EQ(Global<std::string>("url"), "movies/intro.mp4");
  // The first of the three frames goes to preparing, which leaves two of 0.1 s for playing.
  EXPECT_NEAR(player->time(), 0.2, 1e-6);
}

}  // namespace
