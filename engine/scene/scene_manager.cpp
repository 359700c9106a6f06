/*
 * Keeps track of the active scene and replaces it at one fixed point of the frame. The load calls
 * only record requests in the shared SceneState: a direct load fills a single slot with a template
 * already read, and background loads join a queue. ProcessPendingLoad later serves the slot first
 * and then activates at most one background load, both through SwitchTo. Build indices come from a
 * scene list cached per package directory. Nothing here takes a lock, so all calls belong on one
 * thread.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/runtime/application.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"

namespace engine {
namespace {

struct SceneState {
  std::string activeName;
  int activeIndex = -1;
  // A single slot: a second LoadScene before the switch replaces the first.
  std::optional<TemplateObject> pending;
  std::string pendingName;
  Event<std::string> loaded;
  // Background loads in the order they were started; only the first may activate.
  std::deque<std::shared_ptr<SceneLoadOperation>> asyncLoads;
  // The package's list and the package directory it was read from.
  std::optional<std::vector<std::string>> scenes;
  std::string scenesPackage;
};

// Built on first use, so it does not depend on the initialisation order of other statics.
SceneState& State() {
  static SceneState state;
  return state;
}

// Every root not kept across scenes goes, then `scene` becomes the scene's content.
void SwitchTo(const TemplateObject& scene, std::string name) {
  SceneState& s = State();
  // The roots to destroy are chosen before the first one goes, so a root that appears during the
  // destruction is not among them.
  std::vector<Ref<SceneObject>> doomed;
  for (SceneObject* root : SceneManager::RootObjects()) {
    if (!root->IsKeptAcrossScenes()) doomed.emplace_back(root);
  }
  for (const auto& ref : doomed) Object::DestroyImmediate(ref.Get());
  // Set before instantiating, so code that runs during Instantiate already sees the new scene's
  // name and index.
  s.activeName = name;
  s.activeIndex = SceneManager::BuildIndexOf(name);
  try {
    scene.Instantiate();
  } catch (const std::exception& e) {
    // The old roots are gone by now, so there is no scene to return to: the failure is logged and
    // the new name stays active.
    Log::Exception(std::string("SceneManager::LoadScene: ") + e.what());
  }
  // Raised even when Instantiate threw, so handlers cannot take it as proof of complete content.
  s.loaded.Invoke(name);
}

// The listed name at `buildIndex`, or null with an error naming the caller.
const std::string* ListedScene(int buildIndex, const char* caller) {
  const auto& scenes = SceneManager::ScenesInBuild();
  // With three scenes, 0 to 2 pass, while -1 and 3 are errors. The pointer leads into the cached
  // list, so it must be used before that list is reloaded or reset.
  if (buildIndex >= 0 && buildIndex < static_cast<int>(scenes.size())) return &scenes[static_cast<size_t>(buildIndex)];
  Log::Error(std::string(caller) + ": build index " + std::to_string(buildIndex) + " is not in the package's " +
             "scene list (templates/" + SceneManager::ScenesFile + ", " + std::to_string(scenes.size()) + " scenes)");
  return nullptr;
}

}  // namespace

namespace detail {
// Handed out by reference, so edits change the one shared list; RootObjects returns a copy.
std::vector<Transform*>& RootTransforms() {
  static std::vector<Transform*> roots;
  return roots;
}
}  // namespace detail

bool SceneManager::LoadScene(std::string_view templateName) {
  // The template is read now, so a missing scene is reported to the caller and the current
  // scene stays as it is.
  std::optional<TemplateObject> scene = Templates::Load(templateName);
  if (!scene) {
    Log::Error("SceneManager::LoadScene: scene '" + std::string(templateName) +
               "' cannot be loaded; the scene stays '" + State().activeName + "'");
    return false;
  }
  // Loading A and then B in one frame switches to B only. A failed call returns before this point
  // and leaves an earlier request in place.
  State().pending = std::move(scene);
  State().pendingName = std::string(templateName);
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  const std::string* name = ListedScene(buildIndex, "SceneManager::LoadScene");
  return name != nullptr && LoadScene(*name);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view templateName) {
  // Only existence is checked here. A template that exists but cannot be read shows up later,
  // through the operation's error().
  if (!Templates::Exists(templateName)) {
    Log::Error("SceneManager::LoadSceneAsync: there is no scene '" + std::string(templateName) + "' (no template " +
               Templates::PathOf(templateName) + "); the scene stays '" + State().activeName + "'");
    return nullptr;
  }
  auto operation = std::make_shared<SceneLoadOperation>();
  operation->m_sceneName = std::string(templateName);
  operation->m_buildIndex = BuildIndexOf(templateName);
  // The queue and the caller share the operation, which is how a later SetAllowSceneActivation
  // reaches ProcessPendingLoad.
  State().asyncLoads.push_back(operation);
  return operation;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  const std::string* name = ListedScene(buildIndex, "SceneManager::LoadSceneAsync");
  return name != nullptr ? LoadSceneAsync(*name) : nullptr;
}

void SceneManager::AbandonSceneLoad(const std::shared_ptr<SceneLoadOperation>& operation) {
  // A load that has ended keeps its result, including the error of an earlier failure.
  if (!operation || operation->m_done) return;
  auto& loads = State().asyncLoads;
  // Leaving the queue lets the next load become its head.
  loads.erase(std::remove(loads.begin(), loads.end(), operation), loads.end());
  operation->m_scene.reset();
  operation->m_error = "the load of scene '" + operation->m_sceneName + "' was abandoned";
  // Marking it done releases code that waits on isDone(); the error text tells this end from a
  // successful one.
  operation->m_done = true;
}

const std::string& SceneManager::ActiveSceneName() { return State().activeName; }
int SceneManager::ActiveSceneBuildIndex() { return State().activeIndex; }

std::vector<SceneObject*> SceneManager::RootObjects() {
  // A fresh vector, so callers such as SwitchTo can destroy roots while looping over it.
  std::vector<SceneObject*> roots;
  for (Transform* t : detail::RootTransforms()) roots.push_back(t->sceneObject());
  return roots;
}

Event<std::string>& SceneManager::sceneLoaded() { return State().loaded; }

std::optional<std::vector<std::string>> SceneManager::ParseSceneList(std::string_view json, std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<std::vector<std::string>> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  // The last argument turns exceptions off, so malformed text gives a discarded value instead of a
  // throw.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  // The order matters: operator[] on a const object needs the key to exist.
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    return fail("\"scenes\" must be an array of template names");
  std::vector<std::string> scenes;
  std::set<std::string> seen;
  for (const auto& entry : doc["scenes"]) {
    if (!entry.is_string()) return fail("\"scenes\" must hold only template names (text)");
    const std::string name = entry.get<std::string>();
    if (!Templates::IsTemplateName(name)) return fail("'" + name + "' is not a template name");
    // Names must be unique because BuildIndexOf returns the first match, so a repeated name could
    // not map back to its second index. One bad entry rejects the whole list.
    if (!seen.insert(name).second) return fail("'" + name + "' is listed twice");
    scenes.push_back(name);
  }
  return scenes;
}

const std::vector<std::string>& SceneManager::ScenesInBuild() {
  SceneState& s = State();
  const std::string& package = Application::packageDataPath();
  // The cache is keyed by directory path only: a list edited on disk is not seen again until the
  // path changes or Reset runs.
  if (s.scenes && s.scenesPackage == package) return *s.scenes;
  s.scenesPackage = package;
  // An empty list is cached before anything can fail, so the early returns below have a value to
  // refer to and a bad file is not parsed and reported on each call.
  s.scenes.emplace();
  if (package.empty()) return *s.scenes;
  const std::string path = package + "/templates/" + ScenesFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) return *s.scenes;  // a package without a list: scenes load by name only
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (auto list = ParseSceneList(text, &error)) {
    s.scenes = std::move(list);
  } else {
    Log::Error("SceneManager: the scene list " + path + " is ignored: " + error);
  }
  return *s.scenes;
}

int SceneManager::BuildIndexOf(std::string_view name) {
  const auto& scenes = ScenesInBuild();
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i] == name) return static_cast<int>(i);
  return -1;
}

void SceneManager::ProcessPendingLoad() {
  SceneState& s = State();
  if (s.pending) {
    // The request is moved out and the slot emptied before switching, because code run by the
    // switch may call LoadScene again; that new request then waits for the next call.
    TemplateObject scene = std::move(*s.pending);
    std::string name = std::move(s.pendingName);
    s.pending.reset();
    SwitchTo(scene, std::move(name));
  }

  // Background loads: read what is not read yet, then let the first one activate when allowed.
  // A load that finishes leaves the queue; the one after it may activate a frame later.
  for (const auto& operation : s.asyncLoads) {
    if (operation->m_scene || operation->m_done) continue;
    std::string error;
    auto scene = TemplateObject::LoadFromFile(Templates::PathOf(operation->m_sceneName), &error);
    if (!scene) {
      operation->m_error = "scene '" + operation->m_sceneName + "' failed to load: " + error;
      operation->m_done = true;
      Log::Error("SceneManager::LoadSceneAsync: " + operation->m_error + "; the scene stays '" + s.activeName + "'");
      // A failed load stays in the queue, since erasing would upset this loop; it is dropped below
      // once it reaches the front.
      continue;
    }
    operation->m_scene = std::make_shared<TemplateObject>(std::move(*scene));
    operation->m_progress = SceneLoadOperation::ReadProgress;
  }
  while (!s.asyncLoads.empty() && s.asyncLoads.front()->m_done) s.asyncLoads.pop_front();
  if (s.asyncLoads.empty()) return;
  auto head = s.asyncLoads.front();
  // Only the head is considered: if A is held back and B is allowed, B waits at ReadProgress until
  // A activates or is abandoned. A load read just above can activate in this same call.
  if (!head->m_allowActivation || !head->m_scene) return;
  // The queue and the operation are settled before the switch, so code run by it can start or
  // abandon loads and sees this one as done. The local pointer keeps the template alive meanwhile.
  s.asyncLoads.pop_front();
  const std::shared_ptr<TemplateObject> scene = std::move(head->m_scene);
  head->m_progress = 1;
  head->m_done = true;
  SwitchTo(*scene, head->m_sceneName);
}

// Forgets all scene state, including sceneLoaded handlers and the cached list, but destroys no
// root objects. Queued operations are dropped without being marked done, so nothing should still
// be waiting on one.
void SceneManager::Reset() {
  SceneState& s = State();
  s.activeName.clear();
  s.activeIndex = -1;
  s.pending.reset();
  s.pendingName.clear();
  s.loaded.Clear();
  s.asyncLoads.clear();
  s.scenes.reset();
  s.scenesPackage.clear();
}

}  // namespace engine
