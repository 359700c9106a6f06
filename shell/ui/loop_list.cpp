/*
 * Moves a column of items down each frame and lifts the lowest one back above the topmost once it
 * has dropped far enough. ResetItems must have filled the lists first, which OnFirstActive does.
 * Run starts the spin and, after its delay, RunCheck rearranges the column so that the chosen item
 * has a known distance left to fall. From then on the flags lead OnFrame through braking,
 * overshoot, bounce and the final callback.
 */
#include "ui/loop_list.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/text/composite_format.h"
#include "engine/ui/rect_transform.h"

namespace ZvFramework {

namespace {

constexpr float kFrameTime = 0.03f;  // the speed changes are per frame, scaled by this step
constexpr float kItemGap = 26.0f;

}  // namespace

// Neighbours' spacing becomes the wrap distance: items 100 high with the gap of 26 give 126. The
// last item starts out as the topmost.
void LoopList::OnFirstActive() {
  ResetItems(true);
  check_y = 0.0f;
  if (list.size() >= 2) distance = std::fabs(list[0]->GetLocalPosition().y - list[1]->GetLocalPosition().y);
  last = list.empty() ? nullptr : list.back();
}

// Items are looked up by name, not by child order, and inactive ones are skipped. id_order maps
// names to the closed-up slots: with "1" inactive, "0" and "2" get slots 0 and 1.
void LoopList::ResetItems(bool isResetPos) {
  index_list.clear();
  list_vec3.clear();
  id_order.clear();
  list.clear();
  count = 0;
  engine::Transform* first = transform().Find("0");
  auto* firstRect = first != nullptr ? first->sceneObject()->GetComponent<engine::RectTransform>() : nullptr;
  const engine::Vector3 step{0.0f, (firstRect != nullptr ? firstRect->rect().height : 0.0f) + kItemGap, 0.0f};
  const int children = transform().childCount();
  for (int a = 0; a < children; ++a) {
    engine::Transform* item = transform().Find(std::to_string(a));
    if (item == nullptr || !item->sceneObject()->activeSelf()) continue;
    list.push_back(item);
    index_list.push_back(item);
    const engine::Vector3 home{step.x * static_cast<float>(count), step.y * static_cast<float>(count), 0.0f};
    if (isResetPos) item->SetLocalPosition(home);
    list_vec3.push_back(home);
    id_order[a] = count;
    ++count;
  }
}

void LoopList::ResetStataus() {
  StopAllRoutines();
  bcheck = bcheck_value = brun = bback = false;
  callback = nullptr;
}

void LoopList::ResetPosition() {
  for (size_t i = 0; i < index_list.size() && i < list_vec3.size(); ++i) index_list[i]->SetLocalPosition(list_vec3[i]);
  indexResetPos = 0;
}

// An unknown id returns before anything is touched, so a spin in progress goes on. With a delay of
// 0 no routine is started, and the column spins until RunCheck is called.
void LoopList::Run(int id, std::function<void()> onStopped, float delay) {
  const auto found = id_order.find(id);
  if (found == id_order.end()) {
    engine::Log::Error(engine::Format(" looplist Run can't find id = {0}", id));
    return;
  }
  StopAllRoutines();
  callback = std::move(onStopped);
  index = found->second;
  bcheck = bcheck_value = false;
  brun = true;
  time = delay;
  if (delay != 0.0f) {
    // The values are passed as parameters because a coroutine keeps its own copies of those.
    // Captures would die with the temporary lambda at the first suspension.
    StartRoutine([](LoopList* self, double seconds) -> engine::Routine {
      co_await engine::Seconds{seconds};
      self->RunCheck();
    }(this, delay));
  }
}

engine::Transform* LoopList::Target() const {
  return index >= 0 && index < static_cast<int>(index_list.size()) ? index_list[index] : nullptr;
}

void LoopList::RunCheck() {
  if (count == 0 || Target() == nullptr) return;
  // Deals the items out again from the bottom so that the target lands in slot changde_value. With
  // 10 items, index 2 and the default 4, j is -2 and wraps to 8; items 8, 9, 0, 1 fill slots 0 to
  // 3 and item 2 gets slot 4.
  int j = index - changde_value;
  while (j < 0) j += count;
  for (int k = 0; k < count; ++k) {
    if (j >= count) j = 0;
    index_list[j]->SetLocalPosition(list_vec3[k]);
    ++j;
  }
  bcheck = true;
  bback = false;
  const float targetY = Target()->GetLocalPosition().y;
  bcheck_value = targetY < check_y;
  // The distance left down to the turning point at -offsetY; the test below keeps the division
  // away from zero.
  const float room = targetY + offsetY;
  tempAccelete = room > 0.0f ? -std::sqrt(currentspeed * currentspeed * 0.5f / room) : 0.0f;
}

void LoopList::UpdateSpeed() {
  if (!bcheck) {
    if (currentspeed < speed)
      currentspeed += accelete * kFrameTime;
    else if (currentspeed > speed)
      currentspeed = speed;
    return;
  }
  // Braking stops at 2, so the target keeps falling until it reaches the turning point.
  if (Target()->GetLocalPosition().y > -offsetY && currentspeed > 0.0f)
    currentspeed = std::max(currentspeed + tempAccelete * kFrameTime, 2.0f);
  if (bback) currentspeed = -2.0f;
}

void LoopList::OnFrame() {
  if (!brun || list.empty() || Target() == nullptr) return;
  for (engine::Transform* item : list) {
    UpdateSpeed();
    const engine::Vector3 p = item->GetLocalPosition();
    item->SetLocalPosition(
        {p.x - vector_up.x * currentspeed, p.y - vector_up.y * currentspeed, p.z - vector_up.z * currentspeed});
  }
  if (indexResetPos >= static_cast<int>(list.size())) indexResetPos = 0;
  engine::Transform* bottom = list[indexResetPos];
  // At most one item is wrapped per frame, and it becomes the new `last` that the next one is
  // stacked on.
  if (bottom->GetLocalPosition().y < -distance && last != nullptr) {
    const engine::Vector3 top = last->GetLocalPosition();
    bottom->SetLocalPosition({top.x, top.y + distance, top.z});
    last = bottom;
    indexResetPos = (indexResetPos + 1) % static_cast<int>(list.size());
  }
  if (!bcheck) return;
  engine::Transform* target = Target();
  if (!bcheck_value) {
    if (target->GetLocalPosition().y > check_y) bcheck_value = true;
    return;
  }
  // Overshoot: the target is pinned at -offsetY and the speed turns to -2. From -20 it climbs 2 a
  // frame, passes 0 on the eleventh and is snapped to the origin.
  if (target->GetLocalPosition().y < -offsetY && !bback) {
    target->SetLocalPosition({0.0f, -offsetY, 0.0f});
    bback = true;
  }
  if (bback && target->GetLocalPosition().y > 0.0f) {
    target->SetLocalPosition({0.0f, 0.0f, 0.0f});
    brun = false;
    bback = false;
    if (callback) {
      // Called through a copy, since the callback may call Run or ResetStataus, which replace
      // `callback` while it would still be executing.
      const std::function<void()> done = callback;
      done();
    }
  }
}

}  // namespace ZvFramework
