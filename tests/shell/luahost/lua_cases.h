#pragma once
// Tables of cases written in Lua: a script fills `cases` with {label, got, want} and
// CaseFailures names every case whose result differs (numbers compared exactly, other values
// with ==; `want` may be the string "nil" for a nil result).

#include <string>

#include "shell/luahost/lua_fixture.h"

namespace zvtest {

class LuaCasesTest : public LuaShellTest {
 protected:
  // Runs `script` (which sets the global `cases`) and returns the failures, one per line; a
  // script that fails to run is a failure too.
  std::string CaseFailures(const std::string& script) {
    if (!Run("cases = {}\n" + script)) return "the script failed to run";
    if (!Run(R"(
      local out = {}
      for i, c in ipairs(cases) do
        local label, got, want = c[1], c[2], c[3]
        local same = (want == "nil" and got == nil) or got == want
        if not same then
          table.insert(out, tostring(label) .. ": got " .. tostring(got) .. ", want " .. tostring(want))
        end
      end
      caseCount = #cases
      failures = table.concat(out, "\n")
    )"))
      return "the cases could not be compared";
    if (Global<int>("caseCount").value_or(0) == 0) return "no cases ran";
    return Global<std::string>("failures").value_or("no result");
  }
};

}  // namespace zvtest
