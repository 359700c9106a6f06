#pragma once
// Registers the UI components under their type names, for template objects: "RectTransform",
// "Canvas", "CanvasGroup", "Image", "RawImage", "Text", "Mask", "Button", "Toggle",
// "ToggleGroup", "Slider", "InputField", "ScrollRect", "EventTrigger", "EventSystem".

namespace engine {

class ComponentRegistry;

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
