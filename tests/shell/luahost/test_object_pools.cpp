// Pools of scene objects from a template, and the generic pool.

#include <gtest/gtest.h>

#include "luahost/object_pool_manager.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// Checks named pools of scene objects cloned from a template, and a generic value pool driven by
// callbacks. The fixture adds the pool manager to a scene object and parses a small coin template,
// which tests pass to CreatePool. Objects start out parked and inactive under a shared root,
// become active on Get, and go inactive again on Release under the same pool name.
class ObjectPoolTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    pools = engine::SceneObject::Create("GameManager")->AddComponent<ObjectPoolManager>();
    coin = engine::TemplateObject::Parse(R"({"name": "Coin", "children": [{"name": "Glow"}]})", nullptr);
    ASSERT_TRUE(coin.has_value());
  }
  ObjectPoolManager* pools = nullptr;
  std::optional<engine::TemplateObject> coin;
};

TEST_F(ObjectPoolTest, APoolHandsOutItsObjectsThenNullWithBothWarnings) {
  // Three objects are made up front and the 10 does not let the pool grow: the fourth Get below
  // returns null.
  auto pool = pools->CreatePool("coins", 3, 10, *coin);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->AvailableCount(), 3u);
  engine::Transform* root = pools->PoolRoot();
  EXPECT_EQ(root->sceneObject()->GetName(), "ObjectPool");
  EXPECT_EQ(root->childCount(), 3);
  EXPECT_FALSE(root->GetChild(0)->sceneObject()->activeSelf());

  std::vector<engine::SceneObject*> taken;
  for (int i = 0; i < 3; ++i) {
    taken.push_back(pools->Get("coins"));
    ASSERT_NE(taken.back(), nullptr);
    EXPECT_TRUE(taken.back()->activeSelf());
  }
  zvtest::LogCapture log;
  EXPECT_EQ(pools->Get("coins"), nullptr);
  EXPECT_TRUE(log.Contains("No object available & cannot grow pool: coins"));
  EXPECT_TRUE(log.Contains("No object available in pool. Consider setting fixedSize to false.: coins"));

  // The last returned is handed out first.
  pools->Release("coins", taken[0]);
  EXPECT_FALSE(taken[0]->activeSelf());
  EXPECT_EQ(pools->Get("coins"), taken[0]);
}

TEST_F(ObjectPoolTest, WrongNamesAreLoggedAndChangeNothing) {
  auto pool = pools->CreatePool("coins", 1, 1, *coin);
  engine::SceneObject* go = pools->Get("coins");
  zvtest::LogCapture log;
  EXPECT_EQ(pools->Get("gems"), nullptr);
  EXPECT_TRUE(log.Contains("Invalid pool name specified: gems"));
  pools->Release("gems", go);
  EXPECT_TRUE(log.Contains("No pool available with name: gems"));
  // The pool compares the given name with its own before taking the object, so the coin stays
  // active and the count stays 0.
  pool->ReturnObjectToPool("gems", go);
  EXPECT_TRUE(log.Contains("Trying to add object to incorrect pool coins "));
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(pool->AvailableCount(), 0u);
}

TEST_F(ObjectPoolTest, ASecondPoolOfTheSameNameReplacesTheFirstAndClearDestroysOnlyParkedObjects) {
  pools->CreatePool("coins", 2, 2, *coin);
  auto second = pools->CreatePool("coins", 1, 1, *coin);
  EXPECT_EQ(pools->GetPool("coins"), second);
  // Two objects from the first pool plus one from the second give 3; replacing a pool does not
  // destroy what it had parked.
  EXPECT_EQ(pools->PoolRoot()->childCount(), 3);  // the first pool's objects stay parked

  pools->CreatePool("gems", 2, 2, *coin);
  // The reference turns false if its object is destroyed, so it can show that Clear leaves
  // handed-out objects alone.
  engine::Ref<engine::SceneObject> out(pools->Get("gems"));
  pools->GetPool("gems")->Clear();
  // The frame step lets pending destruction finish before the children are counted.
  StepFrames(1);
  EXPECT_TRUE(out);
  EXPECT_EQ(pools->GetPool("gems")->AvailableCount(), 0u);
  // Three coins and two gems make 5, and Clear destroys the one parked gem. The gem in use still
  // counts, so Get leaves it under the root.
  EXPECT_EQ(pools->PoolRoot()->childCount(), 4);
}

TEST(GenericObjectPoolTest, GetReleaseAndTheDoubleReleaseError) {
  int gets = 0, releases = 0;
  ObjectPool<int> pool([&](int&) { ++gets; }, [&](int&) { ++releases; });
  // The generic pool creates nothing itself, so Get on an empty pool raises, and it does so
  // without running the get callback.
  EXPECT_ANY_THROW(pool.Get());
  pool.Release(7);
  zvtest::LogCapture log;
  // A double release is logged but still carried out: the value is stored twice and the release
  // callback runs twice.
  pool.Release(7);
  EXPECT_TRUE(log.Contains("Internal error. Trying to destroy object that is already released to pool."));
  EXPECT_EQ(pool.countInactive(), 2);
  EXPECT_EQ(pool.Get(), 7);
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(releases, 2);
  pool.countAll = 3;
  // Active is the total minus the parked ones: 3 - 1 = 2, as one of the two stored sevens was
  // taken.
  EXPECT_EQ(pool.countActive(), 2);
}

}  // namespace
