#pragma once
// Whether the message being logged on this thread comes from the game's scripts (their log
// calls) rather than from the shell itself. A console that shows a person only what matters
// shows the game's own lines and leaves the shell's detail for a debug view.

namespace ZvFramework {

class LogOrigin {
 public:
  static bool FromScript() { return t_scriptDepth > 0; }

  // Marks the messages logged on this thread while it lives as the scripts'.
  class ScriptScope {
   public:
    ScriptScope() { ++t_scriptDepth; }
    ~ScriptScope() { --t_scriptDepth; }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;
  };

 private:
  static inline thread_local int t_scriptDepth = 0;
};

}  // namespace ZvFramework
