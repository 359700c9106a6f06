// Errors across the boundary: a Lua error in a call from C++ is logged once with its traceback
// and the caller gets an error result; C++ exceptions become Lua errors; nothing crashes.

#include <stdexcept>
#include <string>

#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

// Provokes failures on both sides of the boundary and checks three things: what the caller gets
// back, what the log holds, and that the VM can still be used. Thrower is an empty type whose
// static functions let Lua throw a C++ exception, call back into Lua through C++, or try to close
// the VM it runs in. Errors that reach a protected call made from C++ appear in the log, while
// errors caught by pcall in Lua do not.
struct Thrower {};

class ErrorTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    lua::Class<Thrower>(vm, "ZvTest.Thrower", "Thrower")
        .StaticMethod("Fail",
                      [](int n) -> int {
                        // Only a positive n throws, so one function covers both outcomes: Fail(1)
                        // raises and Fail(0) returns 0.
                        if (n > 0) throw std::runtime_error("no more room");
                        return n;
                      })
        .StaticMethod("CallBack", [](lua::Function f) { return f.Call(); })
        .StaticMethod("Close", [this] { vm.Close(); });
  }
};

TEST_F(ErrorTest, ALuaErrorIsLoggedOnceWithItsTracebackAndTheCallerGetsAnErrorResult) {
  Run(R"lua(
    local function inner() error("broken on purpose") end
    function Explode() inner() end
    function Fine() return 5 end
  )lua");
  lua::Function explode = vm.GetFunction("Explode");
  EXPECT_FALSE(explode.Call());
  EXPECT_FALSE(explode.Call<int>().has_value());
  // The third way of calling the same function; each of the three fails once, which gives the
  // three log entries counted below.
  EXPECT_EQ(vm.Call("Explode"), lua::CallStatus::Failed);
  const auto errors = log->Of(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 3u) << "one line per failed call:\n" << log->Joined();
  EXPECT_NE(errors[0].message.find("test:2: broken on purpose"), std::string::npos) << errors[0].message;
  EXPECT_NE(errors[0].message.find("stack traceback:"), std::string::npos);
  EXPECT_NE(errors[0].stackTrace.find("test:2: in function 'inner'"), std::string::npos) << errors[0].stackTrace;
  EXPECT_EQ(vm.GetTop(), 0) << "the failed calls leave nothing on the stack";
  EXPECT_EQ(vm.Call<int>("Fine"), 5) << "the VM goes on";
}

TEST_F(ErrorTest, AnErrorInsideANestedCallIsReportedByTheInnermostProtectedCall) {
  // Outer already runs in a protected call when CallBack starts a second one for Bad. The inner
  // call logs the error and returns false, so Outer carries on and the outer call has nothing to
  // report.
  Run(R"lua(
    function Bad() error("inner failure") end
    function Outer() local ok = Thrower.CallBack(Bad) outer_saw = ok return "outer finished" end
  )lua");
  EXPECT_EQ(vm.Call<std::string>("Outer"), "outer finished");
  EXPECT_EQ(vm.GetGlobal<bool>("outer_saw"), false) << "the C++ caller got the error result";
  EXPECT_EQ(log->Count(engine::LogType::Error), 1) << log->Joined();
}

TEST_F(ErrorTest, CppExceptionsBecomeLuaErrors) {
  // The fourth argument of find asks for a plain search; without it the dots in the name would act
  // as pattern characters.
  Run(R"lua(
    local ok, message = pcall(Thrower.Fail, 1)
    expect_eq(ok, false)
    expect_eq(message:find("ZvTest.Thrower.Fail: no more room", 1, true) ~= nil, true, message)
    expect_eq(Thrower.Fail(0), 0)
  )lua");
  EXPECT_EQ(log->Count(engine::LogType::Error), 0) << "caught in Lua, so not logged";
}

TEST_F(ErrorTest, ErrorValuesThatAreNotStringsStillGetAText) {
  Run("function ThrowTable() error({code = 1}) end  function ThrowNil() error() end");
  EXPECT_EQ(vm.Call("ThrowTable"), lua::CallStatus::Failed);
  EXPECT_EQ(vm.Call("ThrowNil"), lua::CallStatus::Failed);
  // Entries stand in the order of the calls, so index 0 is the table and index 1 the nil.
  const auto errors = log->Of(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].message.find("(error object is a table value)"), std::string::npos) << errors[0].message;
  EXPECT_NE(errors[1].message.find("(error object is a nil value)"), std::string::npos) << errors[1].message;
}

TEST_F(ErrorTest, SyntaxErrorsAreLoggedAndReportedAsFailure) {
  // The leading = makes Lua use the rest of the chunk name as it is, hence broken:1: in the
  // message.
  EXPECT_FALSE(vm.DoString("function (", "=broken"));
  ASSERT_EQ(log->Count(engine::LogType::Error), 1);
  EXPECT_NE(log->Of(engine::LogType::Error)[0].message.find("broken:1:"), std::string::npos);
}

TEST_F(ErrorTest, ClosingFromInsideACallIsRefused) {
  // The chunk is still running when Close is called, so freeing the state here would pull it out
  // from under its own caller. The refusal is logged and not raised, so CloseMe goes on to its
  // return.
  Run("function CloseMe() Thrower.Close() return 'still here' end");
  EXPECT_EQ(vm.Call<std::string>("CloseMe"), "still here");
  EXPECT_TRUE(vm.IsOpen());
  ASSERT_EQ(log->Count(engine::LogType::Error), 1);
  EXPECT_NE(log->Of(engine::LogType::Error)[0].message.find("called from inside a call into Lua"), std::string::npos);
}

}  // namespace
