/*
 * Gives a mask's object the rectangle it needs and reads its one template flag.
 */
#include "engine/ui/mask.h"

#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Mask::OnCreate() { RectTransform::Ensure(sceneObject()); }

void Mask::ApplyFields(const nlohmann::json& fields) { FieldReader(fields).Read("showMaskGraphic", m_showMaskGraphic); }

}  // namespace engine
