// The bundle container reader on arbitrary bytes: a container that opens yields every asset it
// lists, or an error, never a read past the data. Textures, templates and materials decode too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size), &error);
  if (!bundle) return 0;
  for (const auto& name : bundle->GetAllAssetNames()) {
    (void)bundle->LoadBytes(name);
    std::string why;
    (void)bundle->LoadAsset(name, &why);
  }
  bundle->Unload(true);
  return 0;
}
