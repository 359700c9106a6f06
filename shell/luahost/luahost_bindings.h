#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers the engine's scene, asset and UI classes with a fresh machine (engine_bindings.cpp).
void BindEngineClasses(lua::Vm& vm);
// Vectors, colours, renderers, materials, particles, animators, tweens, cameras, physics and
// video (engine_render_bindings.cpp); called by BindEngineClasses.
void BindEngineRenderClasses(lua::Vm& vm);
// Registers the behaviours, the Lua, resource, pool and thread managers and Util.
void BindLuahostClasses(lua::Vm& vm);

}  // namespace ZvFramework
