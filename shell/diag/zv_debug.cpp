/*
 * Builds development log lines and hands them to the engine log at the info level. The overloads
 * with a flag ask isNeedLog first and then call their plain counterpart, while the coloured ones
 * wrap the text through Tinted. The flag list is read anew on each call, so a change to it applies
 * from the next line on.
 */
#include "diag/zv_debug.h"

#include "core/app_const.h"
#include "engine/core/log.h"

namespace ZvGame {

namespace {

void Tinted(const char* colour, std::string_view log) {
  std::string text = "<color=";
  text += colour;
  text += '>';
  text += log;
  text += "</color>";
  engine::Log::Info(text);
}

}  // namespace

// An empty list lets every flag through. Otherwise the match is exact: with only "load" listed,
// "load" passes and "ab" is dropped.
bool ZvDebug::isNeedLog(std::string_view flag) {
  const auto& flags = ZvFramework::AppConst::LogFlag;
  if (flags.empty()) return true;
  for (const auto& f : flags)
    if (f == flag) return true;
  return false;
}

void ZvDebug::Log(std::string_view log) { engine::Log::Info(std::string(log)); }
void ZvDebug::Log(std::string_view flag, std::string_view log) {
  if (isNeedLog(flag)) Log(log);
}
void ZvDebug::YLog(std::string_view log) { Tinted("#FFD700", log); }
void ZvDebug::YLog(std::string_view flag, std::string_view log) {
  if (isNeedLog(flag)) YLog(log);
}
void ZvDebug::GLog(std::string_view log) { Tinted("#3CB371", log); }
void ZvDebug::GLog(std::string_view flag, std::string_view log) {
  if (isNeedLog(flag)) GLog(log);
}
void ZvDebug::BLog(std::string_view log) { Tinted("#0000FF", log); }
void ZvDebug::BLog(std::string_view flag, std::string_view log) {
  if (isNeedLog(flag)) BLog(log);
}
// Red is only a colour: the line stays at the info level and is never a crash report.
void ZvDebug::RLog(std::string_view log) { Tinted("#FF0000", log); }
void ZvDebug::RLog(std::string_view flag, std::string_view log) {
  if (isNeedLog(flag)) RLog(log);
}

}  // namespace ZvGame
