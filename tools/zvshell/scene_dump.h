#pragma once
// The scene tree as JSON, for a person or a test to see what the game shows without a screen:
//   {"scene": "AppMain", "objects": [{"name": …, "active": true, "activeInHierarchy": true,
//     "position": [x, y, z], "components": [{"type": "Text", "enabled": true, "text": …}, …],
//     "children": [ … ]}]}
// Components carry their main fields: texts, button and toggle states, slider values, the
// anchored position and size of UI rectangles.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class SceneObject;
}

namespace zvshell {

class SceneDump {
 public:
  static nlohmann::json Object(const engine::SceneObject& object);
  static nlohmann::json Scene();
  // Writes Scene() to `path` (through a temporary file, so a reader never sees half a dump).
  // False, with the reason in `error`, when the file cannot be written.
  static bool Write(const std::string& path, std::string& error);
};

}  // namespace zvshell
