/*
 * Binds a fish to its presenter, animation table and colliders at creation, then forwards playback
 * calls to the presenter. Play also hands over this controller, so a presenter such as FishMovies
 * can call EnableCollider back while a clip runs. ApplyFields must run before OnCreate for the
 * configured path to count.
 */
#include "fish/fish_controller.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"

namespace ZvFramework {

void FishController::ApplyFields(const nlohmann::json& fields) {
  engine::FieldReader(fields).Read("controller", m_controllerPath);
}

void FishController::OnCreate() {
  property = sceneObject()->GetComponent<FishPropertyData>();
  if (!controller) {
    // A presenter that is already set is kept. If the path resolves to nothing, none is set, and
    // Play returns 0 while IsPlaying returns false.
    engine::SceneObject* holder =
        m_controllerPath.empty() ? sceneObject() : engine::ResolveFieldReference(*this, m_controllerPath);
    if (holder != nullptr) controller = holder->GetComponentInChildren<FishBehaviour>(true);
  }
  colliders.clear();
  for (Collider* collider : sceneObject()->GetComponentsInChildren<Collider>(true)) colliders.emplace_back(collider);
  if (FishBehaviour* presenter = controller.Get()) presenter->Init(property.Get());
}

float FishController::Play(const std::string& name) {
  FishBehaviour* presenter = controller.Get();
  return presenter != nullptr ? presenter->Play(this, name) : 0.0f;
}

void FishController::Speed(float speed) {
  if (FishBehaviour* presenter = controller.Get()) presenter->Speed(speed);
}

bool FishController::IsPlaying(const std::string& name) {
  FishBehaviour* presenter = controller.Get();
  return presenter != nullptr && presenter->IsPlaying(name);
}

void FishController::EnableCollider(bool state) {
  enableCollider = state;
  for (const auto& collider : colliders)
    if (Collider* c = collider.Get()) c->SetEnabled(state);
}

}  // namespace ZvFramework
