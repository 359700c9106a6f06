// Transforms: world and local values through rotated and scaled parents, re-parenting,
// sibling order and lookups by path.

#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "test_support.h"

namespace {

using namespace engine;

// The tolerance is absolute and applies to each component by itself.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped. For unit quaternions the dot is the cosine of half the angle between them, and a
// tolerance of 1e-4 therefore lets about 1.6 degrees of difference through.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected) {
  EXPECT_NEAR(std::fabs(Quaternion::Dot(actual, expected)), 1.0f, 1e-4f);
}

// The three pointers stay null until a test calls BuildChain; tests that build their own objects
// leave them alone.
class Transforms : public enginetest::EngineTest {
 protected:
  // parent: at (10,0,0), turned 90 degrees about y, scaled 2; child: at (1,0,0) in the parent,
  // turned 90 degrees about z, scaled (1,3,1); grandchild: at (1,0,0) in the child.
  void BuildChain() {
    parent = SceneObject::Create("Parent");
    child = SceneObject::Create("Child", parent);
    grandchild = SceneObject::Create("Grandchild", child);
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    child->transform().SetLocalPosition({1, 0, 0});
    child->transform().SetLocalEulerAngles({0, 0, 90});
    child->transform().SetLocalScale({1, 3, 1});
    grandchild->transform().SetLocalPosition({1, 0, 0});
  }
  SceneObject* parent = nullptr;
  SceneObject* child = nullptr;
  SceneObject* grandchild = nullptr;
};

TEST_F(Transforms, WorldValuesFollowRotatedAndScaledParents) {
  BuildChain();
  // child: (10,0,0) + Ry90 * (2 * (1,0,0)) = (10,0,-2)
  ExpectNear(child->transform().GetPosition(), {10, 0, -2});
  // grandchild in the child: Rz90 * (1,0,0) * (1,3,1) = (0,1,0), plus (1,0,0) -> (1,1,0) in the
  // parent; scaled by 2 -> (2,2,0); Ry90 -> (0,2,-2); plus (10,0,0).
  ExpectNear(grandchild->transform().GetPosition(), {10, 2, -2});
  // Rotations compose from the root down, parent on the left. The grandchild has none of its own,
  // so it ends with those of its two ancestors.
  ExpectSameRotation(grandchild->transform().GetRotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(0, 0, 90));
  // Scales multiply component by component down the chain, with no regard to rotation: (2,2,2) *
  // (1,3,1) * (1,1,1) = (2,6,2).
  ExpectNear(grandchild->transform().GetLossyScale(), {2, 6, 2});
  // The quarter turn about z takes right to up, and the parent's turn about y leaves up as it is.
  // The result has length 1, so the scales play no part in a direction.
  ExpectNear(child->transform().TransformDirection(Vector3::right), Vector3::up);
  // A quarter turn about y takes forward (0,0,1) to right (1,0,0).
  ExpectNear(parent->transform().forward(), Vector3::right);
}

// A parent that only offsets (no rotation, unit scale) and one that turns or scales by nothing
// in effect place a child the same way; the offset-only one gives exact differences.
TEST_F(Transforms, OffsetOnlyParentsPlaceChildrenAsTheFullFormulaDoes) {
  SceneObject* offset = SceneObject::Create("Offset");
  offset->transform().SetLocalPosition({2.5f, -1.25f, 4});
  SceneObject* turned = SceneObject::Create("Turned");
  turned->transform().SetLocalPosition({2.5f, -1.25f, 4});
  // A quaternion is built from half the angle, and cos 180 is -1, so w comes out near -1 and not
  // 1. That keeps this parent from counting as offset-only.
  turned->transform().SetLocalEulerAngles({0, 0, 360});  // no turn in effect, but not the identity
  SceneObject* a = SceneObject::Create("A", offset);
  SceneObject* b = SceneObject::Create("B", turned);
  for (const Vector3& world : {Vector3{7, 3, -2}, Vector3{-0.1f, 1e-3f, 9}, Vector3{2.5f, -1.25f, 4}}) {
    a->transform().SetPosition(world);
    b->transform().SetPosition(world);
    // Compared exactly, not within a tolerance: under an offset-only parent the local value must
    // be the plain float difference. Going through the rotation and scale could round differently.
    EXPECT_EQ(a->transform().GetLocalPosition().x, world.x - 2.5f);
    EXPECT_EQ(a->transform().GetLocalPosition().y, world.y + 1.25f);
    EXPECT_EQ(a->transform().GetLocalPosition().z, world.z - 4);
    // The turned parent takes the full formula, so its child is only expected to agree within the
    // tolerance.
    ExpectNear(a->transform().GetLocalPosition(), b->transform().GetLocalPosition());
    ExpectNear(a->transform().GetPosition(), world);
    ExpectNear(b->transform().GetPosition(), world);
  }
  // A scale of its own makes a parent more than an offset.
  offset->transform().SetLocalScale({2, 2, 2});
  // Halved now: ((6.5 - 2.5) / 2, (0.75 + 1.25) / 2, (4 - 4) / 2) = (2, 1, 0). Had the parent
  // still been taken for a mere offset after its scale changed, this would be (4, 2, 0).
  a->transform().SetPosition({6.5f, 0.75f, 4});
  ExpectNear(a->transform().GetLocalPosition(), {2, 1, 0});
}

// Rotations are stored normalised; one already of unit length is kept as given.
TEST_F(Transforms, LocalRotationsAreStoredNormalised) {
  Transform& t = SceneObject::Create("R")->transform();
  // This quaternion has length 2, so its z must be stored as 1.
  t.SetLocalRotation(Quaternion(0, 0, 2, 0));
  EXPECT_FLOAT_EQ(t.GetLocalRotation().z, 1.0f);
  const Quaternion unit(0, 0, 0.6f, 0.8f);
  t.SetLocalRotation(unit);
  // The expected value goes through Normalize too, as 0.6 and 0.8 are not exact in floats and even
  // a unit quaternion may change in its last bit.
  EXPECT_EQ(t.GetLocalRotation().z, Quaternion::Normalize(unit).z);
  EXPECT_EQ(t.GetLocalRotation().w, Quaternion::Normalize(unit).w);
  // This setter stores the value untouched, w being exactly 0.8f afterwards, so the caller has to
  // supply a unit quaternion.
  t.SetLocalRotationNormalized(unit);
  EXPECT_EQ(t.GetLocalRotation().w, 0.8f);
}

TEST_F(Transforms, SettingWorldValuesUnderAChainRoundTrips) {
  BuildChain();
  Transform& t = grandchild->transform();
  t.SetPosition({5, -4, 3});
  ExpectNear(t.GetPosition(), {5, -4, 3});
  // The local position lies in the child's space, so the child's TransformPoint must lead back to
  // the world point, and the inverse on the next line from the world point to the local position.
  ExpectNear(child->transform().TransformPoint(t.GetLocalPosition()), {5, -4, 3});
  ExpectNear(child->transform().InverseTransformPoint({5, -4, 3}), t.GetLocalPosition());

  const Quaternion wanted = Quaternion::Euler(10, 20, 30);
  // The local rotation has to undo the turns of both ancestors for the world rotation to come out
  // as asked.
  t.SetRotation(wanted);
  ExpectSameRotation(t.GetRotation(), wanted);
  t.SetEulerAngles({0, 45, 0});
  ExpectSameRotation(t.GetRotation(), Quaternion::Euler(0, 45, 0));
}

TEST_F(Transforms, ReparentingKeepsWorldOrLocalValuesAsAsked) {
  BuildChain();
  SceneObject* mover = SceneObject::Create("Mover");
  mover->transform().SetPosition({1, 2, 3});
  mover->transform().SetRotation(Quaternion::Euler(0, 30, 0));
  mover->transform().SetLocalScale({4, 4, 4});

  // By default the world values are kept and the local ones recomputed: a world scale of 4 under a
  // parent scaled by 2 becomes a local scale of 2.
  mover->transform().SetParent(&parent->transform());
  EXPECT_EQ(mover->parent(), parent);
  ExpectNear(mover->transform().GetPosition(), {1, 2, 3});
  ExpectSameRotation(mover->transform().GetRotation(), Quaternion::Euler(0, 30, 0));
  ExpectNear(mover->transform().GetLossyScale(), {4, 4, 4});
  ExpectNear(mover->transform().GetLocalScale(), {2, 2, 2});

  const Vector3 local = mover->transform().GetLocalPosition();
  // With false it is the local values that are kept, so the object may move in the world.
  mover->transform().SetParent(&child->transform(), false);
  ExpectNear(mover->transform().GetLocalPosition(), local);
  // The grandchild and the mover.
  EXPECT_EQ(child->transform().childCount(), 2);

  // Detaching makes the object a root and puts it at the end of the root order.
  mover->transform().SetParent(nullptr);
  EXPECT_EQ(mover->parent(), nullptr);
  EXPECT_EQ(SceneManager::RootObjects().back(), mover);
}

TEST_F(Transforms, AnObjectCannotBecomeItsOwnDescendant) {
  BuildChain();
  // Tries a distant descendant first and then the object itself. Both are refused with an error
  // and leave the hierarchy as it was; a loop would leave a walk up the parents without an end.
  parent->transform().SetParent(&grandchild->transform());
  parent->transform().SetParent(&parent->transform());
  EXPECT_EQ(parent->parent(), nullptr);
  EXPECT_EQ(grandchild->parent(), child);
  EXPECT_EQ(log().Count(LogType::Error, "its own descendant"), 2);
}

TEST_F(Transforms, SiblingOrder) {
  SceneObject* holder = SceneObject::Create("Holder");
  SceneObject* a = SceneObject::Create("a", holder);
  SceneObject* b = SceneObject::Create("b", holder);
  SceneObject* c = SceneObject::Create("c", holder);
  // Reads the children afresh on each call, so every check sees the current order.
  auto names = [&] {
    std::string s;
    for (int i = 0; i < holder->transform().childCount(); ++i)
      s += holder->transform().GetChild(i)->sceneObject()->GetName();
    return s;
  };
  EXPECT_EQ(names(), "abc");
  EXPECT_EQ(c->transform().GetSiblingIndex(), 2);
  c->transform().SetAsFirstSibling();
  EXPECT_EQ(names(), "cab");
  // The index counts after the object has been taken out: "cab" without a is "cb", and place 2 of
  // that is the end, giving "cba".
  a->transform().SetSiblingIndex(2);
  EXPECT_EQ(names(), "cba");
  // An index beyond the end means the last place: "cba" without c is "ba", then "bac".
  c->transform().SetSiblingIndex(99);
  EXPECT_EQ(names(), "bac");
  b->transform().SetAsLastSibling();
  EXPECT_EQ(names(), "acb");
  // An index outside the children gives null on either side, not an error or a wrap to the other
  // end.
  EXPECT_EQ(holder->transform().GetChild(3), nullptr);
  EXPECT_EQ(holder->transform().GetChild(-1), nullptr);

  // Root objects have an order of their own.
  SceneObject* second = SceneObject::Create("Second");
  second->transform().SetAsFirstSibling();
  EXPECT_EQ(SceneManager::RootObjects().front(), second);
  // The holder was the first root and moved back one place when "Second" went in front of it.
  EXPECT_EQ(holder->transform().GetSiblingIndex(), 1);
}

TEST_F(Transforms, FindByRelativePath) {
  SceneObject* root = SceneObject::Create("UIRoot");
  SceneObject* canvas = SceneObject::Create("Canvas", root);
  SceneObject* notice = SceneObject::Create("FX_NOTICE", canvas);
  notice->SetActive(false);
  // Two children named "Panel": only the second has "Button".
  SceneObject::Create("Panel", root);
  SceneObject* panel = SceneObject::Create("Panel", root);
  SceneObject* button = SceneObject::Create("Button", panel);

  EXPECT_EQ(root->transform().Find("Canvas/FX_NOTICE"), &notice->transform());  // inactive objects too
  // The first "Panel" has no "Button", so the search must not stop at the first name that matches
  // but go on to the next sibling.
  EXPECT_EQ(root->transform().Find("Panel/Button"), &button->transform());
  EXPECT_EQ(root->transform().Find("Canvas"), &canvas->transform());
  EXPECT_EQ(root->transform().Find("Canvas/Missing"), nullptr);
  EXPECT_EQ(root->transform().Find("FX_NOTICE"), nullptr);  // children only, not any descendant
  EXPECT_EQ(root->transform().Find(""), &root->transform());
}

TEST_F(Transforms, SceneObjectFindSeesOnlyActiveObjects) {
  SceneObject* app = SceneObject::Create("AppMain");
  SceneObject* reporter = SceneObject::Create("Reporter", app);
  SceneObject* ui = SceneObject::Create("UIRoot", app);
  SceneObject* canvas = SceneObject::Create("Canvas", ui);
  reporter->SetActive(false);

  EXPECT_EQ(SceneObject::Find("AppMain"), app);
  EXPECT_EQ(SceneObject::Find("AppMain/UIRoot/Canvas"), canvas);
  // A leading slash is accepted and changes nothing here.
  EXPECT_EQ(SceneObject::Find("/AppMain/UIRoot"), ui);
  EXPECT_EQ(SceneObject::Find("Canvas"), canvas);  // a plain name also searches below the roots
  EXPECT_EQ(SceneObject::Find("AppMain/Reporter"), nullptr);
  EXPECT_EQ(SceneObject::Find("Reporter"), nullptr);
  EXPECT_EQ(SceneObject::Find("UIRoot/Canvas"), nullptr);  // a path starts at a root
  // The lookup through a transform ignores the active state, unlike the two calls above that
  // search the scene.
  EXPECT_EQ(app->transform().Find("Reporter"), &reporter->transform());

  reporter->SetActive(true);
  EXPECT_EQ(SceneObject::Find("AppMain/Reporter"), reporter);
  app->SetActive(false);
  EXPECT_EQ(SceneObject::Find("AppMain"), nullptr);
  // Canvas itself was never switched off. An inactive ancestor is enough to hide an object from
  // the search.
  EXPECT_EQ(SceneObject::Find("Canvas"), nullptr);
}

}  // namespace
