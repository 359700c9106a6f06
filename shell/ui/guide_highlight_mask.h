#pragma once
// The tutorial mask: a full-screen dimming image whose shader cuts a round or a rectangular hole
// around the control the player must touch. The hole starts large enough to uncover the whole
// canvas and shrinks smoothly to its target size. The shader reads the hole from the material
// parameters "_Center", "_Center2", "_IsSetCenter2", "_Silder", "_Width" and "_Height".

#include <array>
#include <map>
#include <string>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/ui/vector2.h"

namespace engine {
class Canvas;
class Image;
class Material;
class SceneObject;
}  // namespace engine

namespace ZvFramework {

// The named shader parameters of the mask, kept here and written through to the dimming image's
// material (vectors as colours, integers as floats).
class MaskMaterial {
 public:
  struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
  };
  void Bind(engine::Material* material);
  engine::Material* bound() const { return m_material.Get(); }
  void SetVector(const std::string& name, const Vector4& value);
  void SetFloat(const std::string& name, float value);
  void SetInt(const std::string& name, int value);
  Vector4 GetVector(const std::string& name) const;
  float GetFloat(const std::string& name) const;
  int GetInt(const std::string& name) const;
  bool HasFloat(const std::string& name) const { return m_floats.count(name) != 0; }

 private:
  std::map<std::string, Vector4> m_vectors;
  std::map<std::string, float> m_floats;
  std::map<std::string, int> m_ints;
  engine::Ref<engine::Material> m_material;
};

class GuideHighlightMask : public engine::Component {
 public:
  engine::Image* target = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::Vector2 centerV2;
  engine::Vector2 center2V2;
  float diameter = 0.0f;
  float current = 0.0f;
  float speed = 0.3f;
  float yVelocity = 0.0f;
  MaskMaterial material;
  std::array<engine::Vector3, 4> corners{};
  bool isSquare = false;
  float widthValue = 0.0f;
  float heightValue = 0.0f;
  float curWidth = 0.0f;
  float curHeight = 0.0f;
  float wSpead = 0.15f;
  float hSpead = 0.15f;

  static constexpr const char* kShader = "UI/GuideHighlightMask";

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  // Takes the dimming image's material, giving it one with kShader when it has none.
  void OnCreate() override;
  void OnFrame() override;

  void Execute(engine::Image* targetImage, engine::Canvas* onCanvas, const engine::Vector2& centre,
               const engine::Vector2& centre2, float size);
  void SquareExecute(engine::SceneObject* mask, engine::SceneObject* area, engine::SceneObject* canvasObject);
  // The hole centre in canvas space, as last set.
  engine::Vector2 HoleCentre() const;

  // Makes Util.SetGuideUI and Util.SetSquareGuideUI use the mask.
  static void InstallUtilHooks();

 private:
  engine::Canvas* CanvasOrDefault();
  engine::Vector2 ToCanvas(const engine::Vector3& world);
  engine::Vector2 TargetCentre(const engine::Vector2& offset);
  float FarthestCanvasCorner(const engine::Vector2& from);
  float m_squareVelocity = 0.0f;
};

}  // namespace ZvFramework
