#pragma once
// Base of every engine object: a name, an instance id and a destroyed flag. A Ref<T> watches
// the object through its control block, which outlives the object, so a handle to a destroyed
// object reads as null. Main thread only.

#include <memory>
#include <string>

namespace engine {

class Object;

// Shared by an object and every Ref to it. `alive` turns false when the object is destroyed;
// `ptr` is only meaningful while `alive` holds.
struct ObjectControlBlock {
  Object* ptr = nullptr;
  bool alive = true;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  virtual const std::string& GetName() const;
  virtual void SetName(std::string name);
  int GetInstanceID() const { return m_data.instanceId; }
  bool IsDestroyed() const { return !m_data.control->alive; }
  const std::shared_ptr<ObjectControlBlock>& controlBlock() const { return m_data.control; }

  // Destroys the object at the end of the current frame (a scene object with its children and
  // components; a component alone). Until then it stays usable. Null and repeated calls are fine.
  static void Destroy(Object* object);
  // Destroys the object now, hooks included. Prefer Destroy inside hooks of the same object.
  static void DestroyImmediate(Object* object);

  // Frame loop internals: runs the destroys queued by Destroy (last phase of every frame).
  static void ProcessPendingDestroys();
  static void ClearPendingDestroys();

 protected:
  explicit Object(std::string name = {});

  // Performs the destruction: hooks, detaching from owners, freeing. The base version only marks
  // the object destroyed, for objects whose memory belongs to someone else.
  virtual void DestroyNow();
  // Flags the object dead for every Ref (the destructor does it too).
  void MarkDestroyed();
  // True from the start of DestroyImmediate until the object is gone.
  bool IsBeingDestroyed() const { return m_data.destroying; }

 private:
  struct Data {
    std::string name;
    int instanceId = 0;
    std::shared_ptr<ObjectControlBlock> control;
    bool destroyQueued = false;
    bool destroying = false;
  };
  Data m_data;
};

}  // namespace engine
