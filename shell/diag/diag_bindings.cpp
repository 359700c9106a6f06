// The log and debug helpers as the scripts see them.

#include "diag/diag_bindings.h"

#include "diag/log.h"
#include "diag/log_origin.h"
#include "diag/zv_debug.h"
#include "lua/class_builder.h"

namespace ZvFramework {

using std::string;

namespace {

using Plain = void (*)(std::string_view);
using Flagged = void (*)(std::string_view, std::string_view);

// The scripts' log calls, marked as theirs for whoever shows the log.
template <Plain F>
void FromScript(std::string_view log) {
  LogOrigin::ScriptScope scope;
  F(log);
}
template <Flagged F>
void FromScriptFlagged(std::string_view flag, std::string_view log) {
  LogOrigin::ScriptScope scope;
  F(flag, log);
}

}  // namespace

void BindDiagClasses(lua::Vm& vm) {
  using ZvGame::ZvDebug;
  lua::Class<ZvDebug>(vm, "ZvGame.ZvDebug", "ZvDebug")
      .Constructor<>()
      .StaticMethod("Log", &FromScript<&ZvDebug::Log>)
      .StaticMethod("Log", &FromScriptFlagged<&ZvDebug::Log>)
      .StaticMethod("YLog", &FromScript<&ZvDebug::YLog>)
      .StaticMethod("YLog", &FromScriptFlagged<&ZvDebug::YLog>)
      .StaticMethod("GLog", &FromScript<&ZvDebug::GLog>)
      .StaticMethod("GLog", &FromScriptFlagged<&ZvDebug::GLog>)
      .StaticMethod("BLog", &FromScript<&ZvDebug::BLog>)
      .StaticMethod("BLog", &FromScriptFlagged<&ZvDebug::BLog>)
      .StaticMethod("RLog", &FromScript<&ZvDebug::RLog>)
      .StaticMethod("RLog", &FromScriptFlagged<&ZvDebug::RLog>);
  lua::Class<LOG>(vm, "ZvFramework.LOG", "LOG")
      .Constructor<>()
      .StaticProperty("IsLogOpen", &LOG::IsLogOpen)
      .StaticMethod("Log",
                    [](const string& s) {
                      LogOrigin::ScriptScope scope;
                      LOG::Log(s);
                    })
      .StaticMethod("Warn",
                    [](const string& s) {
                      LogOrigin::ScriptScope scope;
                      LOG::Warn(s);
                    })
      .StaticMethod("Error",
                    [](const string& s) {
                      LogOrigin::ScriptScope scope;
                      LOG::Error(s);
                    })
      .StaticMethod("Assert",
                    [](bool c, const string& s) {
                      LogOrigin::ScriptScope scope;
                      LOG::Assert(c, s);
                    })
      .StaticMethod("FlushLog", &LOG::FlushLog)
      .StaticMethod("CloseLog", &LOG::CloseLog)
      .StaticMethod("OpenLog", [] { LOG::OpenLog(FileMode::Append); })
      .StaticMethod("GetLogFilePath", &LOG::GetLogFilePath)
      .StaticMethod("IsOnMainThread", &LOG::IsOnMainThread);
}

}  // namespace ZvFramework
