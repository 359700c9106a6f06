// The log and debug helpers as the scripts see them.

#include "diag/diag_bindings.h"

#include "diag/log.h"
#include "diag/zv_debug.h"
#include "lua/class_builder.h"

namespace ZvFramework {

using std::string;

// Both classes are registered on the machine passed in, so each new machine needs its own call.
void BindDiagClasses(lua::Vm& vm) {
  using ZvGame::ZvDebug;
  using Plain = void (*)(std::string_view);
  using Flagged = void (*)(std::string_view, std::string_view);
  // Each ZvDebug logger bound here has a one-argument and a two-argument overload under the same
  // name. The address of an overloaded function is ambiguous by itself, so the casts to Plain and
  // Flagged select which one is registered.
  lua::Class<ZvDebug>(vm, "ZvGame.ZvDebug", "ZvDebug")
      .Constructor<>()
      .StaticMethod("Log", static_cast<Plain>(&ZvDebug::Log))
      .StaticMethod("Log", static_cast<Flagged>(&ZvDebug::Log))
      .StaticMethod("YLog", static_cast<Plain>(&ZvDebug::YLog))
      .StaticMethod("YLog", static_cast<Flagged>(&ZvDebug::YLog))
      .StaticMethod("GLog", static_cast<Plain>(&ZvDebug::GLog))
      .StaticMethod("GLog", static_cast<Flagged>(&ZvDebug::GLog))
      .StaticMethod("BLog", static_cast<Plain>(&ZvDebug::BLog))
      .StaticMethod("BLog", static_cast<Flagged>(&ZvDebug::BLog))
      .StaticMethod("RLog", static_cast<Plain>(&ZvDebug::RLog))
      .StaticMethod("RLog", static_cast<Flagged>(&ZvDebug::RLog));
  // The lambdas fix the exact parameters a script passes. OpenLog takes none and always uses
  // FileMode::Append, so scripts cannot pick another mode; the call has an effect only while the
  // log is closed, because LOG::OpenLog returns at once otherwise.
  lua::Class<LOG>(vm, "ZvFramework.LOG", "LOG")
      .Constructor<>()
      .StaticProperty("IsLogOpen", &LOG::IsLogOpen)
      .StaticMethod("Log", [](const string& s) { LOG::Log(s); })
      .StaticMethod("Warn", [](const string& s) { LOG::Warn(s); })
      .StaticMethod("Error", [](const string& s) { LOG::Error(s); })
      .StaticMethod("Assert", [](bool c, const string& s) { LOG::Assert(c, s); })
      .StaticMethod("FlushLog", &LOG::FlushLog)
      .StaticMethod("CloseLog", &LOG::CloseLog)
      .StaticMethod("OpenLog", [] { LOG::OpenLog(FileMode::Append); })
      .StaticMethod("GetLogFilePath", &LOG::GetLogFilePath)
      .StaticMethod("IsOnMainThread", &LOG::IsOnMainThread);
}

}  // namespace ZvFramework
