#pragma once
// Development log lines, optionally tinted and filtered by a topic flag ("load", "ab", "res",
// "native", "socket", ...) against AppConst::LogFlag. Every line goes through the engine log,
// so the log pipeline copies it into the log file; the production switch does not apply here.

#include <string>
#include <string_view>

namespace ZvGame {

class ZvDebug {
 public:
  static void Log(std::string_view log);
  static void Log(std::string_view flag, std::string_view log);
  static void YLog(std::string_view log);
  static void YLog(std::string_view flag, std::string_view log);
  static void GLog(std::string_view log);
  static void GLog(std::string_view flag, std::string_view log);
  static void BLog(std::string_view log);
  static void BLog(std::string_view flag, std::string_view log);
  static void RLog(std::string_view log);
  static void RLog(std::string_view flag, std::string_view log);
  static bool isNeedLog(std::string_view flag);
};

class ZvLogger {
 public:
  static void Init() {}
  static void YLog(std::string_view log) { ZvDebug::YLog(log); }
  static void GLog(std::string_view log) { ZvDebug::GLog(log); }
  static void BLog(std::string_view log) { ZvDebug::BLog(log); }
  static void Log(std::string_view log) { ZvDebug::Log(log); }
  static void Error(std::string_view log) { ZvDebug::RLog(log); }
};

}  // namespace ZvGame
