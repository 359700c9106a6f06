// Spawn pools: instances made from templates, handed out again after a despawn, parked inactive
// under the pool; preloading, limits, culling, delayed despawns; the registry of pools by name.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/pool/prefab_pool.h"
#include "engine/pool/spawn_pool.h"
#include "engine/pool/spawn_pools.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/template_object.h"
#include "engine/test_support.h"

namespace {

using engine::PrefabPool;
using engine::Ref;
using engine::SceneObject;
using engine::SpawnPool;
using engine::SpawnPools;

// Notes spawn and despawn notifications of the instance it sits on.
class SpawnNote : public engine::Component, public engine::ISpawnHandler {
 public:
  // Instances are built from a template by type name, so no journal can be handed to them as in a
  // constructor call. One static list serves them all and outlives each test, which is why SetUp
  // clears it.
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
  }
  // The name is read when the event arrives, so the journal also shows that a new instance has its
  // number before it is notified.
  void OnSpawned(SpawnPool& pool) override { Journal().push_back("spawned " + GetName() + " from " + pool.poolName()); }
  void OnDespawned(SpawnPool&) override { Journal().push_back("despawned " + GetName()); }
};

// Gives each test a parsed "Coin" template with a SpawnNote and one child, and an empty journal.
class SpawnPoolTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The template names its component by this string, so the type has to be registered before an
    // instance is made.
    engine::ComponentRegistry::Instance().Register<SpawnNote>("SpawnNote");
    SpawnNote::Journal().clear();
    coin = *engine::TemplateObject::Parse(
        R"({"name": "Coin", "position": [1, 2, 0], "components": [{"type": "SpawnNote"}], "children": [{"name": "Shine"}]})");
  }

  std::optional<engine::TemplateObject> coin;
};

TEST_F(SpawnPoolTest, SpawnGrowsThenReusesDespawnedInstances) {
  SpawnPool* pool = SpawnPools::Create("Coins");
  ASSERT_NE(pool, nullptr);
  SceneObject* a = pool->Spawn(*coin);
  SceneObject* b = pool->Spawn(*coin);
  SceneObject* c = pool->Spawn(*coin);
  ASSERT_TRUE(a && b && c);
  // New instances are numbered from 001 in the order they are made.
  EXPECT_EQ(a->GetName(), "Coin001");
  EXPECT_EQ(c->GetName(), "Coin003");
  EXPECT_EQ(a->parent(), pool->sceneObject());
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_FLOAT_EQ(a->transform().GetLocalPosition().y, 2.0f) << "the template's placement is kept";
  // No prefab pool was set up by hand: the first spawn made one, found under the template's name.
  PrefabPool* prefabPool = pool->GetPrefabPool("Coin");
  ASSERT_NE(prefabPool, nullptr);
  EXPECT_EQ(prefabPool->totalCount(), 3);

  EXPECT_TRUE(pool->Despawn(b));
  EXPECT_FALSE(b->activeSelf());
  EXPECT_FALSE(pool->IsSpawned(b));
  EXPECT_EQ(pool->Count(), 2);
  EXPECT_EQ(pool->Spawn(*coin), b) << "a despawned instance is handed out again";
  EXPECT_TRUE(b->activeInHierarchy());
  // The total covers spawned and parked instances, so reuse leaves it at 3.
  EXPECT_EQ(prefabPool->totalCount(), 3);

  // Under another parent while spawned; back under the pool when despawned.
  SceneObject* board = SceneObject::Create("Board");
  // All three earlier coins are in use, so a fourth is made.
  SceneObject* d = pool->Spawn(*coin, board);
  EXPECT_EQ(d->GetName(), "Coin004");
  EXPECT_EQ(d->parent(), board);
  EXPECT_TRUE(pool->Despawn(d));
  EXPECT_EQ(d->parent(), pool->sceneObject());
  EXPECT_EQ(pool->Spawn("Coin", board), d);
  EXPECT_EQ(d->parent(), board);

  // A reused instance keeps its number: Coin002 and Coin004 each appear as spawned, despawned and
  // spawned again.
  EXPECT_EQ(SpawnNote::Journal(), (std::vector<std::string>{"spawned Coin001 from Coins", "spawned Coin002 from Coins",
                                                            "spawned Coin003 from Coins", "despawned Coin002",
                                                            "spawned Coin002 from Coins", "spawned Coin004 from Coins",
                                                            "despawned Coin004", "spawned Coin004 from Coins"}));
}

TEST_F(SpawnPoolTest, DespawningWhatThePoolDoesNotHoldIsRefused) {
  SpawnPool* pool = SpawnPools::Create("Coins");
  SceneObject* a = pool->Spawn(*coin);
  EXPECT_TRUE(pool->Despawn(a));
  EXPECT_FALSE(pool->Despawn(a)) << "despawned already";
  SceneObject* stranger = SceneObject::Create("Stranger");
  EXPECT_FALSE(pool->Despawn(stranger));
  EXPECT_TRUE(stranger->activeSelf());
  // One error for each refused call: the repeated despawn and the stranger.
  EXPECT_EQ(log().Count(engine::LogType::Error, "is not spawned from this pool"), 2);
  EXPECT_EQ(pool->Spawn("Nothing"), nullptr);
}

TEST_F(SpawnPoolTest, PreloadAndLimits) {
  SpawnPool* pool = SpawnPools::Create("Coins");
  // Options are set before the prefab pool is handed over, because preloading happens inside
  // CreatePrefabPool. Ownership moves to the spawn pool, and the returned pointer is used from
  // then on.
  auto prefab = std::make_unique<PrefabPool>(*coin);
  prefab->preloadAmount = 2;
  prefab->limitInstances = true;
  prefab->limitAmount = 3;
  PrefabPool* coins = pool->CreatePrefabPool(std::move(prefab));
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->totalCount(), 2);
  ASSERT_EQ(coins->despawned().size(), 2u);
  EXPECT_FALSE(coins->despawned()[0]->activeSelf());
  EXPECT_EQ(pool->CreatePrefabPool(std::make_unique<PrefabPool>(*coin)), nullptr) << "one prefab pool per template";

  // The first two spawns use up the preloaded instances, the third makes a new one and reaches the
  // limit of 3.
  SceneObject* first = pool->Spawn(*coin);
  pool->Spawn(*coin);
  pool->Spawn(*coin);
  EXPECT_EQ(pool->Spawn(*coin), nullptr) << "at the limit";
  EXPECT_EQ(coins->totalCount(), 3);

  // First in, first out: the oldest spawned instance is taken back and handed out.
  coins->limitFIFO = true;
  SceneObject* again = pool->Spawn(*coin);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(pool->IsSpawned(first));
  EXPECT_EQ(coins->totalCount(), 3);
  // The spawned list runs from oldest to newest, so a recycled instance moves from its front to
  // its back.
  EXPECT_EQ(coins->spawned().back(), first) << "now the newest";
}

TEST_F(SpawnPoolTest, CullingTrimsDespawnedInstancesOverTime) {
  SpawnPool* pool = SpawnPools::Create("Coins");
  auto prefab = std::make_unique<PrefabPool>(*coin);
  prefab->cullDespawned = true;
  prefab->cullAbove = 1;
  prefab->cullDelay = 1.0;
  prefab->cullMaxPerPass = 2;
  PrefabPool* coins = pool->CreatePrefabPool(std::move(prefab));
  // Refs, because culling destroys some of these objects and the test later counts which are left.
  std::vector<Ref<SceneObject>> instances;
  for (int i = 0; i < 5; ++i) instances.emplace_back(pool->Spawn(*coin));
  pool->DespawnAll();
  EXPECT_EQ(coins->totalCount(), 5);
  // Three frames of 0.25 seconds make 0.75, short of the 1.0 delay. Two more make 1.25, enough for
  // one pass: 5 - 2 = 3. Another two seconds allow the next pass, 3 - 2 = 1, which is cullAbove.
  Step(3, 0.25);
  EXPECT_EQ(coins->totalCount(), 5) << "nothing before the delay";
  Step(2, 0.25);
  EXPECT_EQ(coins->totalCount(), 3) << "one pass of at most two";
  Step(8, 0.25);
  EXPECT_EQ(coins->totalCount(), 1) << "down to cullAbove, then it stops";
  int alive = 0;
  for (const auto& r : instances) alive += r.Get() != nullptr ? 1 : 0;
  EXPECT_EQ(alive, 1) << "culled instances are destroyed";
  Step(8, 0.25);
  EXPECT_EQ(coins->totalCount(), 1);
}

TEST_F(SpawnPoolTest, DelayedDespawn) {
  SpawnPool* pool = SpawnPools::Create("Coins");
  SceneObject* a = pool->Spawn(*coin);
  // The call returns at once and frames count the delay down: at 0.25 seconds the coin is still
  // out, at 0.75 it is parked.
  pool->Despawn(a, 0.5);
  Step(1, 0.25);
  EXPECT_TRUE(pool->IsSpawned(a));
  Step(2, 0.25);
  EXPECT_FALSE(pool->IsSpawned(a));
  EXPECT_FALSE(a->activeSelf());
}

TEST_F(SpawnPoolTest, RegistryOfPoolsByName) {
  SceneObject* parent = SceneObject::Create("Parent");
  SpawnPool* fish = SpawnPools::Create("Fish", parent);
  ASSERT_NE(fish, nullptr);
  EXPECT_EQ(fish->poolName(), "Fish");
  EXPECT_EQ(fish->sceneObject()->GetName(), "FishPool");
  EXPECT_EQ(fish->sceneObject()->parent(), parent);
  EXPECT_EQ(SpawnPools::Get("Fish"), fish);
  EXPECT_EQ(SpawnPools::Create("Fish"), nullptr) << "the name is taken";
  EXPECT_EQ(SpawnPools::Create(""), nullptr);
  EXPECT_EQ(SpawnPools::Names(), (std::vector<std::string>{"Fish"}));

  SceneObject* board = SceneObject::Create("Board");
  // Placed under the board, outside the pool's own hierarchy, so destroying the pool's object
  // would not by itself take this instance along.
  Ref<SceneObject> swimming(fish->Spawn(*coin, board));
  Ref<SceneObject> group(fish->sceneObject());
  EXPECT_TRUE(SpawnPools::Destroy("Fish"));
  EXPECT_EQ(SpawnPools::Get("Fish"), nullptr) << "gone from the registry at once";
  EXPECT_FALSE(SpawnPools::Destroy("Fish"));
  SpawnPool* again = SpawnPools::Create("Fish");
  EXPECT_NE(again, nullptr) << "so the name can be used again in the same frame";
  Step();
  EXPECT_EQ(group.Get(), nullptr);
  EXPECT_EQ(swimming.Get(), nullptr) << "instances spawned elsewhere go with their pool";
  // The old pool's objects went away during the frame, after the new pool had taken the name. That
  // late teardown must not remove the new entry.
  EXPECT_EQ(SpawnPools::Get("Fish"), again);

  SpawnPools::Create("Birds");
  SpawnPools::DestroyAll();
  EXPECT_TRUE(SpawnPools::Names().empty());
}

TEST_F(SpawnPoolTest, TemplateAssetsAndRenaming) {
  // Held by a unique_ptr so that the test can destroy the asset while the pool is still in use.
  auto asset = std::make_unique<engine::TemplateAsset>("Coin", std::vector<uint8_t>{}, *coin);
  SpawnPool* pool = SpawnPools::Create("Coins");
  auto prefab = std::make_unique<PrefabPool>(asset.get());
  prefab->SetName("Gold");
  PrefabPool* gold = pool->CreatePrefabPool(std::move(prefab));
  EXPECT_EQ(asset->GetName(), "Gold") << "renaming the prefab pool renames its template";
  SceneObject* a = pool->Spawn(asset.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetName(), "Gold001");
  EXPECT_EQ(pool->GetPrefabPool(asset.get()), gold);
  EXPECT_TRUE(pool->Despawn(a));

  asset.reset();  // its bundle unloaded
  // The only instance is parked, so this spawn needs no template. The next one finds nothing
  // parked and would have to build from the asset, so it returns null and logs why.
  EXPECT_EQ(pool->Spawn("Gold"), a) << "parked instances are still handed out";
  EXPECT_EQ(pool->Spawn("Gold"), nullptr) << "but no new ones are made";
  EXPECT_TRUE(log().AnyContains("its template asset is gone"));
}

TEST_F(SpawnPoolTest, PoolFromATemplateWithItsPrefabPools) {
  // The pool's fields refer to "Bullet" by name only, so the template file has to be in the
  // package before the pool is instantiated.
  WriteFile(package() / "templates" / "Bullet.json", R"({"name": "Bullet"})");
  const char* json = R"({"name": "BulletPool", "components": [{"type": "SpawnPool", "fields": {
      "prefabPools": [{"template": "Bullet", "preloadAmount": 2, "limitInstances": true, "limitAmount": 2}]}}]})";
  auto templ = engine::TemplateObject::Parse(json);
  ASSERT_TRUE(templ);
  templ->Instantiate();
  // The reverse of Create, which names the object "FishPool" for a pool called "Fish": here
  // "BulletPool" gives "Bullet".
  SpawnPool* pool = SpawnPools::Get("Bullet");
  ASSERT_NE(pool, nullptr) << "the pool's name comes from its object's name";
  PrefabPool* bullets = pool->GetPrefabPool("Bullet");
  ASSERT_NE(bullets, nullptr);
  // Both instances allowed by the limit are preloaded, so two spawns succeed and the third gets
  // null.
  EXPECT_EQ(bullets->totalCount(), 2);
  EXPECT_NE(pool->Spawn("Bullet"), nullptr);
  EXPECT_NE(pool->Spawn("Bullet"), nullptr);
  EXPECT_EQ(pool->Spawn("Bullet"), nullptr);

  const char* missing =
      R"({"name": "X", "components": [{"type": "SpawnPool", "fields": {"prefabPools": [{"template": "Nope"}]}}]})";
  // A template name that cannot be found raises an exception instead of leaving a pool without its
  // prefab pool.
  EXPECT_THROW(engine::TemplateObject::Parse(missing)->Instantiate(), std::runtime_error);
}

}  // namespace
