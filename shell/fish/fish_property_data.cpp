/*
 * Loads the animation table from JSON, replacing the previous one as a whole. Without a
 * "properties" key the existing table stays, while an empty array clears it.
 */
#include "fish/fish_property_data.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/ui/field_reader.h"

namespace ZvFramework {

void FishPropertyData::ApplyFields(const nlohmann::json& fields) {
  const auto list = fields.find("properties");
  if (list == fields.end()) return;
  if (!list->is_array()) throw std::invalid_argument("\"properties\" needs a list of animations");
  // Clearing follows the array check, so a value of the wrong type throws with the old table
  // intact; a bad entry throws later, keeping the entries read before it.
  properties.clear();
  for (const nlohmann::json& entry : *list) {
    if (!entry.is_object()) throw std::invalid_argument("each of \"properties\" needs an object");
    PropertyData data;
    const engine::FieldReader reader(entry);
    reader.Read("name", data.name);
    reader.Read("collision", data.collision);
    reader.Read("loop", data.loop);
    reader.Read("speed", data.speed);
    reader.Read("length", data.length);
    properties.push_back(std::move(data));
  }
}

}  // namespace ZvFramework
