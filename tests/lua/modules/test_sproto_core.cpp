// "sproto.core": zero-packing against vectors worked out by hand from the format, round trips,
// malformed input, and the members this build leaves out.

#include <gtest/gtest.h>

#include "lua_test_state.h"

namespace {

// Gives each test its own Lua state with the module in the global "core", which the scripts read.
// The state is a member, so globals set by one test do not reach the next.
class SprotoCore : public ::testing::Test {
 protected:
  void SetUp() override {
    lua_State* L = lua.get();
    lua_pushcfunction(L, luaopen_sproto_core);
    // Calling the opener through Lua gives it a stack frame of its own. The result count of 1
    // leaves exactly one value for lua_setglobal to pop, so the tests start with the stack as it
    // was.
    lua_call(L, 0, 1);         // [module]
    lua_setglobal(L, "core");  // []
  }
  luatest::State lua;
};

TEST_F(SprotoCore, EntryPointLeavesTheModuleTable) {
  lua_State* L = lua.get();
  // The opener is called below as a plain C++ function and so works on this same stack. Only the
  // height taken beforehand can show that it adds one value net.
  const int top = lua_gettop(L);
  EXPECT_EQ(luaopen_sproto_core(L), 1);
  // Fatal on purpose: without the new table on top, lua_getfield would index some other value or
  // an empty stack.
  ASSERT_EQ(lua_gettop(L), top + 1);
  lua_getfield(L, -1, "pack");
  EXPECT_TRUE(lua_iscfunction(L, -1));
  lua_pop(L, 2);
}

// Each group: a header with bit i set for each non-zero byte i, then those bytes; a full group
// is 0xFF, a count N, then N + 1 raw groups.
TEST_F(SprotoCore, PacksHandComputedVectors) {
  // In the second case bytes 0, 4 and 6 are non-zero, so the header is 1 + 16 + 64 = 81, or 0x51,
  // followed by 08 03 02. The outer "% 8" in the padding matters for whole groups: 3 bytes need 5
  // zeros, while 8 bytes must need 0 and not 8.
  EXPECT_EQ(lua.Run(R"lua(
    local cases = {
      {"", ""},
      {"08 00 00 00 03 00 02 00", "51 08 03 02"},
      {"00 00 00 00 00 00 00 00", "00"},
      {"8A 8B 8C 8D 8E 8F 90 91", "FF 00 8A 8B 8C 8D 8E 8F 90 91"},
      -- a short tail is padded with zeros to a whole group
      {"01 02 03", "07 01 02 03"},
      {"00 00 00 00 00 00 00 2A", "80 2A"},
      -- two groups, each on its own
      {"00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00", "00 01 01"},
      -- full groups in a row share one raw run
      {"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10",
       "FF 01 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"},
      -- a mostly empty group after a full one ends the run
      {"01 02 03 04 05 06 07 08 00 00 05", "FF 00 01 02 03 04 05 06 07 08 04 05"},
      {"01 02 03 04 05 06 07 08 00", "FF 00 01 02 03 04 05 06 07 08 00"},
      -- a run can start after packed groups
      {"00 11 00 00 00 00 00 00 FF FF FF FF FF FF FF FF", "02 11 FF 00 FF FF FF FF FF FF FF FF"},
    }
    for _, case in ipairs(cases) do
      local input, packed = unhex(case[1]), unhex(case[2])
      expect_eq(hex(core.pack(input)), hex(packed), "pack of " .. case[1])
      -- unpack gives the input back, padded to whole groups
      local padded = input .. string.rep("\0", (8 - #input % 8) % 8)
      expect_eq(hex(core.unpack(packed)), hex(padded), "unpack of " .. case[2])
    end
    -- groups of a raw run are copied as they are, zeros included, whatever the packer chose
    expect_eq(hex(core.unpack(unhex("FF 01 01 02 03 04 05 06 07 08 00 00 00 00 00 00 00 09"))),
              "01020304050607080000000000000009", "raw run holding zeros")
  )lua"),
            "");
}

// The count byte holds at most 255, so a run of more than 256 full groups must be split.
TEST_F(SprotoCore, LongRawRunsSplitAt256Groups) {
  // The first run takes a 2-byte header and 256 * 8 = 2048 bytes, so the second header sits at
  // positions 2051 and 2052 counted from 1. Its count is 0 for the one group left, and the total
  // is 2060 bytes.
  EXPECT_EQ(lua.Run(R"lua(
    local input = string.rep("\1", 257 * 8)
    local packed = core.pack(input)
    expect_eq(#packed, 2 + 256 * 8 + 2 + 8, "packed size")
    expect_eq(hex(packed:sub(1, 2)), "FFFF", "first run header")
    expect_eq(hex(packed:sub(2 + 256 * 8 + 1, 2 + 256 * 8 + 2)), "FF00", "second run header")
    expect_eq(core.unpack(packed) == input, true, "round trip")
  )lua"),
            "");
}

TEST_F(SprotoCore, RoundTripsMixedData) {
  // The lengths step by 7, which shares no factor with the group size of 8, so every tail length
  // from 0 to 7 occurs. The density changes at i = 40, 80 and so on, where i = 40 is the last byte
  // of a group, so groups of mixed density occur too. The size bound allows two header bytes per
  // group, the cost of a lone full group: 8 bytes become 10.
  EXPECT_EQ(lua.Run(R"lua(
    -- a fixed pseudo-random mix of zero runs, sparse groups and dense stretches
    local seed = 12345
    local function next_byte()
      seed = (seed * 1103515245 + 12345) % 2147483648
      return math.floor(seed / 65536) % 256
    end
    for length = 0, 300, 7 do
      local bytes = {}
      for i = 1, length do
        local density = math.floor(i / 40) % 3  -- 0: zeros, 1: sparse, 2: dense
        local b = next_byte()
        if density == 0 or (density == 1 and b % 4 ~= 0) then b = 0 end
        if density == 2 and b == 0 then b = 7 end
        bytes[i] = string.char(b)
      end
      local input = table.concat(bytes)
      local padded = input .. string.rep("\0", (8 - #input % 8) % 8)
      local packed = core.pack(input)
      expect_eq(hex(core.unpack(packed)), hex(padded), "round trip of length " .. length)
      -- packing never grows the data by more than its headers
      assert(#packed <= #padded + 2 * math.ceil(#padded / 8), "packed size of length " .. length)
    end
  )lua"),
            "");
}

TEST_F(SprotoCore, UnpackRejectsMalformedInput) {
  // The last malformed case checks that groups already unpacked are not returned when a later one
  // is cut short: header 03 wants two bytes and gets one. A table stands for the wrong type
  // because Lua would convert a number to a string.
  EXPECT_EQ(lua.Run(R"lua(
    local cases = {
      "51 08 03",                       -- header announces three bytes, two follow
      "01",                             -- header announces one byte, none follows
      "FF",                             -- raw run without its count
      "FF 00 01 02 03 04 05 06 07",     -- raw run one byte short
      "FF 01 01 02 03 04 05 06 07 08",  -- count says two groups, one follows
      "00 03 AA",                       -- a good group, then a truncated one
    }
    for _, case in ipairs(cases) do
      expect_error("sproto.core.unpack: malformed input", core.unpack, unhex(case))
    end
    expect_error("bad argument #1 to '?' (string expected, got table)", core.unpack, {})
    expect_error("bad argument #1 to '?' (string expected, got nil)", core.pack, nil)
  )lua"),
            "");
}

TEST_F(SprotoCore, MembersLeftOutRaiseAClearError) {
  // The stubs have to exist as functions, or a script would fail with Lua's message about calling
  // nil. The message is compared whole, so a source position in front of it would fail the test.
  EXPECT_EQ(lua.Run(R"lua(
    local names = {"newproto", "deleteproto", "querytype", "encode", "decode", "protocol",
                   "dumpproto", "saveproto", "loadproto", "default"}
    for _, name in ipairs(names) do
      expect_eq(type(core[name]), "function", name)
      local ok, message = pcall(core[name], "anything")
      expect_eq(ok, false, name .. " succeeded")
      expect_eq(message, "sproto.core." .. name .. " is not supported by this build", name)
    end
  )lua"),
            "");
}

}  // namespace
