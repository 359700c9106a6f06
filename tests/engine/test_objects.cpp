// Object lifetime: handles, deferred and immediate destruction, ownership of children and
// components.

#include <set>

#include "engine/core/ref.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "test_support.h"

namespace {

using namespace engine;
using enginetest::Recorder;

// Checks how long scene objects and components live, and what goes with them when they are
// destroyed. Destroy only queues its target, which goes during the next Step, while
// DestroyImmediate finishes inside the call. A raw pointer does not change when its object goes,
// so the tests take Refs beforehand and expect them to read null afterwards. Recorders write to
// the fixture's journal to show which hooks ran and in what order. The last tests cover additions
// refused during destruction and lookups through the hierarchy.
class Objects : public enginetest::EngineTest {
 protected:
  std::vector<std::string> journal;
};

TEST_F(Objects, DestroyTakesEffectAtTheEndOfTheFrame) {
  SceneObject* object = SceneObject::Create("Target");
  Ref<SceneObject> objectRef(object);
  Ref<Component> componentRef(object->AddComponent<Recorder>(&journal, "r"));

  Object::Destroy(object);
  Object::Destroy(object);  // queued twice: still destroyed once
  EXPECT_TRUE(objectRef);
  EXPECT_FALSE(object->IsDestroyed());
  // A queued object can still be found by name until the frame ends.
  EXPECT_EQ(SceneObject::Find("Target"), object);

  // The object is still live during the frame: its hooks of that frame still run.
  Step();
  EXPECT_TRUE(objectRef == nullptr);
  EXPECT_TRUE(componentRef == nullptr);
  EXPECT_EQ(objectRef.Get(), nullptr);
  EXPECT_EQ(SceneObject::Find("Target"), nullptr);
  EXPECT_TRUE(SceneManager::RootObjects().empty());
  // Counts a single entry, because this frame's ordinary hooks are in the journal as well.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:destroy"), 1);
  EXPECT_NE(std::find(journal.begin(), journal.end(), "r:frame"), journal.end());
}

TEST_F(Objects, DestroyImmediateNullsHandlesAtOnceAndRunsDisableThenDestroy) {
  SceneObject* object = SceneObject::Create("Target");
  Ref<Component> componentRef(object->AddComponent<Recorder>(&journal, "r"));
  Ref<SceneObject> objectRef(object);
  // Drops the create and enable entries, so that the journal holds only the teardown.
  journal.clear();

  Object::DestroyImmediate(object);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:disable", "r:destroy"}));
  // The Ref already reads null, so this passes a null pointer.
  Object::DestroyImmediate(objectRef.Get());  // null: no effect
  Object::Destroy(nullptr);
  Step();
  // Still just disable and destroy: the frame found nothing left to tear down.
  EXPECT_EQ(journal.size(), 2u);
}

TEST_F(Objects, ChildrenAndTheirComponentsGoWithTheirParent) {
  SceneObject* parent = SceneObject::Create("Parent");
  SceneObject* child = SceneObject::Create("Child", parent);
  SceneObject* grandchild = SceneObject::Create("Grandchild", child);
  SceneObject* other = SceneObject::Create("Other");
  parent->AddComponent<Recorder>(&journal, "parent");
  child->AddComponent<Recorder>(&journal, "child");
  grandchild->AddComponent<Recorder>(&journal, "grandchild");
  // Scene objects and components convert to the same handle type, so one loop can check them all.
  // The handles must be taken now, while the pointers are still good.
  std::vector<Ref<Object>> refs = {parent, child, grandchild, parent->GetComponentAt(0), grandchild->GetComponentAt(0)};
  journal.clear();

  Object::Destroy(parent);
  Step();
  for (const auto& ref : refs) EXPECT_FALSE(ref);
  // Every component is disabled before any is destroyed, parents before children.
  std::erase_if(journal, [](const std::string& e) {
    // The Step also ran ordinary frame hooks on the three Recorders; removing those entries leaves
    // only the teardown order to compare.
    return e.find(":disable") == std::string::npos && e.find(":destroy") == std::string::npos;
  });
  EXPECT_EQ(journal, (std::vector<std::string>{"parent:disable", "child:disable", "grandchild:disable",
                                               "parent:destroy", "child:destroy", "grandchild:destroy"}));
  // Only the unrelated root is left. The destroyed children did not move up to become roots.
  ASSERT_EQ(SceneManager::RootObjects().size(), 1u);
  EXPECT_EQ(SceneManager::RootObjects()[0], other);
}

TEST_F(Objects, DestroyingAComponentAloneKeepsItsSceneObject) {
  SceneObject* object = SceneObject::Create("Holder");
  auto* first = object->AddComponent<Recorder>(&journal, "first");
  auto* second = object->AddComponent<Recorder>(&journal, "second");
  Ref<Component> firstRef(first);

  Object::Destroy(first);
  // Destruction is deferred, so both Recorders still count. The transform is not part of this
  // number.
  EXPECT_EQ(object->componentCount(), 2);
  Step();
  EXPECT_FALSE(firstRef);
  ASSERT_EQ(object->componentCount(), 1);
  EXPECT_EQ(object->GetComponent<Recorder>(), second);
  EXPECT_FALSE(object->IsDestroyed());
}

TEST_F(Objects, DestroyedChildLeavesItsParentsChildList) {
  SceneObject* parent = SceneObject::Create("Parent");
  SceneObject* a = SceneObject::Create("A", parent);
  SceneObject* b = SceneObject::Create("B", parent);
  SceneObject* c = SceneObject::Create("C", parent);
  Object::DestroyImmediate(b);
  ASSERT_EQ(parent->transform().childCount(), 2);
  EXPECT_EQ(parent->transform().GetChild(0)->sceneObject(), a);
  EXPECT_EQ(parent->transform().GetChild(1)->sceneObject(), c);
  // C moves from index 2 to 1: sibling indices close up and leave no gap for B.
  EXPECT_EQ(c->transform().GetSiblingIndex(), 1);
}

// Destroys its own scene object from the create hook, that is, while AddComponent is still
// running. The result goes to a flag outside, because the component cannot be asked once it is
// gone.
class SelfDestroyingOnCreate : public Component {
 public:
  explicit SelfDestroyingOnCreate(bool* destroyed) : m_destroyed(destroyed) {}
  void OnCreate() override { Object::DestroyImmediate(sceneObject()); }
  void OnDestroy() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

TEST_F(Objects, AComponentMayDestroyItsOwnObjectWhileBeingAdded) {
  SceneObject* object = SceneObject::Create("Duplicate");
  Ref<SceneObject> ref(object);
  bool destroyed = false;
  // The component is gone before AddComponent returns, so the caller gets null. Code that adds a
  // component whose create hook may do this has to check the result before using it.
  EXPECT_EQ(object->AddComponent<SelfDestroyingOnCreate>(&destroyed), nullptr);
  // The destroy hook runs even though the create hook had not yet returned.
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(ref);
  Step();
  EXPECT_TRUE(SceneManager::RootObjects().empty());
}

TEST_F(Objects, HandlesConvertAndCompare) {
  SceneObject* object = SceneObject::Create("Holder");
  Recorder* recorder = object->AddComponent<Recorder>(&journal, "r");
  Ref<Recorder> typed(recorder);
  Ref<Component> base(typed);
  Ref<Object> root(base);
  EXPECT_EQ(base.Get(), recorder);
  EXPECT_TRUE(base == typed);
  EXPECT_TRUE(root == typed);
  // An empty Ref differs from one whose target is alive. The last line of this test shows that it
  // equals one whose target has been destroyed.
  EXPECT_FALSE(Ref<Component>() == typed);
  EXPECT_TRUE(Ref<Component>() == nullptr);
  EXPECT_EQ(typed->GetName(), "Holder");  // a component carries its scene object's name
  Object::DestroyImmediate(recorder);
  EXPECT_TRUE(base == nullptr);
  EXPECT_TRUE(typed == Ref<Component>());  // both read null now
}

TEST_F(Objects, InstanceIdsAreUnique) {
  std::set<int> ids;
  for (int i = 0; i < 20; ++i) {
    SceneObject* object = SceneObject::Create("o");
    ids.insert(object->GetInstanceID());
    // Scene objects and components draw on the same range of ids, so they go into one set. A clash
    // between the two kinds would make it smaller than 20 + 20 = 40.
    ids.insert(object->AddComponent<Recorder>(&journal, "r")->GetInstanceID());
  }
  EXPECT_EQ(ids.size(), 40u);
}

class Plain : public Component {};

// Tries, from its destroy hook, to add both a component and a child to the object that is going
// away, and reports through the two flags whether either call gave a non-null result.
class LateSpawner : public Component {
 public:
  LateSpawner(bool* added, bool* childCreated) : m_added(added), m_childCreated(childCreated) {}
  void OnDestroy() override {
    *m_added = sceneObject()->AddComponent<Plain>() != nullptr;
    *m_childCreated = SceneObject::Create("late", sceneObject()) != nullptr;
  }

 private:
  bool* m_added;
  bool* m_childCreated;
};

TEST_F(Objects, NothingCanBeAddedToAnObjectBeingDestroyed) {
  SceneObject* object = SceneObject::Create("Dying");
  // Both flags start as true, so a false at the end also proves that the hook ran.
  bool added = true;
  bool childCreated = true;
  object->AddComponent<LateSpawner>(&added, &childCreated);
  Object::DestroyImmediate(object);
  EXPECT_FALSE(added);
  EXPECT_FALSE(childCreated);
  // One error for each refused attempt: the component and the child.
  EXPECT_EQ(log().Count(LogType::Error, "is being destroyed"), 2);
  EXPECT_TRUE(SceneManager::RootObjects().empty());
}

class Marker : public Component {};
class OtherMarker : public Component {};

TEST_F(Objects, ComponentLookupsWalkTheHierarchy) {
  SceneObject* root = SceneObject::Create("Root");
  SceneObject* hidden = SceneObject::Create("Hidden", root);
  SceneObject* shown = SceneObject::Create("Shown", root);
  SceneObject* leaf = SceneObject::Create("Leaf", shown);
  // Set before the markers are added, so inHidden belongs to an inactive object from the start.
  hidden->SetActive(false);
  Marker* inHidden = hidden->AddComponent<Marker>();
  Marker* inLeaf = leaf->AddComponent<Marker>();
  Marker* second = leaf->AddComponent<Marker>();
  root->AddComponent<OtherMarker>();

  // Looks at the root alone; the markers further down do not count.
  EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
  EXPECT_NE(root->GetComponent<OtherMarker>(), nullptr);
  // Asking for a base class finds components of derived types.
  EXPECT_NE(root->GetComponent<Component>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), inLeaf);  // the inactive child is skipped
  // Hidden is the first child, so its marker is met before the deeper one on Leaf.
  EXPECT_EQ(root->GetComponentInChildren<Marker>(true), inHidden);
  // Components of one type come back in the order they were added.
  EXPECT_EQ(leaf->GetComponents<Marker>(), (std::vector<Marker*>{inLeaf, second}));
  EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 2u);
  // The two on Leaf and the one on the inactive Hidden.
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 3u);
  // The search climbs from Leaf through Shown, which has no match, to Root.
  EXPECT_EQ(leaf->GetComponentInParent<OtherMarker>(), root->GetComponent<OtherMarker>());
  // The inactive rule covers the object the search starts from as well, although Hidden does carry
  // a Marker.
  EXPECT_EQ(hidden->GetComponentInChildren<Marker>(), nullptr);
}

}  // namespace
