// The log and debug helpers as the scripts see them.

#include "diag/diag_bindings.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "diag/log.h"
#include "diag/log_origin.h"
#include "diag/lua_values.h"
#include "diag/zv_debug.h"
#include "lua/class_builder.h"
#include "lua/value.h"

namespace ZvFramework {

using std::string;

namespace {

// The LOG calls take a composite format and up to this many arguments after it.
constexpr std::size_t kMaxLogArguments = 8;

// The index is ignored: the alias exists only so that a pack of indices can be expanded into that
// many `lua::Value` parameters. With J = 0, 1, 2 it yields three.
template <std::size_t>
using AnyValue = lua::Value;

// Passed to BindLevel as a template argument, so each bound lambda knows its level without
// capturing anything.
enum class LogLevel { Log, Warn, Error };

// Every call below comes from a script: its lines are marked as the game's own for whoever shows
// the log.
void Write(LogLevel level, const string& str) {
  // Must be a named local: it has to outlive the LOG call in the return statement, whereas an
  // unnamed temporary would end before the switch.
  LogOrigin::ScriptScope scope;
  switch (level) {
    case LogLevel::Log:
      return LOG::Log(str);
    case LogLevel::Warn:
      return LOG::Warn(str);
    case LogLevel::Error:
      return LOG::Error(str);
  }
}

// Serves the overloads with at least one argument after the text; a lone string goes through
// Write. Each script value is converted by ToFormatArg within the call expression, so temporaries
// last until LOG returns.
template <class... A>
void WriteFormatted(LogLevel level, const string& str, const A&... objs) {
  LogOrigin::ScriptScope scope;
  switch (level) {
    case LogLevel::Log:
      return LOG::Log(str, ToFormatArg(objs)...);
    case LogLevel::Warn:
      return LOG::Warn(str, ToFormatArg(objs)...);
    case LogLevel::Error:
      return LOG::Error(str, ToFormatArg(objs)...);
  }
}

// One overload per argument count: LOG.Log(str), LOG.Log(str, a), LOG.Log(str, a, b), ...
template <LogLevel Level, std::size_t... I>
void BindLevel(lua::Class<LOG>& cls, const char* name, std::index_sequence<I...>) {
  cls.StaticMethod(name, [](const string& str) { Write(Level, str); });
  (cls.StaticMethod(
       name, []<std::size_t... J>(std::index_sequence<J...>) {
         return [](const string& str, const AnyValue<J>&... objs) { WriteFormatted(Level, str, objs...); };
       }(std::make_index_sequence<I + 1>{})),
   ...);
}

template <std::size_t... I>
void BindAssert(lua::Class<LOG>& cls, std::index_sequence<I...>) {
  cls.StaticMethod("Assert", [](bool condition, const string& str) {
    LogOrigin::ScriptScope scope;
    LOG::Assert(condition, str);
  });
  (cls.StaticMethod(
       "Assert", []<std::size_t... J>(std::index_sequence<J...>) {
         return [](bool condition, const string& str, const AnyValue<J>&... objs) {
           LogOrigin::ScriptScope scope;
           // The arguments are converted before Assert sees the condition, so ToFormatArg runs
           // even when the condition holds.
           LOG::Assert(condition, str, ToFormatArg(objs)...);
         };
       }(std::make_index_sequence<I + 1>{})),
   ...);
}

// Scripts pass the mode as a plain integer, and a bare cast would accept any number. Here 2 or -1
// throws std::invalid_argument before LOG is reached.
FileMode ToFileMode(int mode) {
  if (mode != static_cast<int>(FileMode::Create) && mode != static_cast<int>(FileMode::Append))
    throw std::invalid_argument("FileMode: " + std::to_string(mode) + " is neither Create (0) nor Append (1)");
  return static_cast<FileMode>(mode);
}

}  // namespace

void BindDiagClasses(lua::Vm& vm) {
  using ZvGame::ZvDebug;
  // Any value is logged by its text, so ZvDebug.Log(123) logs 123.
  using Plain = void (*)(std::string_view);
  using Flagged = void (*)(std::string_view, std::string_view);
  // The parameter type selects the one-argument overload when an overloaded name such as
  // `&ZvDebug::Log` is passed. The pointer is captured by value because `log` ends when this
  // factory returns.
  auto plain = [](Plain log) {
    return [log](const lua::Value& value) {
      LogOrigin::ScriptScope scope;
      log(ToLogText(value));
    };
  };
  // The two-argument counterpart: the flag must be a string, while the value may be anything
  // ToLogText accepts.
  auto flagged = [](Flagged log) {
    return [log](const string& flag, const lua::Value& value) {
      LogOrigin::ScriptScope scope;
      log(flag, ToLogText(value));
    };
  };
  lua::Class<ZvDebug>(vm, "ZvGame.ZvDebug", "ZvDebug")
      .Constructor<>()
      .StaticMethod("Log", plain(&ZvDebug::Log))
      .StaticMethod("Log", flagged(&ZvDebug::Log))
      .StaticMethod("YLog", plain(&ZvDebug::YLog))
      .StaticMethod("YLog", flagged(&ZvDebug::YLog))
      .StaticMethod("GLog", plain(&ZvDebug::GLog))
      .StaticMethod("GLog", flagged(&ZvDebug::GLog))
      .StaticMethod("BLog", plain(&ZvDebug::BLog))
      .StaticMethod("BLog", flagged(&ZvDebug::BLog))
      .StaticMethod("RLog", plain(&ZvDebug::RLog))
      .StaticMethod("RLog", flagged(&ZvDebug::RLog));

  // Kept as a named object because BindLevel and BindAssert add further overloads to it after the
  // chain.
  lua::Class<LOG> log(vm, "ZvFramework.LOG", "LOG");
  log.Constructor<>()
      .Enum("FileMode",
            {{"Create", static_cast<int>(FileMode::Create)}, {"Append", static_cast<int>(FileMode::Append)}})
      .StaticProperty("IsLogOpen", &LOG::IsLogOpen)
      .StaticMethod("RegLogHander", [](bool isSaveLog, int mode) { LOG::RegLogHander(isSaveLog, ToFileMode(mode)); })
      .StaticMethod("OpenLog", [] { LOG::OpenLog(FileMode::Append); })
      .StaticMethod("OpenLog", [](int mode) { LOG::OpenLog(ToFileMode(mode)); })
      .StaticMethod("CloseLog", &LOG::CloseLog)
      .StaticMethod("OnDestory", &LOG::OnDestory)
      .StaticMethod("FlushLog", &LOG::FlushLog)
      // The file's bytes as a Lua string; nil while no file is open.
      .StaticMethod("ReadAllLog",
                    []() -> std::optional<lua::ByteString> {
                      auto bytes = LOG::ReadAllLog();
                      // Only a disengaged optional becomes nil; an engaged one holding no bytes
                      // still gives an empty string.
                      if (!bytes) return std::nullopt;
                      return lua::ByteString(std::move(*bytes));
                    })
      .StaticMethod("GetLogFilePath", &LOG::GetLogFilePath)
      .StaticMethod("IsOnMainThread", &LOG::IsOnMainThread);
  BindLevel<LogLevel::Log>(log, "Log", std::make_index_sequence<kMaxLogArguments>{});
  BindLevel<LogLevel::Warn>(log, "Warn", std::make_index_sequence<kMaxLogArguments>{});
  BindLevel<LogLevel::Error>(log, "Error", std::make_index_sequence<kMaxLogArguments>{});
  BindAssert(log, std::make_index_sequence<kMaxLogArguments>{});
}

}  // namespace ZvFramework
