#pragma once
// A column of items that spins downward without end, wrapping each item that leaves the bottom
// back to the top, and on request slows down so that a chosen item comes to rest at the origin
// with a small overshoot and bounce, then calls back. The children are the items, named "0", "1",
// "2", ... Speeds are in units per frame: the application runs at a fixed frame rate.

#include <functional>
#include <map>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/math.h"

namespace engine {
class Transform;
}

namespace ZvFramework {

class LoopList : public engine::Component {
 public:
  std::vector<engine::Transform*> list;
  std::vector<engine::Transform*> index_list;
  std::vector<engine::Vector3> list_vec3;
  std::map<int, int> id_order;
  int count = 0;
  int indexResetPos = 0;
  engine::Transform* last = nullptr;
  float distance = 0.0f;
  float speed = 1.0f;
  float accelete = 10.0f;
  float time = 3.5f;
  float currentspeed = 0.0f;
  int index = 0;
  bool bcheck = false;
  bool bcheck_value = false;
  bool brun = false;
  bool bback = false;
  std::function<void()> callback;
  float check_y = 0.0f;
  int changde_value = 4;
  float offsetY = 20.0f;
  float tempAccelete = 0.0f;
  engine::Vector3 vector_up{0.0f, 1.0f, 0.0f};

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFirstActive() override;
  void OnFrame() override;

  void ResetItems(bool isResetPos = false);
  void ResetStataus();
  void ResetPosition();
  void Run(int id, std::function<void()> onStopped, float delay);
  void RunCheck();

 private:
  engine::Transform* Target() const;
  void UpdateSpeed();
};

}  // namespace ZvFramework
