#pragma once
// Tables of cases written in Lua. The script records what went wrong through
//   check(name, got, want)             got == want
//   check_error(name, want, f, ...)    f(...) raises, with `want` in its message (nil: any error)
// and LuaCheckTest::ExpectCases fails with the list of failed cases (or the script's own error).

#include <string>

#include <gtest/gtest.h>

#include "shell/luahost/lua_fixture.h"

namespace zvtest {

class LuaCheckTest : public LuaShellTest {
 protected:
  void ExpectCases(const std::string& code) {
    static const char* const kPrelude = R"(
      failures = {}
      function check(name, got, want)
        if got ~= want then
          failures[#failures + 1] = name .. ': got ' .. tostring(got) .. ', want ' .. tostring(want)
        end
      end
      function check_error(name, want, f, ...)
        local ok, message = pcall(f, ...)
        if ok then
          failures[#failures + 1] = name .. ': no error'
        elseif want ~= nil and not string.find(tostring(message), want, 1, true) then
          failures[#failures + 1] = name .. ': error "' .. tostring(message) .. '", want "' .. want .. '"'
        end
      end
    )";
    ASSERT_TRUE(Run(kPrelude));
    ASSERT_TRUE(Run(code)) << "the cases did not run to their end";
    ASSERT_TRUE(Run("failure_text = table.concat(failures, '\\n')"));
    EXPECT_EQ(Global<std::string>("failure_text").value_or("?"), "");
  }
};

}  // namespace zvtest
