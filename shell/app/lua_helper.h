#pragma once
// How scripts reach the managers: one getter per registered manager, and two relays that hand
// native data to a Lua function.

#include <cstdint>
#include <string>
#include <vector>

#include "lua/function.h"

namespace ZvFramework {

class GameManager;
class LocalizationManager;
class LuaManager;
class NetworkManager;
class ObjectPoolManager;
class ResourceManager;
class SoundManager;

class LuaHelper {
 public:
  static NetworkManager* GetNetManager();
  static SoundManager* GetSoundManager();
  static GameManager* GetGameManager();
  static ObjectPoolManager* GetPoolManager();
  static ResourceManager* GetResourceManager();
  static LocalizationManager* GetLocalizationManager();
  static LuaManager* GetLuaManager();
  static void OnCallLuaFunc(const std::vector<uint8_t>& data, const lua::Function& func);
  static void OnJsonCallFunc(const std::string& data, const lua::Function& func);
};

}  // namespace ZvFramework
