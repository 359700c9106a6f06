/*
 * Times start-up with two independent stopwatches. Stage measures from the previous Stage or Init,
 * Begin and End from the previous Begin or End, so a Stage inside a Begin/End pair does not
 * disturb that pair's time.
 */
#include "diag/zv_startup.h"

#include "diag/zv_debug.h"
#include "engine/runtime/time.h"
#include "engine/text/composite_format.h"

namespace ZvFramework {

ZvStartup& ZvStartup::Inst() {
  // Allocated once and never deleted, so marks made during static destruction still find a live
  // object.
  static ZvStartup* inst = new ZvStartup();
  return *inst;
}

// This first mark is only logged: neither callback can be set before construction ends.
ZvStartup::ZvStartup() { Stage("ZvStartup 初始化", false); }

void ZvStartup::Init() { _stage2.Restart(); }

std::string ZvStartup::FormatSeconds(double seconds) {
  // 90 seconds gives "90.00秒（1.5分）".
  return engine::Format("{0:N2}秒（{1:N1}分）", seconds, seconds / 60.0);
}

void ZvStartup::Stage(const std::string& tag, bool webdot) {
  const double d = _stage2.ElapsedSeconds();
  _stage2.Restart();
  const double t = engine::Time::realtimeSinceStartup();
  const std::string line = "===> " + FormatSeconds(t) + ": " + tag + ", 上一阶段耗时: " + FormatSeconds(d);
  ZvGame::ZvDebug::Log("load", line);
  if (webdot && _report != nullptr) _report(line);
  if (_observer != nullptr) _observer(tag, t);
}

void ZvStartup::Begin(const std::string& tag) {
  _stageTag = tag;
  _stage.Restart();
  ZvGame::ZvDebug::Log("load", "===> 开始: " + tag);
}

void ZvStartup::End() { End(_stageTag); }

void ZvStartup::End(const std::string& tag) {
  const double d = _stage.ElapsedSeconds();
  _stage.Restart();
  const double t = engine::Time::realtimeSinceStartup();
  ZvGame::ZvDebug::Log("load", "===> " + FormatSeconds(t) + " 结束: " + tag + ", 上一阶段耗时: " + FormatSeconds(d));
}

}  // namespace ZvFramework
