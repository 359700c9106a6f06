#pragma once
// The "game" section of the config: the framed TCP game server's port, its per-frame DES key
// and how often it pushes to a logged-in player. Read once at start; a config replaced through
// the control endpoint does not move the game server.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zvserve {

struct GameConfig {
  int port = 0;  // 0 picks a free port
  // When set, every frame's payload is DES-ECB-PKCS #7 with these 8 bytes, both ways. A test
  // value shared with the client's script, never a production key.
  std::optional<std::string> desKey;
  int pushIntervalMs = 1000;
  // How many pushes a logged-in connection gets; 0 is no limit.
  int pushCount = 0;

  // Throws ConfigError naming the value at fault.
  static GameConfig FromJson(const nlohmann::json& section);
};

}  // namespace zvserve
