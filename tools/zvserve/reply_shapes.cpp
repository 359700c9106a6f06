/*
 * Drops named keys from a reply and its entry. Names found in neither are ignored; a name listed
 * twice can hit the reply first, then the entry.
 */
#include "reply_shapes.h"

#include <string_view>

namespace zvserve {

void DropKeys(nlohmann::ordered_json& reply, nlohmann::ordered_json& entry, const std::vector<std::string>& keys) {
  constexpr std::string_view ENTRY_PREFIX = "entry.";
  for (const std::string& key : keys) {
    if (key.starts_with(ENTRY_PREFIX)) {
      if (entry.is_object()) entry.erase(key.substr(ENTRY_PREFIX.size()));
    } else if (reply.contains(key)) {
      reply.erase(key);
    } else if (entry.is_object()) {
      entry.erase(key);
    }
  }
}

}  // namespace zvserve
