/*
 * Maps type names to factories so that a component can be created on a scene object from a string.
 * The first call to Instance builds the shared registry, whose constructor fills in the engine's
 * own types; Add stores further factories. Create looks the name up and calls the stored factory
 * with the scene object.
 */
#include "engine/scene/component_registry.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/physics/collider.h"
#include "engine/pool/spawn_pool.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween_path.h"
#include "engine/ui/ui_components.h"
#include "engine/video/video_player.h"
#include "engine/web/web_view.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

// Registering here, not from static initialisers in each file, because the linker drops
// unreferenced objects of a static library together with their initialisers.
ComponentRegistry::ComponentRegistry() {
  Register<MainThreadDispatcher>("MainThreadDispatcher");
  // Takes *this because calling Instance() from here would re-enter the initialisation of its
  // static, which C++ leaves undefined.
  RegisterUiComponents(*this);
  Register<SpawnPool>("SpawnPool");
  Register<SpriteRenderer>("SpriteRenderer");
  Register<SpriteMask>("SpriteMask");
  Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  Register<MeshRenderer>("MeshRenderer");
  Register<ParticleSystem>("ParticleSystem");
  Register<ParticleSystemRenderer>("ParticleSystemRenderer");
  Register<Animator>("Animator");
  Register<BoxCollider2D>("BoxCollider2D");
  Register<BoxCollider>("BoxCollider");
  Register<Camera>("Camera");
  Register<VideoPlayer>("VideoPlayer");
  Register<WebView>("WebView");
  Register<tween::TweenPath>("TweenPath");
  Register<AudioSource>("AudioSource");
  Register<SkeletonGraphic>("SkeletonGraphic");
}

void ComponentRegistry::Add(std::string typeName, Factory factory) {
  if (typeName.empty()) {
    Log::Error("ComponentRegistry::Register: empty type name; register each component type under its name");
    return;
  }
  // Assignment through [] means a second registration under the same name replaces the first
  // factory, without a log line.
  m_factories[std::move(typeName)] = std::move(factory);
}

Component* ComponentRegistry::Create(std::string_view typeName, SceneObject& object) const {
  auto it = m_factories.find(typeName);
  // An unknown name is logged and gives null, so callers must check the result; Has tests a name
  // without logging.
  if (it == m_factories.end()) {
    Log::Error("ComponentRegistry: unknown component type '" + std::string(typeName) +
               "'; register it with ComponentRegistry::Instance().Register<T>(\"" + std::string(typeName) + "\")");
    return nullptr;
  }
  return it->second(object);
}

bool ComponentRegistry::Has(std::string_view typeName) const { return m_factories.find(typeName) != m_factories.end(); }

std::vector<std::string> ComponentRegistry::TypeNames() const {
  std::vector<std::string> names;
  for (const auto& [name, factory] : m_factories) names.push_back(name);
  return names;
}

}  // namespace engine
