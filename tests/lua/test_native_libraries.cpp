// The native modules are loadable and work from Lua.

#include "lua/native_libraries.h"
#include "lua_test_support.h"

namespace {

// Loads the bundled native modules through require and calls a few functions of each. SetUp opens
// them in the fresh VM, and when that fails the assertion keeps the test body from running.
class NativeLibraryTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    ASSERT_TRUE(lua::OpenNativeModules(vm)) << log->Joined();
  }
};

TEST_F(NativeLibraryTest, JsonEncodesAndDecodes) {
  // pcall is not the last argument here, so Lua keeps only its first result, the false that is
  // compared. The safe variant returns nil and a message where plain cjson raises.
  Run(R"lua(
    local cjson = require("cjson")
    local decoded = cjson.decode('{"name":"slot","lines":[1,2,3],"on":true}')
    expect_eq(decoded.name, "slot") expect_eq(decoded.lines[3], 3) expect_eq(decoded.on, true)
    expect_eq(cjson.encode({1, 2}), "[1,2]")
    expect_eq(pcall(cjson.decode, "{broken"), false, "cjson raises on bad input")
    local safe = require("cjson.safe")
    local value, message = safe.decode("{broken")
    expect_eq(value, nil) expect_eq(type(message), "string")
  )lua");
}

TEST_F(NativeLibraryTest, LpegBitAndSocketCoreWork) {
  // The digit pattern stops at the dash, which leaves 2024. In bits, 0xF0 and 0x3C share only
  // 0x30, 5 xor 3 is 6, and 1 shifted left by 4 is 16.
  Run(R"lua(
    local lpeg = require("lpeg")
    local digits = lpeg.C(lpeg.R("09") ^ 1)
    expect_eq(digits:match("2024-01"), "2024")
    local bit = require("bit")
    expect_eq(bit.band(0xF0, 0x3C), 0x30) expect_eq(bit.bxor(5, 3), 6) expect_eq(bit.lshift(1, 4), 16)
    local socket = require("socket.core")
    expect_eq(type(socket.gettime()), "number")
    expect_eq(type(socket.tcp), "function")
  )lua");
}

TEST_F(NativeLibraryTest, ProtocolModulesArePresent) {
  // Only the presence of the functions is checked; nothing is encoded or packed.
  Run(R"lua(
    expect_eq(type(require("pb").encode), "function")
    expect_eq(type(require("sproto.core").pack), "function")
  )lua");
}

}  // namespace
