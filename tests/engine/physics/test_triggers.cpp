// 2D trigger contacts between box colliders, tags and layers, and 2D and 3D ray casts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/test_support.h"

namespace {

using engine::BoxCollider2D;
using engine::Collider2D;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// Writes "<object> enter|stay|exit <other object>" for each trigger message it gets.
class TriggerJournal : public engine::Component {
 public:
  // The journal is borrowed: it belongs to the fixture and must outlive the messages sent to this
  // component.
  explicit TriggerJournal(std::vector<std::string>* journal) : m_journal(journal) {}
  void OnTriggerEnter2D(Collider2D& other) override { Write("enter", other); }
  void OnTriggerStay2D(Collider2D& other) override { Write("stay", other); }
  void OnTriggerExit2D(Collider2D& other) override { Write("exit", other); }

 private:
  void Write(const char* what, Collider2D& other) {
    m_journal->push_back(GetName() + " " + what + " " + other.GetName());
  }
  std::vector<std::string>* m_journal;
};

// Boxes made here write into one shared journal, so its order is the order in which the engine
// delivered the messages. A test moves or switches a box, steps one physics tick of 0.02 s and
// compares the journal, clearing it in between to see one tick at a time.
class TriggerTest : public enginetest::EngineTest {
 protected:
  // `at` is the centre of the box and `size` its full width and height. The size and the trigger
  // flag are set before any step, so the first contact check sees the finished box.
  BoxCollider2D* Box(const std::string& name, Vector3 at, Vector2 size, bool trigger) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider2D>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    o->AddComponent<TriggerJournal>(&journal);
    return box;
  }
  std::vector<std::string> journal;
};

TEST_F(TriggerTest, EnterStayExitReachBothObjectsOncePerStep) {
  BoxCollider2D* bullet = Box("bullet", {-5, 0, 0}, {1, 1}, true);
  Box("fish", {0, 0, 0}, {2, 2}, false);
  Step(1, 0.02);
  EXPECT_TRUE(journal.empty());
  bullet->transform().SetPosition({-1, 0, 0});
  Step(1, 0.02);
  EXPECT_EQ(journal, (std::vector<std::string>{"bullet enter fish", "fish enter bullet"}));
  journal.clear();
  // Nothing moves in this step: a contact that lasts is reported as a stay, not as another enter.
  Step(1, 0.02);
  EXPECT_EQ(journal, (std::vector<std::string>{"bullet stay fish", "fish stay bullet"}));
  journal.clear();
  bullet->transform().SetPosition({5, 0, 0});
  Step(1, 0.02);
  EXPECT_EQ(journal, (std::vector<std::string>{"bullet exit fish", "fish exit bullet"}));
}

TEST_F(TriggerTest, OnlyPairsWithATriggerAndLiveCollidersTouch) {
  Box("a", {0, 0, 0}, {2, 2}, false);
  Box("b", {0.5f, 0, 0}, {2, 2}, false);  // two solid boxes: no trigger pass
  Step(1, 0.02);
  EXPECT_TRUE(journal.empty());

  BoxCollider2D* t = Box("t", {0, 0, 0}, {1, 1}, true);
  Step(1, 0.02);
  // The trigger touches both solid boxes: two pairs with a message to each side make four. The
  // overlapping solid pair still adds none.
  EXPECT_EQ(journal.size(), 4u);
  journal.clear();
  t->SetEnabled(false);  // a disabled collider ends its contacts
  Step(1, 0.02);
  // Each pair reaches its lower-id collider first.
  EXPECT_EQ(journal, (std::vector<std::string>{"a exit t", "t exit a", "b exit t", "t exit b"}));
  journal.clear();
  // The box is made and destroyed between two steps, so no contact check ever sees it and neither
  // an enter nor an exit comes. The trigger from before is still disabled, and its exits were sent
  // in the last step.
  engine::Object::DestroyImmediate(Box("u", {0, 0, 0}, {1, 1}, true)->sceneObject());
  Step(1, 0.02);
  EXPECT_TRUE(journal.empty());
}

// The scale applies to the offset as well as to the size: the centre is 10 + 1 * 2 = 12 and the
// width 1 * 2 = 2, so x runs from 11 to 13. No step is needed, as the bounds follow the transform
// at once.
TEST_F(TriggerTest, ScaledAndOffsetBoxesUseTheirWorldBounds) {
  BoxCollider2D* box = Box("box", {10, 0, 0}, {1, 1}, true);
  box->SetOffset({1, 0});
  box->transform().SetLocalScale({2, 2, 1});
  const engine::Rect r = box->WorldBounds();
  EXPECT_FLOAT_EQ(r.xMin(), 11.0f);
  EXPECT_FLOAT_EQ(r.xMax(), 13.0f);
  EXPECT_FLOAT_EQ(r.yMin(), -1.0f);
  EXPECT_FLOAT_EQ(r.yMax(), 1.0f);
}

// "near" covers x 2.5 to 3.5 and "far" 5.5 to 6.5, both y -0.5 to 0.5. From the origin the first
// face is at 2.5, out of reach for a cast of length 2. From x = 10 going left the first face is at
// 6.5, a distance of 3.5. The cast at y = 2 passes above both.
TEST_F(TriggerTest, RaycastFindsTheNearestBoxAndZeroLengthCastsFindTheBoxAtThePoint) {
  Box("near", {3, 0, 0}, {1, 1}, false);
  Box("far", {6, 0, 0}, {1, 1}, false);
  struct Case {
    Vector2 origin, direction;
    float distance;
    const char* hit;  // null: no hit
    float at;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}, 100.0f, "near", 2.5f},    {{0, 0}, {1, 0}, 2.0f, nullptr, 0.0f},
      {{10, 0}, {-1, 0}, 100.0f, "far", 3.5f},   {{0, 2}, {1, 0}, 100.0f, nullptr, 0.0f},
      {{6.2f, 0.2f}, {0, 0}, 0.0f, "far", 0.0f},
  };
  for (const Case& c : cases) {
    // No step comes before the casts: they find boxes that were only just created and placed.
    const engine::RaycastHit2D hit = engine::Physics2D::Raycast(c.origin, c.direction, c.distance);
    if (c.hit == nullptr) {
      EXPECT_FALSE(hit) << c.origin.x << "," << c.origin.y;
      // A miss has no collider to ask for its name, so the checks below are left out.
      continue;
    }
    ASSERT_TRUE(hit) << c.hit;
    EXPECT_EQ(hit.collider->GetName(), c.hit);
    EXPECT_NEAR(hit.distance, c.at, 1e-5);
  }
}

TEST_F(TriggerTest, TagsAndLayersComeFromTemplatesAndMaskCasts) {
  // The layer needs its name before the template is parsed, because Parse refuses a template whose
  // layer is unknown, as the last check shows.
  engine::LayerMask::SetLayerName(8, "3D");
  auto templ = engine::TemplateObject::Parse(R"({"name": "fish", "tag": "Fish", "layer": "3D",
      "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}},
                     {"type": "BoxCollider2D", "fields": {"size": [2, 2], "isTrigger": true}}]})");
  ASSERT_TRUE(templ.has_value());
  SceneObject* fish = templ->Instantiate();
  EXPECT_TRUE(fish->CompareTag("Fish"));
  EXPECT_EQ(fish->layer(), 8);
  const engine::Ray ray({0, 0, -10}, {0, 0, 1});
  EXPECT_TRUE(engine::Physics::Raycast(ray, engine::Physics::kInfinity, engine::LayerMask::GetMask("3D")));
  // The same ray meets the same box, but the mask lacks layer 8.
  EXPECT_FALSE(engine::Physics::Raycast(ray, engine::Physics::kInfinity, engine::LayerMask::GetMask("UI")));
  // The box is 2 deep around the origin, so its front face is at z = -1, 9 units from the ray's
  // start at -10.
  EXPECT_NEAR(engine::Physics::Raycast(ray).distance, 9.0f, 1e-5);
  // The point lies inside the 2D box, but the object's layer 8 is not part of the "Default" mask.
  EXPECT_FALSE(engine::Physics2D::Raycast({0, 0}, {0, 0}, 0.0f, engine::LayerMask::GetMask("Default")));
  EXPECT_FALSE(engine::TemplateObject::Parse(R"({"name": "x", "layer": "NoSuchLayer"})").has_value());
}

}  // namespace
