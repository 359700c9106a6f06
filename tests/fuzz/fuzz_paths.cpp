// The path file parser on arbitrary bytes: it never reads past the end, and every path it keeps
// can be followed: enough waypoints, event and speed arrays that fit, curves that build.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fish/path_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ZvFramework::PathMgr;
  PathMgr::ResetForTests();
  ZvFramework::PathReader reader(data, size);
  PathMgr::Instance().ParseData(reader);
  for (int32_t id = -2; id < 64; ++id) {
    auto path = PathMgr::Instance().GetPathData(id);
    if (!path) continue;
    if (!path->Problem().empty()) std::abort();
    path->GetCatmullRomCurve()->GetPoint(0.5f);
    path->GetCurve()->GetPositionOnCurve(0.5f);
  }
  return 0;
}
