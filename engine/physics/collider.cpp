/*
 * Reports overlaps between 2D colliders and casts rays against axis-aligned world bounds in 2D and
 * 3D. Colliders enter a shared list when enabled, and the 2D queries scan it. Simulate also
 * compares the current overlaps with the pairs stored by the previous step to choose enter, stay
 * or exit hooks. The 3D ray has no such list and gathers its boxes from the scene on each call.
 * The shared state has no lock, so use it from one thread.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/physics/layer_mask.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"

namespace engine {
namespace {

// Non-owning pointers in the order of enabling; a collider must be unregistered before it is
// freed.
std::vector<Collider2D*>& Live() {
  static std::vector<Collider2D*> live;
  return live;
}

struct Contact {
  Ref<Collider2D> a;
  Ref<Collider2D> b;
};
// Touching pairs by instance ids (lower id first).
std::map<std::pair<int, int>, Contact>& Contacts() {
  static std::map<std::pair<int, int>, Contact> contacts;
  return contacts;
}

enum class Phase { Enter, Stay, Exit };

void Send(Collider2D* self, Collider2D* other, Phase phase) {
  if (self == nullptr || other == nullptr || self->sceneObject() == nullptr) return;
  // A hook may destroy components of this object, so the list is taken as Refs up front and each
  // is resolved again just before its call.
  std::vector<Ref<Component>> targets;
  for (Component* c : self->sceneObject()->GetComponents<Component>()) targets.emplace_back(c);
  for (const auto& ref : targets) {
    Component* c = ref.Get();
    if (c == nullptr || other->IsDestroyed()) continue;
    detail::GuardHook(*c, "OnTrigger2D", [&] {
      switch (phase) {
        case Phase::Enter:
          c->OnTriggerEnter2D(*other);
          break;
        case Phase::Stay:
          c->OnTriggerStay2D(*other);
          break;
        case Phase::Exit:
          c->OnTriggerExit2D(*other);
          break;
      }
    });
  }
}

// The Refs are read again for the second call, since hooks of the first may have destroyed a
// collider. Send does nothing once either is gone, so an exit caused by destruction reaches
// neither side.
void Notify(const Ref<Collider2D>& a, const Ref<Collider2D>& b, Phase phase) {
  Send(a.Get(), b.Get(), phase);
  Send(b.Get(), a.Get(), phase);
}

bool Takes(const Collider2D* c) { return c != nullptr && c->isActiveAndEnabled(); }

// Slab test of a ray against a box; the entry distance, or a negative value for a miss.
float RayBox2D(const Vector2& o, const Vector2& d, const Rect& box, Vector2& normal) {
  // tmin is the latest entry and tmax the earliest exit over both axes. From (0, 0) along (1, 0),
  // a box with x 2 to 4 and y -1 to 1 is entered at 2 with normal (-1, 0). Starting tmin at 0
  // rejects boxes behind the origin; an origin inside the box gives 0 with a zero normal.
  float tmin = 0.0f, tmax = std::numeric_limits<float>::infinity();
  normal = Vector2();
  const float lo[2] = {box.xMin(), box.yMin()}, hi[2] = {box.xMax(), box.yMax()};
  const float org[2] = {o.x, o.y}, dir[2] = {d.x, d.y};
  for (int i = 0; i < 2; ++i) {
    // The ray runs parallel to these two sides and cannot cross them, so its origin must already
    // lie between them.
    if (std::fabs(dir[i]) < 1e-12f) {
      if (org[i] < lo[i] || org[i] > hi[i]) return -1.0f;
      continue;
    }
    float t1 = (lo[i] - org[i]) / dir[i], t2 = (hi[i] - org[i]) / dir[i];
    float sign = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1.0f;
    }
    if (t1 > tmin) {
      tmin = t1;
      normal = i == 0 ? Vector2(sign, 0.0f) : Vector2(0.0f, sign);
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1.0f;
  }
  return tmin;
}

}  // namespace

void Collider2D::OnEnable() { Physics2D::Register(this); }
void Collider2D::OnDisable() { Physics2D::Unregister(this); }

void Collider2D::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("isTrigger", m_isTrigger);
  f.Read("offset", m_offset);
}

// Bits 0 and 1 of i choose the corner's side in x and y. A rotated box gets bounds larger than
// itself: an unscaled 2 by 2 square turned 45 degrees yields about 2.83 by 2.83.
Rect BoxCollider2D::WorldBounds() const {
  const Transform& t = transform();
  const float hx = m_size.x * 0.5f, hy = m_size.y * 0.5f;
  Vector2 lo(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
  Vector2 hi(-lo.x, -lo.y);
  for (int i = 0; i < 4; ++i) {
    const Vector3 local(offset().x + ((i & 1) != 0 ? hx : -hx), offset().y + ((i & 2) != 0 ? hy : -hy), 0.0f);
    const Vector3 w = t.TransformPoint(local);
    lo = Vector2(std::min(lo.x, w.x), std::min(lo.y, w.y));
    hi = Vector2(std::max(hi.x, w.x), std::max(hi.y, w.y));
  }
  return Rect::MinMax(lo, hi);
}

void BoxCollider2D::ApplyFields(const nlohmann::json& fields) {
  Collider2D::ApplyFields(fields);
  FieldReader(fields).Read("size", m_size);
}

const std::vector<Collider2D*>& Physics2D::colliders() { return Live(); }

void Physics2D::Register(Collider2D* collider) {
  auto& live = Live();
  if (std::find(live.begin(), live.end(), collider) == live.end()) live.push_back(collider);
}

void Physics2D::Unregister(Collider2D* collider) { std::erase(Live(), collider); }

void Physics2D::Reset() {
  Live().clear();
  Contacts().clear();
}

// Tests each pair once, so the cost grows with the square of the collider count. A pair that
// overlaps in steps 1 and 2 and parts in step 3 gets enter, stay, then exit.
void Physics2D::Simulate() {
  auto& contacts = Contacts();
  std::set<std::pair<int, int>> touching;
  std::vector<Contact> entered;
  const std::vector<Collider2D*> live = Live();  // hooks may add or remove colliders
  for (size_t i = 0; i < live.size(); ++i) {
    for (size_t j = i + 1; j < live.size(); ++j) {
      Collider2D* a = live[i];
      Collider2D* b = live[j];
      if (!a->isTrigger() && !b->isTrigger()) continue;
      if (a->sceneObject() == b->sceneObject()) continue;
      if (!a->WorldBounds().Overlaps(b->WorldBounds())) continue;
      // Ordering by id gives a pair one key whichever collider was enabled first: ids 7 and 3
      // become (3, 7).
      if (a->GetInstanceID() > b->GetInstanceID()) std::swap(a, b);
      const auto key = std::make_pair(a->GetInstanceID(), b->GetInstanceID());
      touching.insert(key);
      if (contacts.find(key) == contacts.end()) entered.push_back({Ref<Collider2D>(a), Ref<Collider2D>(b)});
    }
  }
  // Ended pairs first (also those whose collider was disabled or destroyed), then the rest.
  std::vector<Contact> exited;
  std::vector<Contact> stayed;
  for (auto it = contacts.begin(); it != contacts.end();) {
    const bool live2 = Takes(it->second.a.Get()) && Takes(it->second.b.Get());
    if (!live2 || touching.count(it->first) == 0) {
      exited.push_back(it->second);
      it = contacts.erase(it);
    } else {
      stayed.push_back(it->second);
      ++it;
    }
  }
  // Stored only after the loop above, which would otherwise count new pairs as ended or staying
  // too, and before the hooks run, while both Refs are still live.
  for (const Contact& c : entered) {
    contacts[{c.a->GetInstanceID(), c.b->GetInstanceID()}] = c;
  }
  for (const Contact& c : exited) Notify(c.a, c.b, Phase::Exit);
  for (const Contact& c : entered) Notify(c.a, c.b, Phase::Enter);
  for (const Contact& c : stayed) Notify(c.a, c.b, Phase::Stay);
}

RaycastHit2D Physics2D::Raycast(const Vector2& origin, const Vector2& direction, float distance, int layerMask) {
  RaycastHit2D best;
  // Unit length makes t a distance in world units: (3, 4) becomes (0.6, 0.8). A zero direction
  // stays zero and hits only boxes that contain the origin, at distance 0.
  const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  const Vector2 dir = len > 0.0f ? Vector2(direction.x / len, direction.y / len) : Vector2();
  float bestT = std::numeric_limits<float>::infinity();
  for (Collider2D* c : Live()) {
    if (!LayerMask::Contains(layerMask, c->sceneObject()->layer())) continue;
    Vector2 normal;
    const float t = RayBox2D(origin, dir, c->WorldBounds(), normal);
    if (t < 0.0f || t > distance || t >= bestT) continue;
    bestT = t;
    best.collider = c;
    best.distance = t;
    best.point = Vector2(origin.x + dir.x * t, origin.y + dir.y * t);
    best.normal = normal;
    best.fraction = std::isfinite(distance) && distance > 0.0f ? t / distance : 0.0f;
  }
  return best;
}

// Returns the first match in the order of enabling, with no regard to depth.
Collider2D* Physics2D::OverlapPoint(const Vector2& point, int layerMask) {
  for (Collider2D* c : Live()) {
    if (LayerMask::Contains(layerMask, c->sceneObject()->layer()) && c->OverlapPoint(point)) return c;
  }
  return nullptr;
}

std::pair<Vector3, Vector3> BoxCollider::WorldBounds() const {
  const Transform& t = transform();
  Vector3 lo(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity());
  Vector3 hi = -lo;
  for (int i = 0; i < 8; ++i) {
    // The product binds tighter than the sum, so only the size is halved, not the centre.
    const Vector3 local = m_center + Vector3((i & 1) != 0 ? m_size.x : -m_size.x, (i & 2) != 0 ? m_size.y : -m_size.y,
                                             (i & 4) != 0 ? m_size.z : -m_size.z) *
                                         0.5f;
    const Vector3 w = t.TransformPoint(local);
    lo = Vector3::Min(lo, w);
    hi = Vector3::Max(hi, w);
  }
  return {lo, hi};
}

void BoxCollider::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("isTrigger", m_isTrigger);
  auto readVec3 = [&fields](const char* key, Vector3& out) {
    // A missing key keeps the current value; a present one of the wrong shape throws, and fields
    // applied before it stay changed.
    if (!fields.is_object() || !fields.contains(key)) return;
    const auto& v = fields[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
      throw std::invalid_argument(std::string("\"") + key + "\" must be [x, y, z]");
    }
    out = Vector3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  };
  readVec3("center", m_center);
  readVec3("size", m_size);
}

RaycastHit Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  RaycastHit best;
  float bestT = std::numeric_limits<float>::infinity();
  std::vector<BoxCollider*> boxes;
  for (SceneObject* root : SceneManager::RootObjects()) {
    for (BoxCollider* b : root->GetComponentsInChildren<BoxCollider>()) boxes.push_back(b);
  }
  for (BoxCollider* b : boxes) {
    if (!b->isActiveAndEnabled() || !LayerMask::Contains(layerMask, b->sceneObject()->layer())) continue;
    const auto [lo, hi] = b->WorldBounds();
    // The slab test of RayBox2D over three axes, without a normal. Entering x at 2 and leaving it
    // at 4 but entering y at 5 gives tmin 5 > tmax 4, a miss. The values count lengths of the
    // ray's direction, so they are world distances when it has unit length.
    float tmin = 0.0f, tmax = std::numeric_limits<float>::infinity();
    bool miss = false;
    for (int i = 0; i < 3 && !miss; ++i) {
      const float o = ray.origin[i], d = ray.direction[i];
      if (std::fabs(d) < 1e-12f) {
        miss = o < lo[i] || o > hi[i];
        continue;
      }
      float t1 = (lo[i] - o) / d, t2 = (hi[i] - o) / d;
      if (t1 > t2) std::swap(t1, t2);
      tmin = std::max(tmin, t1);
      tmax = std::min(tmax, t2);
      miss = tmin > tmax;
    }
    if (miss || tmin > maxDistance || tmin >= bestT) continue;
    bestT = tmin;
    best.collider = b;
    best.distance = tmin;
    best.point = ray.GetPoint(tmin);
  }
  return best;
}

}  // namespace engine
