#pragma once
// "AppMain/UIRoot/Canvas/FX_NOTICE", the layer notices and the loading panel open under, as the
// first scene makes it: a canvas with a full-screen layer.

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace zvtest {

inline engine::SceneObject* MakeNoticeLayer() {
  using engine::SceneObject;
  SceneObject* ui = SceneObject::Create("UIRoot", SceneObject::Create("AppMain"));
  SceneObject* canvas = SceneObject::Create("Canvas", ui);
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  SceneObject* layer = SceneObject::Create("FX_NOTICE", canvas);
  auto* rect = layer->AddComponent<engine::RectTransform>();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  return layer;
}

}  // namespace zvtest
