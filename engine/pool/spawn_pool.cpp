/*
 * Runs a named pool: it owns the prefab pools, passes spawns and despawns to the right one and
 * tells the instance's ISpawnHandler components. A spawn finds the prefab pool, or makes it when
 * given a template, takes an instance and then broadcasts; a despawn broadcasts first and parks
 * afterwards. Delayed despawns and culling are coroutines started with StartRoutine. ApplyFields
 * only queues its prefab pools; OnCreate registers the name with SpawnPools and then takes them
 * in.
 */
#include "engine/pool/spawn_pool.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/pool/prefab_pool.h"
#include "engine/pool/spawn_pools.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"

namespace engine {
namespace {

// SpawnPools::Create appends the same word from its own literal; the two must stay equal for a
// pool to get the name asked for.
constexpr std::string_view kGroupSuffix = "Pool";

}  // namespace

SpawnPool::~SpawnPool() = default;

// Remove looks the pool up by poolName(), so it has to run before the name changes. Before
// OnCreate the name is only stored. A refused name is stored as well, with m_registered false, so
// calling again with that name retries.
void SpawnPool::SetPoolName(std::string name) {
  if (name == m_poolName && m_registered) return;
  if (m_registered) SpawnPools::Remove(*this);
  m_registered = false;
  m_poolName = std::move(name);
  if (m_created) m_registered = SpawnPools::Add(*this);
}

PrefabPool* SpawnPool::CreatePrefabPool(std::unique_ptr<PrefabPool> pool) {
  if (!pool) return nullptr;
  if (GetPrefabPool(pool->prefabName()) != nullptr) {
    Log::Error("SpawnPool '" + m_poolName + "': a prefab pool '" + pool->prefabName() +
               "' is here already; spawn from it (GetPrefabPool) instead of adding another");
    return nullptr;
  }
  // Set before Preload, which needs the owner to park instances under.
  pool->m_spawnPool = this;
  PrefabPool* raw = pool.get();
  m_prefabPools.push_back(std::move(pool));
  raw->Preload();
  return raw;
}

PrefabPool* SpawnPool::GetPrefabPool(std::string_view prefabName) const {
  for (const auto& p : m_prefabPools) {
    if (p->prefabName() == prefabName) return p.get();
  }
  return nullptr;
}

PrefabPool* SpawnPool::GetPrefabPool(const TemplateAsset* prefab) const {
  for (const auto& p : m_prefabPools) {
    if (p->UsesAsset(prefab)) return p.get();
  }
  return nullptr;
}

std::vector<PrefabPool*> SpawnPool::prefabPools() const {
  std::vector<PrefabPool*> out;
  for (const auto& p : m_prefabPools) out.push_back(p.get());
  return out;
}

void SpawnPool::BroadcastSpawned(SceneObject& instance, bool spawned) {
  // Collected as weak handles before any handler runs, because a handler may destroy components
  // that come later; those are skipped.
  std::vector<Ref<Component>> handlers;
  for (Component* c : instance.GetComponentsInChildren<Component>(false)) {
    if (dynamic_cast<ISpawnHandler*>(c) != nullptr) handlers.emplace_back(c);
  }
  for (const auto& ref : handlers) {
    Component* c = ref.Get();
    if (c == nullptr) continue;
    auto* handler = dynamic_cast<ISpawnHandler*>(c);
    detail::GuardHook(*c, spawned ? "OnSpawned" : "OnDespawned",
                      [&] { spawned ? handler->OnSpawned(*this) : handler->OnDespawned(*this); });
  }
}

SceneObject* SpawnPool::Spawn(TemplateAsset* prefab, SceneObject* parent) {
  if (prefab == nullptr) {
    Log::Error("SpawnPool::Spawn: the template is null; load the template asset before spawning it");
    return nullptr;
  }
  PrefabPool* pool = GetPrefabPool(prefab);
  // The lookup is by asset but names are unique, so a second asset called "Fish" is refused by
  // CreatePrefabPool while another prefab pool has that name, and the spawn returns null.
  if (pool == nullptr) pool = CreatePrefabPool(std::make_unique<PrefabPool>(prefab));
  if (pool == nullptr) return nullptr;
  SceneObject* instance = pool->SpawnInstance(parent);
  if (instance != nullptr) BroadcastSpawned(*instance, true);
  return instance;
}

SceneObject* SpawnPool::Spawn(const TemplateObject& prefab, SceneObject* parent) {
  // Found by name alone: a different template with the name of a prefab pool already here spawns
  // that pool's instances.
  PrefabPool* pool = GetPrefabPool(prefab.name());
  if (pool == nullptr) pool = CreatePrefabPool(std::make_unique<PrefabPool>(prefab));
  if (pool == nullptr) return nullptr;
  SceneObject* instance = pool->SpawnInstance(parent);
  if (instance != nullptr) BroadcastSpawned(*instance, true);
  return instance;
}

SceneObject* SpawnPool::Spawn(std::string_view prefabName, SceneObject* parent) {
  PrefabPool* pool = GetPrefabPool(prefabName);
  if (pool == nullptr) {
    Log::Error("SpawnPool '" + m_poolName + "': no prefab pool '" + std::string(prefabName) +
               "'; spawn by template, or add a prefab pool with CreatePrefabPool first");
    return nullptr;
  }
  SceneObject* instance = pool->SpawnInstance(parent);
  if (instance != nullptr) BroadcastSpawned(*instance, true);
  return instance;
}

SceneObject* SpawnPool::Spawn(TemplateAsset* prefab, const Vector3& position, const Quaternion& rotation,
                              SceneObject* parent) {
  SceneObject* instance = Spawn(prefab, parent);
  if (instance != nullptr) {
    // Placement follows the broadcast, so OnSpawned handlers do not yet see this position and
    // rotation.
    instance->transform().SetPosition(position);
    instance->transform().SetRotation(rotation);
  }
  return instance;
}

bool SpawnPool::Despawn(SceneObject* instance) {
  if (instance == nullptr) return false;
  for (const auto& p : m_prefabPools) {
    if (!p->IsSpawned(instance)) continue;
    Ref<SceneObject> ref(instance);
    BroadcastSpawned(*instance, false);
    if (ref.Get() == nullptr) return true;  // a handler destroyed it
    p->DespawnInstance(*instance);
    // With cullAbove 50, a despawn starts culling from a total of 51; while a routine is already
    // waiting the call changes nothing.
    if (p->cullDespawned && p->totalCount() > p->cullAbove) StartCulling(*p);
    return true;
  }
  Log::Error("SpawnPool '" + m_poolName + "': '" + instance->GetName() +
             "' is not spawned from this pool; despawn it through the pool that spawned it, once");
  return false;
}

void SpawnPool::Despawn(SceneObject* instance, double seconds) {
  if (instance == nullptr) return;
  if (seconds <= 0.0) {
    Despawn(instance);
    return;
  }
  Ref<SceneObject> ref(instance);
  // The values go in as parameters, not captures: a coroutine frame copies its parameters, while
  // captures live in the lambda object, which is gone once this statement ends and the routine is
  // still waiting.
  StartRoutine([](SpawnPool* pool, Ref<SceneObject> target, double wait) -> Routine {
    co_await Seconds{wait};
    if (target.Get() != nullptr && pool->IsSpawned(target.Get())) pool->Despawn(target.Get());
  }(this, ref, seconds));
}

void SpawnPool::DespawnAll() {
  for (const auto& p : m_prefabPools) {
    // spawned() returns a copy, so Despawn can change the prefab pool's list during the loop.
    for (SceneObject* instance : p->spawned()) Despawn(instance);
  }
}

bool SpawnPool::IsSpawned(const SceneObject* instance) const {
  return std::any_of(m_prefabPools.begin(), m_prefabPools.end(),
                     [&](const std::unique_ptr<PrefabPool>& p) { return p->IsSpawned(instance); });
}

int SpawnPool::Count() const {
  int n = 0;
  for (const auto& p : m_prefabPools) n += static_cast<int>(p->spawned().size());
  return n;
}

// m_culling allows one routine per prefab pool. It is set after the activity check, so a despawn
// made while the pool's object is inactive leaves it clear and a later one can start culling.
void SpawnPool::StartCulling(PrefabPool& pool) {
  if (pool.m_culling) return;
  if (!sceneObject()->activeInHierarchy()) return;
  pool.m_culling = true;
  Ref<PrefabPool> target(&pool);
  StartRoutine([](Ref<PrefabPool> p) -> Routine {
    while (p.Get() != nullptr) {
      // Read anew for each wait, so a changed cullDelay applies from the next one. The prefab pool
      // may be destroyed during the wait, hence the second test.
      co_await Seconds{p->cullDelay};
      if (p.Get() == nullptr) co_return;
      if (!p->CullPass()) break;
    }
    if (p.Get() != nullptr) p->m_culling = false;
  }(target));
}

void SpawnPool::OnCreate() {
  if (m_poolName.empty()) {
    std::string name = GetName();
    // "FishPool" becomes "Fish"; a plain "Pool" stays as it is, because stripping it would leave
    // an empty name.
    if (name.size() > kGroupSuffix.size() && name.ends_with(kGroupSuffix))
      name.resize(name.size() - kGroupSuffix.size());
    m_poolName = std::move(name);
  }
  m_created = true;
  m_registered = SpawnPools::Add(*this);
  // Runs even when the name was refused. An entry whose name is already present is logged and
  // dropped.
  for (auto& pending : m_pendingFromFields) CreatePrefabPool(std::move(pending));
  m_pendingFromFields.clear();
}

void SpawnPool::OnDestroy() {
  if (m_registered) SpawnPools::Remove(*this);
  m_registered = false;
  // Instances spawned elsewhere in the scene go with the pool, as the parked ones do.
  for (const auto& p : m_prefabPools) p->DestroyInstances();
}

// Checks and stores only, throwing std::invalid_argument at the first bad field; values set before
// that stay set. It has to run before OnCreate, which is where the name is registered and the
// queued prefab pools are taken in.
void SpawnPool::ApplyFields(const nlohmann::json& fields) {
  if (auto it = fields.find("poolName"); it != fields.end()) {
    if (!it->is_string()) throw std::invalid_argument("\"poolName\" must be a string");
    m_poolName = it->get<std::string>();
  }
  if (auto it = fields.find("dontReparent"); it != fields.end()) {
    if (!it->is_boolean()) throw std::invalid_argument("\"dontReparent\" must be true or false");
    dontReparent = it->get<bool>();
  }
  auto pools = fields.find("prefabPools");
  if (pools == fields.end()) return;
  if (!pools->is_array()) throw std::invalid_argument("\"prefabPools\" must be an array");
  for (const auto& entry : *pools) {
    if (!entry.is_object() || !entry.contains("template") || !entry["template"].is_string()) {
      throw std::invalid_argument("each of \"prefabPools\" needs a \"template\" name");
    }
    const std::string name = entry["template"].get<std::string>();
    std::optional<TemplateObject> templ = Templates::Load(name);
    if (!templ) throw std::invalid_argument("prefab pool template '" + name + "' does not load");
    auto pool = std::make_unique<PrefabPool>(std::move(*templ));
    // Works for the int settings and the double cullDelay: the target's type picks the conversion.
    // A fraction given for an int is cut, so 2.7 becomes 2. A missing key keeps the default.
    auto number = [&](const char* key, auto& out) {
      if (auto it = entry.find(key); it != entry.end()) {
        if (!it->is_number()) throw std::invalid_argument(std::string("\"") + key + "\" must be a number");
        out = it->get<std::remove_reference_t<decltype(out)>>();
      }
    };
    auto flag = [&](const char* key, bool& out) {
      if (auto it = entry.find(key); it != entry.end()) {
        if (!it->is_boolean()) throw std::invalid_argument(std::string("\"") + key + "\" must be true or false");
        out = it->get<bool>();
      }
    };
    number("preloadAmount", pool->preloadAmount);
    flag("limitInstances", pool->limitInstances);
    number("limitAmount", pool->limitAmount);
    flag("limitFIFO", pool->limitFIFO);
    flag("cullDespawned", pool->cullDespawned);
    number("cullAbove", pool->cullAbove);
    number("cullDelay", pool->cullDelay);
    number("cullMaxPerPass", pool->cullMaxPerPass);
    m_pendingFromFields.push_back(std::move(pool));
  }
}

}  // namespace engine
