// The packaged "config.txt" applied from arbitrary text: it applies, or fails with an exception
// the start-up reports; nothing else.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/app_main.h"
#include "core/app_const.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    ZvFramework::AppMain::InitConfig(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
  }
  ZvFramework::AppConst::ResetToDefaults();
  return 0;
}
