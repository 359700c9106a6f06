/*
 * Loads a label's string and font size from JSON, after the graphic's own fields.
 */
#include "engine/ui/text.h"

#include "engine/ui/field_reader.h"

namespace engine {

void Text::ApplyFields(const nlohmann::json& fields) {
  Graphic::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("text", m_text);
  f.Read("fontSize", m_fontSize);
}

}  // namespace engine
