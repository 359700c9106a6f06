#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers the engine's scene, asset and UI classes with a fresh machine (engine_bindings.cpp).
void BindEngineClasses(lua::Vm& vm);
// Registers the engine's UI layout classes and the screen (engine_ui_bindings.cpp).
void BindEngineUiClasses(lua::Vm& vm);
// Vectors, colours, renderers, materials, particles, animators, tweens, cameras, physics and
// video (engine_render_bindings.cpp); called by BindEngineClasses.
void BindEngineRenderClasses(lua::Vm& vm);
// Texture pixels, render textures, camera rendering and web views (engine_texture_bindings.cpp);
// called by BindEngineClasses after the classes they extend.
void BindEngineTextureClasses(lua::Vm& vm);
// Registers the behaviours, the Lua, resource, pool and thread managers and Util.
void BindLuahostClasses(lua::Vm& vm);

}  // namespace ZvFramework
