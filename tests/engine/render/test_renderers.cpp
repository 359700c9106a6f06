// Sorting layers, renderers' layer and order, per-renderer materials and sprite-mask ranges.

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/test_support.h"
#include "engine/ui/canvas.h"

namespace {

using engine::Color;
using engine::Material;
using engine::SceneObject;
using engine::SortingLayer;
using engine::SpriteRenderer;

// Checks how renderers, canvases and masks refer to sorting layers, and how materials are shared,
// copied and read. Sorting layers live in one table reached through static calls, so tests add the
// names they need before using them. A renderer starts out on the shared material it is given and
// gets a copy of its own the first time material() is asked for. The last test sets the same
// properties through template fields.
class RendererTest : public enginetest::EngineTest {};

TEST_F(RendererTest, SortingLayerTableConvertsNamesAndIdsBothWays) {
  EXPECT_EQ(SortingLayer::NameToID("Default"), 0);
  const int fish = SortingLayer::Add("Fish");
  const int ui = SortingLayer::Add("UI");
  EXPECT_EQ(SortingLayer::Add("Fish"), fish);  // a known name keeps its id
  struct Case {
    std::string name;
    int id;
    int value;
  };
  // `id` names a layer while `value` is its place in the drawing order, here the order in which
  // the layers were added after "Default".
  const Case cases[] = {{"Default", 0, 0}, {"Fish", fish, 1}, {"UI", ui, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(SortingLayer::NameToID(c.name), c.id) << c.name;
    EXPECT_EQ(SortingLayer::IDToName(c.id), c.name) << c.name;
    EXPECT_EQ(SortingLayer::GetLayerValueFromName(c.name), c.value) << c.name;
  }
  // An unknown name gives the id of "Default", so a result of 0 does not tell whether the name
  // exists.
  EXPECT_EQ(SortingLayer::NameToID("Nowhere"), 0);
  EXPECT_EQ(SortingLayer::IDToName(99), "");
}

TEST_F(RendererTest, RendererKeepsLayerAndOrderAndRefusesUnknownIds) {
  const int fx = SortingLayer::Add("Effect");
  auto* r = SceneObject::Create("fish")->AddComponent<SpriteRenderer>();
  EXPECT_EQ(r->sortingLayerName(), "Default");
  r->SetSortingLayerName("Effect");
  EXPECT_EQ(r->sortingLayerID(), fx);
  // An id that is not in the table is refused: the layer set before stays and an error is logged.
  // Orders, by contrast, may be negative.
  r->SetSortingLayerID(42);
  EXPECT_EQ(r->sortingLayerID(), fx);
  EXPECT_EQ(log().Count(engine::LogType::Error, "sorting layer id 42"), 1);
  r->SetSortingOrder(-7);
  EXPECT_EQ(r->sortingOrder(), -7);
}

TEST_F(RendererTest, CanvasLayerIdFollowsItsLayerName) {
  const int ui = SortingLayer::Add("UI");
  auto* canvas = SceneObject::Create("ui")->AddComponent<engine::Canvas>();
  EXPECT_EQ(canvas->sortingLayerID(), 0);
  canvas->SetSortingLayerID(ui);
  EXPECT_EQ(canvas->sortingLayerName(), "UI");
  canvas->SetSortingLayerID(17);
  EXPECT_EQ(canvas->sortingLayerID(), ui);
  EXPECT_EQ(log().Count(engine::LogType::Error, "sorting layer id 17"), 1);
  // An unknown id is refused, as the step above shows, but an unknown name is accepted and then
  // reads as id 0.
  canvas->SetSortingLayerName("Unknown");
  EXPECT_EQ(canvas->sortingLayerID(), 0);  // read as "Default"
}

TEST_F(RendererTest, MaterialGivesEachRendererItsOwnCopy) {
  Material* shared = Material::Create("Fish", "Sprites/Default");
  shared->SetColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
  auto* a = SceneObject::Create("a")->AddComponent<SpriteRenderer>();
  auto* b = SceneObject::Create("b")->AddComponent<SpriteRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);

  // Asking for material() is what makes the copy. Code that just wants to read should use
  // sharedMaterial(), which makes none, as with `b` below.
  Material* own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_EQ(a->material(), own);  // made once
  // Changing the copy must leave the shared material alone, and with it the other renderer that
  // uses it.
  own->SetColor(Color::red);
  EXPECT_EQ(shared->color(), Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(b->sharedMaterial()->color(), Color(0.5f, 0.5f, 0.5f, 1.0f));

  // The copy goes with its renderer.
  engine::Ref<Material> copy(own);
  // Counted after the copy was made, so the copy is in the number. One less at the end means that
  // the copy went and the shared material stayed.
  const int before = Material::RuntimeCount();
  engine::Object::DestroyImmediate(a->sceneObject());
  Step(1);  // materials go at the end of the frame
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_EQ(Material::RuntimeCount(), before - 1);
}

// The properties are stored as text and read by the getter that is called. "#FF000080" has the
// alpha 0x80, 128 / 255 or about 0.5. A colour list of three numbers gets the alpha 1. A number
// that is not there reads as 0.
TEST_F(RendererTest, MaterialReadsTypedValuesFromStoredProperties) {
  Material m("m", {}, "UI/UIGray",
             {{"_Amount", "0.25"}, {"_Color", "#FF000080"}, {"_Tint", "[0, 1, 0]"}, {"_Name", "text"}});
  EXPECT_FLOAT_EQ(m.GetFloat("_Amount"), 0.25f);
  EXPECT_EQ(m.color(), Color(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
  EXPECT_EQ(m.GetColor("_Tint"), Color(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(m.HasProperty("_Name"));
  EXPECT_FLOAT_EQ(m.GetFloat("_Missing"), 0.0f);
  m.EnableKeyword("GRAY_ON");
  EXPECT_TRUE(m.IsKeywordEnabled("GRAY_ON"));
  m.DisableKeyword("GRAY_ON");
  EXPECT_FALSE(m.IsKeywordEnabled("GRAY_ON"));
}

// The template sets a renderer and a mask on one object. Colour lists may leave out the alpha, and
// mask fields that are left out keep their defaults, as the back layer does with id 0.
TEST_F(RendererTest, TemplateFieldsSetRendererAndMaskRanges) {
  SortingLayer::Add("Fish");
  auto templ = engine::TemplateObject::Parse(R"({"name": "fish", "components": [
      {"type": "SpriteRenderer", "fields": {"sortingLayerName": "Fish", "sortingOrder": 12, "color": [1, 0, 0],
                                            "material": {"name": "hit", "shader": "Fish/Hit", "color": [0, 0, 1]}}},
      {"type": "SpriteMask", "fields": {"isCustomRangeActive": true, "frontSortingLayerName": "Fish",
                                        "frontSortingOrder": 20, "backSortingOrder": 3}}]})");
  ASSERT_TRUE(templ.has_value());
  SceneObject* fish = templ->Instantiate();
  auto* sr = fish->GetComponent<SpriteRenderer>();
  ASSERT_NE(sr, nullptr);
  EXPECT_EQ(sr->sortingLayerName(), "Fish");
  EXPECT_EQ(sr->sortingOrder(), 12);
  EXPECT_EQ(sr->color(), Color::red);
  ASSERT_NE(sr->sharedMaterial(), nullptr);
  EXPECT_EQ(sr->sharedMaterial()->shader(), "Fish/Hit");
  // A material written inside the template belongs to this renderer alone, so material() hands it
  // out without making a copy.
  EXPECT_EQ(sr->material(), sr->sharedMaterial());  // already its own
  auto* mask = fish->GetComponent<engine::SpriteMask>();
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->isCustomRangeActive());
  EXPECT_EQ(mask->frontSortingLayerID(), SortingLayer::NameToID("Fish"));
  EXPECT_EQ(mask->frontSortingOrder(), 20);
  EXPECT_EQ(mask->backSortingLayerID(), 0);
  EXPECT_EQ(mask->backSortingOrder(), 3);
}

}  // namespace
