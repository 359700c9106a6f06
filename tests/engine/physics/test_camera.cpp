// Cameras: world, screen and viewport conversions with viewport rectangles, and the main camera.

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/test_support.h"

namespace {

using engine::Camera;
using engine::SceneObject;
using engine::Vector3;

// Places cameras on an 800 x 600 screen and checks their conversions against positions worked out
// by hand. World points become viewport fractions from 0 to 1 and then pixels counted from the
// bottom left corner, with z carrying the distance in front of the camera. The cameras stand at z
// = -10 and look along +z, so the plane z = 0 is 10 units away. The last test leaves the
// conversions and checks which camera counts as the main one.
class CameraTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so that nothing it does can replace the resolution that the
    // expected pixels rest on.
    EngineTest::SetUp();
    engine::Screen::SetResolution(800, 600);
  }
  Camera* Make(const char* name, Vector3 at) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().SetPosition(at);
    return o->AddComponent<Camera>();
  }
};

// 600 pixels over 6 units make 100 pixels a unit, counted from the screen's centre: world (1,
// -1.5) lands at 400 + 100 = 500 and 300 - 150 = 150. A point at z = 5 has depth 15. The way back
// needs that depth, since it is what restores the world z.
TEST_F(CameraTest, OrthographicCameraMapsWorldToScreenAndBack) {
  Camera* cam = Make("cam", {0, 0, -10});
  cam->SetOrthographicSize(3.0f);  // 6 units high, 8 wide on 800 x 600
  struct Case {
    Vector3 world, screen;
  };
  const Case cases[] = {
      {{0, 0, 0}, {400, 300, 10}},
      {{4, 3, 0}, {800, 600, 10}},
      {{-4, -3, 5}, {0, 0, 15}},
      {{1, -1.5f, 0}, {500, 150, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cam->WorldToScreenPoint(c.world), c.screen) << c.world.x << "," << c.world.y;
    EXPECT_EQ(cam->ScreenToWorldPoint(c.screen), c.world) << c.screen.x << "," << c.screen.y;
  }
  EXPECT_EQ(cam->WorldToViewportPoint({4, 3, 0}), Vector3(1, 1, 10));
}

TEST_F(CameraTest, ViewportRectangleMovesAndShrinksTheScreenArea) {
  Camera* cam = Make("cam", {0, 0, -10});
  // The rectangle is in fractions of the screen: pixels 400 to 800 across and the full height. The
  // camera's centre therefore lands at x = 600, and pixel 600 is (600 - 400) / 400 = 0.5 of the
  // viewport.
  cam->SetRect({0.5f, 0.0f, 0.5f, 1.0f});  // right half: 400 x 600
  EXPECT_FLOAT_EQ(cam->aspect(), 400.0f / 600.0f);
  EXPECT_EQ(cam->WorldToScreenPoint({0, 0, 0}), Vector3(600, 300, 10));
  EXPECT_EQ(cam->ScreenToViewportPoint({600, 300, 0}), Vector3(0.5f, 0.5f, 0));
  EXPECT_EQ(cam->ViewportToScreenPoint({1, 1, 0}), Vector3(800, 600, 0));
}

TEST_F(CameraTest, PerspectiveCameraScalesWithDistanceAndRaysLeaveTheEye) {
  Camera* cam = Make("cam", {0, 0, -10});
  cam->SetOrthographic(false);
  cam->SetFieldOfView(90.0f);  // half-height = distance
  // The field of view is vertical. At distance 10 the half-height is 10, so y = 10 is the top
  // edge. The half-width is 10 * 800 / 600 = 13.33, so x = 10 lies at 0.5 + 0.5 * 0.75 = 0.875.
  EXPECT_EQ(cam->WorldToViewportPoint({10, 10, 0}), Vector3(0.5f + 0.5f * 0.75f, 1.0f, 10));
  // The z of a screen point is the distance at which it is placed: the top edge at distance 10 is
  // y = 10.
  EXPECT_EQ(cam->ScreenToWorldPoint({400, 600, 10}), Vector3(0, 10, 0));
  const engine::Ray ray = cam->ScreenPointToRay({400, 300, 0});
  EXPECT_EQ(ray.origin, Vector3(0, 0, -10));
  EXPECT_EQ(ray.direction, Vector3(0, 0, 1));
}

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
  Camera* other = Make("other", {});
  // An enabled camera without the tag does not stand in for the main one.
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* main = Make("main", {});
  main->sceneObject()->SetTag("MainCamera");
  // A lower depth sorts first, which puts this camera at the front although it was made last.
  main->SetDepth(-1);
  EXPECT_EQ(Camera::main(), main);
  EXPECT_EQ(Camera::allCameras().front(), main);
  // Disabling takes the camera out of both answers, though its tag stays.
  main->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras().size(), 1u);
  EXPECT_EQ(Camera::allCameras().front(), other);
}

}  // namespace
