/*
 * Keeps ready-made scene objects parked and inactive, so that taking one or giving one back needs
 * no creation. A pool fills its stack from its template in the constructor; taking never
 * instantiates, so an empty pool answers null instead of growing. The manager finds pools by name,
 * passes Get and Release on to them, and supplies the shared parent under which parked objects
 * sit.
 */
#include "luahost/object_pool_manager.h"

#include "engine/text/composite_format.h"

namespace ZvFramework {

SceneObjectPool::SceneObjectPool(std::string name, const engine::TemplateObject& templ, int32_t initSize,
                                 int32_t maximum, engine::Transform* root)
    : poolName(std::move(name)),
      poolObjectTemplate(templ),
      poolRoot(root != nullptr ? root->sceneObject() : nullptr),
      poolSize(initSize),
      maxSize(maximum) {
  for (int32_t i = 0; i < poolSize; ++i) AddObjectToPool(NewObjectInstance());
}

engine::SceneObject* SceneObjectPool::NewObjectInstance() { return poolObjectTemplate.Instantiate(); }

// Null is skipped, so a failed instantiation leaves the pool one short. The stack is not searched
// for duplicates, so callers must give an object back once per take.
void SceneObjectPool::AddObjectToPool(engine::SceneObject* go) {
  if (go == nullptr) return;
  go->SetActive(false);
  availableObjStack.push(engine::Ref<engine::SceneObject>(go));
  if (poolRoot) go->transform().SetParent(&poolRoot->transform(), false);
}

// The last object parked is the first out. With three parked and the top one destroyed, the call
// drops that entry, returns the second and leaves one. The object comes back active but is not
// moved out from under the pool root.
engine::SceneObject* SceneObjectPool::NextAvailableObject() {
  while (!availableObjStack.empty()) {
    engine::SceneObject* go = availableObjStack.top().Get();
    availableObjStack.pop();
    if (go == nullptr) continue;  // destroyed while parked
    go->SetActive(true);
    return go;
  }
  engine::Log::Warning("No object available & cannot grow pool: " + poolName);
  return nullptr;
}

void SceneObjectPool::ReturnObjectToPool(const std::string& pool, engine::SceneObject* po) {
  if (pool == poolName) {
    AddObjectToPool(po);
  } else {
    engine::Log::Error(engine::Format("Trying to add object to incorrect pool {0} ", poolName));
  }
}

// Destroys parked objects only; those handed out stay with their callers.
void SceneObjectPool::Clear() {
  while (!availableObjStack.empty()) {
    if (auto* go = availableObjStack.top().Get()) engine::Object::Destroy(go);
    availableObjStack.pop();
  }
}

engine::Transform* ObjectPoolManager::PoolRoot() {
  if (!m_PoolRootObject) {
    engine::SceneObject* root = engine::SceneObject::Create("ObjectPool", sceneObject());
    root->transform().SetLocalScale({1, 1, 1});
    root->transform().SetLocalPosition({0, 0, 0});
    m_PoolRootObject = engine::Ref<engine::SceneObject>(root);
  }
  return &m_PoolRootObject->transform();
}

std::shared_ptr<SceneObjectPool> ObjectPoolManager::CreatePool(const std::string& poolName, int32_t initSize,
                                                               int32_t maxSize,
                                                               const engine::TemplateObject& poolTemplate) {
  auto pool = std::make_shared<SceneObjectPool>(poolName, poolTemplate, initSize, maxSize, PoolRoot());
  // The old pool is moved aside before its slot is overwritten. An object taken from it and
  // released later by name joins the new pool, because the lookup finds that one.
  if (auto it = m_SceneObjectPools.find(poolName); it != m_SceneObjectPools.end())
    m_replaced.push_back(std::move(it->second));
  m_SceneObjectPools[poolName] = pool;
  return pool;
}

std::shared_ptr<SceneObjectPool> ObjectPoolManager::GetPool(const std::string& poolName) const {
  auto it = m_SceneObjectPools.find(poolName);
  return it == m_SceneObjectPools.end() ? nullptr : it->second;
}

engine::SceneObject* ObjectPoolManager::Get(const std::string& poolName) {
  auto pool = GetPool(poolName);
  if (pool == nullptr) {
    engine::Log::Error("Invalid pool name specified: " + poolName);
    return nullptr;
  }
  engine::SceneObject* go = pool->NextAvailableObject();
  if (go == nullptr)
    engine::Log::Warning("No object available in pool. Consider setting fixedSize to false.: " + poolName);
  return go;
}

void ObjectPoolManager::Release(const std::string& poolName, engine::SceneObject* go) {
  auto pool = GetPool(poolName);
  if (pool == nullptr) {
    engine::Log::Warning("No pool available with name: " + poolName);
    return;
  }
  pool->ReturnObjectToPool(poolName, go);
}

}  // namespace ZvFramework
