#include "engine/core/object.h"

#include <atomic>
#include <vector>

namespace engine {
namespace {

std::atomic<int> g_nextInstanceId{1};

// Control blocks rather than raw pointers: an object queued twice, or destroyed at once after
// being queued, is simply skipped.
std::vector<std::shared_ptr<ObjectControlBlock>>& PendingDestroys() {
  static std::vector<std::shared_ptr<ObjectControlBlock>> pending;
  return pending;
}

}  // namespace

Object::Object(std::string name) {
  m_data.name = std::move(name);
  m_data.instanceId = g_nextInstanceId.fetch_add(1);
  m_data.control = std::make_shared<ObjectControlBlock>();
  m_data.control->ptr = this;
}

Object::~Object() { MarkDestroyed(); }

const std::string& Object::GetName() const { return m_data.name; }

void Object::SetName(std::string name) { m_data.name = std::move(name); }

void Object::MarkDestroyed() {
  m_data.control->alive = false;
  m_data.control->ptr = nullptr;
}

void Object::DestroyNow() { MarkDestroyed(); }

void Object::Destroy(Object* object) {
  if (object == nullptr || object->IsDestroyed() || object->m_data.destroyQueued) return;
  object->m_data.destroyQueued = true;
  PendingDestroys().push_back(object->m_data.control);
}

void Object::DestroyImmediate(Object* object) {
  if (object == nullptr || object->IsDestroyed() || object->m_data.destroying) return;
  object->m_data.destroying = true;
  object->DestroyNow();
}

void Object::ProcessPendingDestroys() {
  // OnDestroy hooks may queue more destroys; those run in the same pass. The bound only stops a
  // hook that re-creates and re-destroys objects forever from hanging the frame.
  auto& pending = PendingDestroys();
  for (int round = 0; round < 64 && !pending.empty(); ++round) {
    std::vector<std::shared_ptr<ObjectControlBlock>> batch;
    batch.swap(pending);
    for (auto& control : batch) {
      if (control->alive) DestroyImmediate(control->ptr);
    }
  }
}

void Object::ClearPendingDestroys() {
  for (auto& control : PendingDestroys()) {
    if (control->alive) control->ptr->m_data.destroyQueued = false;
  }
  PendingDestroys().clear();
}

}  // namespace engine
