#pragma once
// A fixture with a clean engine and an open VM, a capture of the engine log, and helpers that
// run Lua code: Run must succeed (a failure shows the logged Lua error), ErrorOf returns the
// message a chunk raises (caught in Lua, so nothing is logged).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/runtime/player.h"
#include "lua/vm.h"

namespace luatest {

struct LogEntry {
  engine::LogType type;
  std::string message;
  std::string stackTrace;
};

class LogCapture {
 public:
  LogCapture() {
    m_id = engine::Log::AddMainThreadHandler(
        [this](const std::string& message, const std::string& stackTrace, engine::LogType type) {
          entries.push_back({type, message, stackTrace});
        });
  }
  ~LogCapture() { engine::Log::RemoveHandler(m_id); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(engine::LogType type) const {
    int count = 0;
    for (const auto& entry : entries) count += entry.type == type ? 1 : 0;
    return count;
  }
  std::vector<LogEntry> Of(engine::LogType type) const {
    std::vector<LogEntry> found;
    for (const auto& entry : entries) {
      if (entry.type == type) found.push_back(entry);
    }
    return found;
  }
  std::string Joined() const {
    std::string text;
    for (const auto& entry : entries)
      text += std::string(engine::Log::TypeName(entry.type)) + ": " + entry.message + "\n";
    return text;
  }

  std::vector<LogEntry> entries;

 private:
  int m_id = 0;
};

// Lua helpers every test chunk may use.
inline constexpr const char* kPrelude = R"lua(
function expect_eq(actual, expected, what)
  if actual ~= expected then
    error((what or "value") .. ": expected " .. tostring(expected) .. " (" .. type(expected) .. "), got " ..
          tostring(actual) .. " (" .. type(actual) .. ")", 2)
  end
end
function expect_error(needle, f, ...)
  local ok, message = pcall(f, ...)
  if ok then error("expected an error containing '" .. needle .. "', but the call succeeded", 2) end
  if not string.find(tostring(message), needle, 1, true) then
    error("expected an error containing '" .. needle .. "', got: " .. tostring(message), 2)
  end
end
)lua";

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetForTests();
    log = std::make_unique<LogCapture>();
    ASSERT_TRUE(vm.Open());
    ASSERT_TRUE(vm.DoString(kPrelude, "=prelude"));
  }
  void TearDown() override {
    vm.Close();
    log.reset();
    engine::Player::ResetForTests();
  }

  // Runs a chunk that must succeed.
  void Run(const std::string& code) {
    const auto before = log->entries.size();
    ASSERT_TRUE(vm.DoString(code, "=test")) << (log->entries.size() > before ? log->entries.back().message : "no log");
    ASSERT_EQ(vm.GetTop(), 0) << "the chunk left values on the stack";
  }

  // The error message `code` raises, or "" when it runs through.
  std::string ErrorOf(const std::string& code) {
    const std::string wrapped =
        "__error = nil\nlocal ok, e = pcall(function()\n" + code + "\nend)\nif not ok then __error = tostring(e) end";
    if (!vm.DoString(wrapped, "=test")) return "(the chunk did not compile)";
    return vm.GetGlobal<std::string>("__error").value_or("");
  }

  lua::Vm vm;
  std::unique_ptr<LogCapture> log;
};

}  // namespace luatest
