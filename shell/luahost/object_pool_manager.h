#pragma once
// Named pools of scene objects made from one template each, parked under a hidden root, and a
// generic pool of plain objects.

#include <functional>
#include <map>
#include <memory>
#include <stack>
#include <stdexcept>
#include <string>

#include "core/base.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"

namespace ZvFramework {

class SceneObjectPool {
 public:
  SceneObjectPool(std::string poolName, const engine::TemplateObject& poolObjectTemplate, int32_t initSize,
                  int32_t maxSize, engine::Transform* poolRoot);

  engine::SceneObject* NextAvailableObject();
  void ReturnObjectToPool(const std::string& pool, engine::SceneObject* po);
  void AddObjectToPool(engine::SceneObject* go);
  engine::SceneObject* NewObjectInstance();
  void Clear();

  const std::string& PoolName() const { return poolName; }
  int32_t PoolSize() const { return poolSize; }
  int32_t MaxSize() const { return maxSize; }
  engine::SceneObject* PoolRootObject() const { return poolRoot.Get(); }
  const engine::TemplateObject& PoolObjectTemplate() const { return poolObjectTemplate; }
  std::size_t AvailableCount() const { return availableObjStack.size(); }

 private:
  std::string poolName;
  engine::TemplateObject poolObjectTemplate;
  engine::Ref<engine::SceneObject> poolRoot;
  int32_t poolSize;
  int32_t maxSize;
  std::stack<engine::Ref<engine::SceneObject>> availableObjStack;
};

template <class T>
class ObjectPool {
 public:
  explicit ObjectPool(std::function<void(T&)> actionOnGet = nullptr, std::function<void(T&)> actionOnRelease = nullptr)
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  // The pool never creates elements: taking from an empty pool is an error.
  T Get() {
    if (m_Stack.empty()) throw std::runtime_error("Stack empty: the pool holds no element to hand out");
    T element = std::move(m_Stack.top());
    m_Stack.pop();
    if (m_ActionOnGet) m_ActionOnGet(element);
    return element;
  }
  void Release(T element) {
    if (!m_Stack.empty() && m_Stack.top() == element)
      engine::Log::Error("Internal error. Trying to destroy object that is already released to pool.");
    if (m_ActionOnRelease) m_ActionOnRelease(element);
    m_Stack.push(std::move(element));
  }

  int32_t countAll = 0;
  int32_t countInactive() const { return static_cast<int32_t>(m_Stack.size()); }
  int32_t countActive() const { return countAll - countInactive(); }

 private:
  std::stack<T> m_Stack;
  std::function<void(T&)> m_ActionOnGet;
  std::function<void(T&)> m_ActionOnRelease;
};

struct PoolInfo {
  std::string poolName;
  std::shared_ptr<engine::TemplateObject> templateObject;
  int32_t poolSize = 0;
  bool fixedSize = false;
};

class ObjectPoolManager : public Manager {
 public:
  // Pools are shared with the scripts that hold them.
  std::shared_ptr<SceneObjectPool> CreatePool(const std::string& poolName, int32_t initSize, int32_t maxSize,
                                              const engine::TemplateObject& poolTemplate);
  std::shared_ptr<SceneObjectPool> GetPool(const std::string& poolName) const;
  engine::SceneObject* Get(const std::string& poolName);
  void Release(const std::string& poolName, engine::SceneObject* go);

  engine::Transform* PoolRoot();

 private:
  engine::Ref<engine::SceneObject> m_PoolRootObject;
  std::map<std::string, std::shared_ptr<SceneObjectPool>> m_SceneObjectPools;
  // Pools replaced by a later CreatePool of the same name: their parked objects stay under the
  // root, so the pool objects stay alive with them.
  std::vector<std::shared_ptr<SceneObjectPool>> m_replaced;
};

}  // namespace ZvFramework
