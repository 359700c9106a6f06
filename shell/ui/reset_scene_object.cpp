/*
 * Copies the current state of the listed parts into one map per kind and later writes it back.
 * Record fills the maps through RecordAll, and Reset walks them through RestoreAll. Reset reads
 * only the maps, so a part added to a list after recording is left alone until Record runs again.
 */
#include "ui/reset_scene_object.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace Slots {

namespace {

// Records `read(part)` for every listed part, each once.
template <class K, class V, class R>
void RecordAll(ResetSceneObject::Cache<K, V>& cache, const std::vector<K*>& parts, R&& read) {
  if (parts.empty()) return;
  // The map is made on first use, so a kind with an empty list keeps a null cache.
  if (!cache) cache = std::make_unique<std::map<K*, std::pair<engine::Ref<K>, V>>>();
  // A part already in the map keeps its first value. If it was recorded at alpha 1 and has faded
  // to 0.3 by the next Record, Reset still writes 1.
  for (K* part : parts)
    if (part != nullptr && !cache->count(part)) cache->emplace(part, std::make_pair(engine::Ref<K>(part), read(*part)));
}

template <class K, class V, class W>
void RestoreAll(const ResetSceneObject::Cache<K, V>& cache, W&& write) {
  // The cache is read and not cleared, so Reset can run any number of times from one recording.
  if (!cache) return;
  for (const auto& [key, entry] : *cache)
    if (K* part = entry.first.Get()) write(*part, entry.second);
}

}  // namespace

void ResetSceneObject::Record() {
  RecordAll(canvasGroupAlphas, canvasGroups, [](engine::CanvasGroup& g) { return g.alpha(); });
  RecordAll(transformCaches, transforms, [](engine::SceneObject& o) {
    const engine::Transform& t = o.transform();
    return TransformCache{t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale()};
  });
  RecordAll(graphicColors, graphics, [](engine::Graphic& g) { return g.color(); });
  RecordAll(behaviourEnableFlagCaches, behaviours, [](engine::Component& c) { return c.enabled(); });
  RecordAll(sceneObjectActiveFlagCaches, sceneObjects, [](engine::SceneObject& o) { return o.activeSelf(); });
  RecordAll(selectableInteractableFlagCaches, seletables, [](engine::Selectable& s) { return s.interactable(); });
}

void ResetSceneObject::Reset() {
  // A transform is stored under its scene object, so the Ref checked before the write is the
  // object's.
  RestoreAll(transformCaches, [](engine::SceneObject& o, const TransformCache& c) {
    o.transform().SetLocalPosition(c.LocalPosition);
    o.transform().SetLocalRotation(c.LocalRotation);
    o.transform().SetLocalScale(c.LocalScale);
  });
  RestoreAll(canvasGroupAlphas, [](engine::CanvasGroup& g, float alpha) { g.SetAlpha(alpha); });
  RestoreAll(graphicColors, [](engine::Graphic& g, const engine::Color& color) { g.SetColor(color); });
  RestoreAll(behaviourEnableFlagCaches, [](engine::Component& c, bool on) { c.SetEnabled(on); });
  RestoreAll(sceneObjectActiveFlagCaches, [](engine::SceneObject& o, bool on) { o.SetActive(on); });
  RestoreAll(selectableInteractableFlagCaches, [](engine::Selectable& s, bool on) { s.SetInteractable(on); });
}

}  // namespace Slots
