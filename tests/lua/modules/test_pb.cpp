// "pb": descriptor sets loaded from protoc's output, Lua tables to wire bytes and back, the same
// bytes through protobuf's own C++ API, and the errors scripts get for bad input.

#include <algorithm>
#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "lua_test_state.h"

namespace {

namespace gpb = google::protobuf;

// Reads the set through the binary `ReadFile`, which gives an empty string when the file cannot be
// opened. Empty bytes are still a valid, empty `FileDescriptorSet`, so a parse check alone does
// not notice a missing file; `PbModule::SetUp` tests for emptiness for that reason.
std::string GameSetBytes() { return luatest::ReadFile(ZV_GAME_DESCRIPTOR_SET); }

// The descriptor set written out from text, for sets protoc would not produce.
std::string SetFromText(const std::string& text) {
  // The text only has to fit the schema of `FileDescriptorSet`. Whether the described files make
  // sense is not checked here, so dangling type names, import cycles or a field number of 0 pass
  // through and reach `pb.load`.
  gpb::FileDescriptorSet set;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns a string. After a failed parse the test is marked failed but goes
  // on.
  EXPECT_TRUE(gpb::TextFormat::ParseFromString(text, &set)) << text;
  return set.SerializeAsString();
}

// Protobuf's side of the interop tests: a pool of its own built from the same descriptor set.
class Protobuf {
 public:
  Protobuf() {
    gpb::FileDescriptorSet set;
    EXPECT_TRUE(set.ParseFromString(GameSetBytes()));
    // `BuildFile` needs the imports of a file to be in the pool already and returns null
    // otherwise. The loop keeps the order of the set, so it relies on an imported file standing
    // before the file that imports it.
    for (const auto& file : set.file()) EXPECT_NE(m_pool.BuildFile(file), nullptr) << file.name();
  }

  // Turns protobuf text format into a message of the named type. In the raw strings the tests
  // pass, escapes such as `\377` are read by the text parser as octal, while the Lua chunks write
  // the same byte as the decimal `\255`.
  std::unique_ptr<gpb::Message> FromText(const std::string& type, const std::string& text) {
    auto message = New(type);
    EXPECT_TRUE(gpb::TextFormat::ParseFromString(text, message.get())) << text;
    return message;
  }

  // `type` is the full name without a leading dot and must exist in the game set, since the
  // prototype is looked up from the descriptor found here.
  std::unique_ptr<gpb::Message> New(const std::string& type) {
    const gpb::Descriptor* descriptor = m_pool.FindMessageTypeByName(type);
    EXPECT_NE(descriptor, nullptr) << type;
    // The prototype belongs to the factory, but what its `New()` returns belongs to the caller,
    // hence the unique_ptr. Such a message must be destroyed before the factory; locals of a test
    // body are, because the fixture outlives the body.
    return std::unique_ptr<gpb::Message>(m_factory.GetPrototype(descriptor)->New());
  }

 private:
  gpb::DescriptorPool m_pool;
  // Declared after `m_pool` so that it is destroyed first: the factory works on descriptors that
  // the pool owns.
  gpb::DynamicMessageFactory m_factory{&m_pool};
};

// GoogleTest builds a new fixture for every test, so each one starts with its own lua_State and
// its own protobuf pool, both holding the same game set. What a chunk leaves in globals is gone by
// the next test.
class PbModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opening the module sets the global `pb`, which the load below and the test chunks use.
    lua.Open(luaopen_pb);
    lua.SetString("GAME_SET", GameSetBytes());
    // Reads the global back from Lua. A fatal failure in SetUp keeps the test body from running,
    // so a missing descriptor file shows up as this one message and not as a series of unknown
    // message types.
    ASSERT_FALSE(lua.GetString("GAME_SET").empty()) << "no descriptor set at " << ZV_GAME_DESCRIPTOR_SET;
    // `pb.load` reports a bad set by returning false and a message instead of raising. The Lua
    // `assert` turns that into an error, which `Run` hands back as text, so the comparison with ""
    // prints the reason when it fails.
    ASSERT_EQ(lua.Run("local ok, message = pb.load(GAME_SET); assert(ok, message)"), "");
  }

  luatest::State lua;
  Protobuf protobuf;
};

TEST(PbOpen, SetsTheGlobalAndLeavesTheModuleOnTheStack) {
  luatest::State lua;
  lua_State* L = lua.get();
  // Calls the entry point directly, since `State::Open` drops the returned table that is examined
  // here.
  EXPECT_EQ(luaopen_pb(L), 1);
  ASSERT_EQ(lua_type(L, -1), LUA_TTABLE);
  lua_getglobal(L, "pb");
  // Raw equality on tables compares identity: the global has to be the very table that was
  // returned, not one with the same contents. Both values are then popped, which leaves the stack
  // as it was before the call.
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pop(L, 2);
  lua.SetString("GAME_SET", GameSetBytes());
  EXPECT_EQ(lua.Run(R"lua(
    assert(pb.load(GAME_SET))
    assert(require("pb") == pb, "require gives the same table")
    expect_eq(type(pb.encode), "function", "pb.encode")
    expect_eq(type(pb.decode), "function", "pb.decode")
  )lua"),
            "");
  // Opening again keeps the pool of this lua_State.
  lua.Open(luaopen_pb);
  // Nothing is loaded between the second opening and this chunk. Had opening replaced the pool,
  // `pb.encode` would raise an unknown message type error for `game.Item`.
  EXPECT_EQ(
      lua.Run(R"lua(expect_eq(pb.decode("game.Item", pb.encode("game.Item", {id = 3})), {id = 3, count = 0}))lua"), "");
}

// Compares encoded bytes with fixed hex, so an encoder and a decoder that share the same mistake
// cannot pass. Each case sets a single field, and the map holds a single entry, so the expected
// bytes do not depend on the order of fields or entries.
TEST_F(PbModule, ScalarsEncodeToProtobufWireFormat) {
  // A tag is the field number times 8 plus the wire type: 18 is field 3, varint. 150 has the low
  // seven bits 16, sent as 96 with the continuation bit, then 01. An int32 of -1 is widened to 64
  // bits and takes ten bytes, while sint32 maps -1 to 1 and takes one. `samples` is packed: tag
  // 9201 (field 18), length 08, then the double. A map entry is a small message: tag 8201, length
  // 04, key 0801, value 1005. `unhex` drops the spaces used for grouping.
  EXPECT_EQ(lua.Run(R"lua(
    local cases = {
      {{i32 = 150}, "189601"},
      {{i32 = -1}, "18FFFFFFFFFFFFFFFFFF01"},
      {{s32 = -1}, "3801"},
      {{s64 = "-9223372036854775808"}, "40FFFFFFFFFFFFFFFFFF01"},
      {{f32 = 1}, "4D01000000"},
      {{sf64 = -2}, "61FEFFFFFFFFFFFFFF"},
      {{d = 1}, "09000000000000F03F"},
      {{f = -2}, "15000000C0"},
      {{b = true}, "6801"},
      {{s = "hi"}, "72026869"},
      {{samples = {1}}, "9201 08 000000000000F03F"},
      {{by_flag = {[true] = 5}}, "8201 04 0801 1005"},
    }
    for _, case in ipairs(cases) do
      expect_eq(hex(pb.encode("game.Scalars", case[1])), hex(unhex(case[2])), show(case[1]))
    end
  )lua"),
            "");
}

TEST_F(PbModule, EveryScalarKindRoundTrips) {
  // 64-bit integers come back as numbers while a double holds them exactly and as decimal strings
  // beyond that: 2^53 stays a number, "9007199254740993" stays a string, "123" returns as the
  // number 123 and 2^60 returns as a string. `show` quotes strings and prints 17 digits, so a
  // number never matches its own decimal string, and 0.1 stored as a float needs its own expected
  // value.
  EXPECT_EQ(lua.Run(R"lua(
    -- {field, value given, value decoded (when it differs)}
    local cases = {
      {"d", 0.1}, {"d", -1e308},
      {"f", -3.25}, {"f", 0.1, 0.100000001490116119384765625},
      {"i32", -2147483648}, {"i32", 2147483647},
      {"i64", 9007199254740992}, {"i64", -9007199254740992},
      {"i64", "9007199254740993"}, {"i64", "-9007199254740993"},
      {"i64", "9223372036854775807"}, {"i64", "-9223372036854775808"}, {"i64", "123", 123},
      {"u32", 4294967295},
      {"u64", "18446744073709551615"}, {"u64", 9007199254740992}, {"u64", 2^60, "1152921504606846976"},
      {"s32", -2147483648}, {"s64", "-9223372036854775807"}, {"s64", -5},
      {"f32", 4294967295}, {"f64", "18446744073709551615"},
      {"sf32", -2147483648}, {"sf64", "-9223372036854775807"},
      {"b", true},
      {"s", "\228\189\160\229\165\189, world"},
      {"by", "\0\1\255\0"},
      {"by_flag", {[true] = 1, [false] = -2}},
      {"by_id", {[1] = -1, ["18446744073709551615"] = "-9223372036854775808"}},
      {"samples", {0.5, -2, 1e300}},
      {"switches", {true, false, true}},
      {"blobs", {"", "\0"}},
      {"deltas", {-1, "9223372036854775807", 0}},
    }
    for _, case in ipairs(cases) do
      local field, value, decoded = case[1], case[2], case[3]
      if decoded == nil then decoded = value end
      local bytes = pb.encode("game.Scalars", {[field] = value})
      expect_eq(pb.decode("game.Scalars", bytes)[field], decoded, field .. " = " .. show(value))
    end
  )lua"),
            "");
}

TEST_F(PbModule, LoginMessagesRoundTrip) {
  // Input and result differ where decoding normalises. An enum given as a number returns as its
  // name (3 becomes "WINDOWS"), but 42 has no name and stays a number. Nested messages gain the
  // defaults of their unset fields, so `{id = 2}` gets `count = 0` and the empty bag entry gets
  // both fields. Message names are accepted with and without a leading dot, in encode and in
  // decode.
  EXPECT_EQ(lua.Run(R"lua(
    local request = {
      account = "player-1", token = "\0\255token", user_id = "-9223372036854775808",
      platform = "IOS", invite_code = 0,
      device = {model = "desktop", platform = 3, screen = {width = 1280, height = 720}},
      channels = {"official", "test"}, extras = {lang = "zh", [""] = "empty key"},
    }
    expect_eq(pb.decode("game.LoginRequest", pb.encode(".game.LoginRequest", request)), {
      account = "player-1", token = "\0\255token", user_id = "-9223372036854775808",
      platform = "IOS", invite_code = 0,
      device = {model = "desktop", platform = "WINDOWS", screen = {width = 1280, height = 720}},
      channels = {"official", "test"}, extras = {lang = "zh", [""] = "empty key"},
    }, "request")

    local response = {
      code = "BANNED", message = "see you", session_key = "\1\2\0",
      player = {player_id = 42, nickname = "fish", gold = -100,
                items = {{id = 1, count = 2}, {id = 2}}, vip = {level = 3, active = true}},
      lucky_numbers = {7, -1, 0}, bag = {[5] = {id = 5, count = 1}, [-1] = {}},
      friends = {[9007199254740994] = "beyond", ["-9223372036854775808"] = "min"},
      coupon = "SPRING", platforms = {"ANDROID", 2, 42},
    }
    expect_eq(pb.decode(".game.LoginResponse", pb.encode("game.LoginResponse", response)), {
      code = "BANNED", message = "see you", session_key = "\1\2\0",
      player = {player_id = 42, nickname = "fish", gold = -100,
                items = {{id = 1, count = 2}, {id = 2, count = 0}}, vip = {level = 3, active = true}},
      lucky_numbers = {7, -1, 0}, bag = {[5] = {id = 5, count = 1}, [-1] = {id = 0, count = 0}},
      -- a number key beyond 2^53 comes back as a decimal string
      friends = {["9007199254740994"] = "beyond", ["-9223372036854775808"] = "min"},
      coupon = "SPRING", platforms = {"ANDROID", "IOS", 42},
    }, "response")
  )lua"),
            "");
}

TEST_F(PbModule, DecodeGivesDefaultsOnlyForFieldsWithoutPresence) {
  // Fields that can tell "unset" from "zero" are left out of the table: `player`, `device`,
  // `invite_code` and the oneof members. Plain scalars, enums, lists and maps always appear, so
  // scripts can index `channels` without a nil check but must test `device` first. `coins = 0`
  // survives the round trip because choosing a oneof member is itself recorded on the wire.
  EXPECT_EQ(lua.Run(R"lua(
    expect_eq(pb.decode("game.LoginResponse", ""), {
      code = "OK", message = "", session_key = "", lucky_numbers = {}, bag = {}, friends = {},
      platforms = {},
    }, "empty response")
    expect_eq(pb.decode("game.LoginRequest", ""), {
      account = "", token = "", user_id = 0, platform = "PLATFORM_UNKNOWN", channels = {}, extras = {},
    }, "empty request")
    expect_eq(pb.decode("game.LoginResponse", pb.encode("game.LoginResponse", {coins = 0})).coins, 0, "oneof set to 0")
  )lua"),
            "");
}

TEST_F(PbModule, LuaDecodesWhatProtobufEncodes) {
  // The integers are picked to break any conversion through a double: 1152921504606846977 is 2^60
  // + 1 and 9007199254740993 is 2^53 + 1, and both would be rounded. They have to arrive in Lua as
  // exact decimal strings.
  auto message = protobuf.FromText("game.LoginResponse", R"(
    code: BAD_TOKEN
    message: "token expired"
    player {
      player_id: 1152921504606846977
      nickname: "whale"
      gold: -5
      items { id: 1 count: 2 }
      items { id: 2 count: 9007199254740993 }
      vip { level: 7 }
    }
    lucky_numbers: [7, -1]
    bag { key: 5 value { id: 5 count: 1 } }
    friends { key: -9 value: "bob" }
    session_key: "\000\377"
    coupon: "X"
    platforms: [IOS, WINDOWS]
  )");
  // An open enum keeps a number it has no name for.
  message->GetReflection()->AddEnumValue(message.get(), message->GetDescriptor()->FindFieldByName("platforms"), 77);
  // Serialized only now, after the unnamed enum value was added. The bytes contain zeros, which
  // `SetString` keeps because it passes the length along.
  lua.SetString("BYTES", message->SerializeAsString());
  EXPECT_EQ(lua.Run(R"lua(
    expect_eq(pb.decode("game.LoginResponse", BYTES), {
      code = "BAD_TOKEN", message = "token expired",
      player = {player_id = "1152921504606846977", nickname = "whale", gold = -5,
                items = {{id = 1, count = 2}, {id = 2, count = "9007199254740993"}},
                vip = {level = 7, active = false}},
      lucky_numbers = {7, -1}, bag = {[5] = {id = 5, count = 1}}, friends = {[-9] = "bob"},
      session_key = "\0\255", coupon = "X", platforms = {"IOS", "WINDOWS", 77},
    })
  )lua"),
            "");
}

TEST_F(PbModule, ProtobufParsesWhatLuaEncodes) {
  // `BYTES` is deliberately a global, since the C++ side fetches it by name after the chunk has
  // ended. The enum is given by number and the user id as a string, so both alternative input
  // forms are checked against protobuf's own reading.
  ASSERT_EQ(lua.Run(R"lua(
    BYTES = pb.encode("game.LoginRequest", {
      account = "player-1", token = "\0\255", user_id = "-9223372036854775808", platform = 2,
      invite_code = 0, device = {model = "desktop", screen = {width = 1280, height = 720}},
      channels = {"official", "test"}, extras = {lang = "zh", region = "cn"},
    })
  )lua"),
            "");
  // The `extras` entries may stand in any order here: the differencer matches map entries by key,
  // not by position.
  auto expected = protobuf.FromText("game.LoginRequest", R"(
    account: "player-1" token: "\000\377" user_id: -9223372036854775808 platform: IOS invite_code: 0
    device { model: "desktop" screen { width: 1280 height: 720 } }
    channels: ["official", "test"]
    extras { key: "region" value: "cn" }
    extras { key: "lang" value: "zh" }
  )");
  auto actual = protobuf.New("game.LoginRequest");
  ASSERT_TRUE(actual->ParseFromString(lua.GetString("BYTES")));
  gpb::util::MessageDifferencer differencer;
  std::string differences;
  // Has to be set before `Compare`, which writes its findings into the string. The string is
  // declared after the differencer but is only used during that call.
  differencer.ReportDifferencesToString(&differences);
  EXPECT_TRUE(differencer.Compare(*expected, *actual)) << differences;
  // proto3 `optional` keeps an explicit zero on the wire.
  EXPECT_TRUE(actual->GetReflection()->HasField(*actual, actual->GetDescriptor()->FindFieldByName("invite_code")));
}

TEST_F(PbModule, EncodeErrorsNameTheField) {
  // `expect_error` searches for plain text, not a pattern, so brackets and dots in the expected
  // messages are literal and a case may quote just a part. Paths name the exact spot:
  // `player.items[2].cnt` counts list elements from 1, and `bag[1].id` shows the map key. Range
  // cases sit just past the limit, such as 2^31 for int32 and 2^63 for int64. Decimal strings are
  // accepted for 64-bit fields only, so `i32 = "5"` is a type error. The 60-level tree shows that
  // the depth limit stops the cyclic table without refusing ordinary nesting.
  EXPECT_EQ(lua.Run(R"lua(
    local cyclic = {name = "loop"}
    cyclic.next = cyclic
    local deep = {name = "leaf"}
    for _ = 1, 60 do deep = {children = {deep}} end
    assert(pb.decode("game.Tree", pb.encode("game.Tree", deep)), "60 levels are fine")

    local cases = {
      {"game.Nope", {}, "pb.encode: unknown message type 'game.Nope'"},
      {"game.LoginRequest", {acount = "x"}, "pb.encode: 'game.LoginRequest': field 'acount' does not exist in message 'game.LoginRequest'"},
      {"game.LoginRequest", {device = {screen = {widht = 1}}}, "field 'device.screen.widht' does not exist in message 'common.Screen'"},
      {"game.LoginRequest", {account = 5}, "field 'account' expects a string (string), got number"},
      {"game.LoginRequest", {account = "\255abc"}, "field 'account' is a proto3 string and must hold UTF-8 text"},
      {"game.LoginRequest", {extras = {["\192\128"] = "overlong"}}, "the key \192\128 of field 'extras' is a proto3 string and must hold UTF-8 text"},
      {"game.LoginRequest", {token = true}, "field 'token' expects a string (bytes), got boolean"},
      {"game.Scalars", {i32 = "5"}, "field 'i32' expects an integer (int32), got string"},
      {"game.Scalars", {i32 = 1.5}, "field 'i32' expects an integer (int32), got 1.5"},
      {"game.Scalars", {i32 = 0/0}, "field 'i32' expects an integer (int32)"},
      {"game.Scalars", {i32 = 2147483648}, "field 'i32' is int32, and 2147483648 is out of its range"},
      {"game.Scalars", {s32 = -2147483649}, "field 's32' is sint32, and -2147483649 is out of its range"},
      {"game.Scalars", {u32 = -1}, "field 'u32' is uint32, and -1 is out of its range"},
      {"game.Scalars", {u64 = "-1"}, "field 'u64' is uint64, and '-1' is out of its range"},
      {"game.Scalars", {u64 = 2^64}, "field 'u64' is uint64, and 18446744073709551616 is out of its range"},
      {"game.Scalars", {i64 = "12x"}, "field 'i64' expects an integer (int64), got string '12x'"},
      {"game.Scalars", {i64 = ""}, "field 'i64' expects an integer (int64), got string ''"},
      {"game.Scalars", {i64 = "9223372036854775808"}, "field 'i64' is int64, and '9223372036854775808' is out of its range"},
      {"game.Scalars", {i64 = 2^63}, "field 'i64' is int64, and 9223372036854775808 is out of its range"},
      {"game.Scalars", {i64 = true}, "field 'i64' expects an integer (int64, a number or a decimal string), got boolean"},
      {"game.Scalars", {b = 1}, "field 'b' expects a boolean, got number"},
      {"game.Scalars", {d = "1"}, "field 'd' expects a number (double), got string"},
      {"game.Scalars", {f = {}}, "field 'f' expects a number (float), got table"},
      {"game.LoginRequest", {platform = "LINUX"}, "field 'platform' has no value named 'LINUX' in enum 'game.Platform'"},
      {"game.LoginRequest", {platform = {}}, "field 'platform' expects an enum value name or number (enum 'game.Platform'), got table"},
      {"game.LoginRequest", {platform = 2^31}, "field 'platform' is enum, and 2147483648 is out of its range"},
      {"game.LoginRequest", {device = "phone"}, "field 'device' expects a table (message 'game.DeviceInfo'), got string"},
      {"game.LoginRequest", {channels = "a"}, "field 'channels' expects an array (table), got string"},
      {"game.LoginRequest", {channels = {"a", 2}}, "field 'channels[2]' expects a string (string), got number"},
      {"game.LoginRequest", {channels = {x = "a"}}, "field 'channels' is repeated and expects an array with keys 1..n, got key 'x'"},
      {"game.LoginRequest", {channels = {[1] = "a", [3] = "c"}}, "field 'channels' is repeated and expects an array with keys 1..n, got a table with holes"},
      {"game.LoginRequest", {channels = {[1.5] = "a"}}, "got key 1.5"},
      {"game.LoginRequest", {extras = "a=b"}, "field 'extras' expects a map (table), got string"},
      {"game.LoginRequest", {extras = {[1] = "a"}}, "the key 1 of field 'extras' expects a string (string), got number"},
      {"game.LoginRequest", {extras = {k = 1}}, "field 'extras[k]' expects a string (string), got number"},
      {"game.Scalars", {by_flag = {yes = 1}}, "the key yes of field 'by_flag' expects a boolean, got string"},
      {"game.LoginResponse", {bag = {[1] = {id = "x"}}}, "field 'bag[1].id' expects an integer (int32), got string"},
      {"game.LoginResponse", {player = {items = {{id = 1}, {cnt = 2}}}}, "field 'player.items[2].cnt' does not exist in message 'game.Item'"},
      {"game.LoginResponse", {coins = 1, coupon = "x"}, "oneof 'reward'"},
      {"game.Scalars", {[1] = 5}, "'game.Scalars': the message has a key of type number in message 'game.Scalars'"},
      {"game.Tree", cyclic, "is nested deeper than 100 levels (is the table cyclic?)"},
    }
    for _, case in ipairs(cases) do
      expect_error(case[3], pb.encode, case[1], case[2])
    end
    -- called through pcall, the function has no name in the message
    expect_error("bad argument #2 to '?' (table expected, got string)", pb.encode, "game.Item", "id=1")
  )lua"),
            "");
}

TEST_F(PbModule, DecodeReturnsNilForBytesThatDoNotParse) {
  // Bad bytes give nil plus a message, whereas an unknown type name raises, so scripts need a
  // check for the first and not a pcall. In the nested case 2A is field 5 with a length, 03 covers
  // the next three bytes, and inside them 0A starts a field whose length FF FF never ends. The
  // outer message is well formed there, yet the whole decode fails.
  EXPECT_EQ(lua.Run(R"lua(
    local cases = {
      "FF",                   -- a tag whose varint never ends
      "18",                   -- field 3 without its value
      "0A 05 61 62 63",       -- a string longer than the bytes left
      "0F 01",                -- wire type 7 does not exist
      "00 01",                -- field number 0
      "2A 03 0A FF FF",       -- a nested message that is itself broken
    }
    for _, case in ipairs(cases) do
      local value, message = pb.decode("game.LoginRequest", unhex(case))
      expect_eq(value, nil, "decode of " .. case)
      expect_eq(message, "pb.decode: the bytes are not a valid 'game.LoginRequest' message", "message for " .. case)
    end
    expect_error("pb.decode: unknown message type 'game.Missing'", pb.decode, "game.Missing", "")
  )lua"),
            "");
}

TEST_F(PbModule, LoadRejectsBrokenSetsWithoutChangingThePool) {
  // The space after the second escape matters: a C++ hex escape takes in every hex digit that
  // follows it.
  lua.SetString("GARBAGE", "\xff\xff not a descriptor set");
  lua.SetString("UNRESOLVED", SetFromText(R"(
    file { name: "broken.proto" package: "broken" syntax: "proto3"
           message_type { name: "A" field { name: "b" number: 1 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".broken.Missing" } } }
  )"));
  lua.SetString("MISSING_IMPORT", SetFromText(R"(
    file { name: "needs.proto" package: "needs" dependency: "absent.proto" message_type { name: "A" } }
  )"));
  // The file name is new but the full name `game.LoginRequest` is already taken by the set loaded
  // in SetUp, so this clash is between symbols, not files.
  lua.SetString("DUPLICATE_SYMBOL", SetFromText(R"(
    file { name: "other.proto" package: "game" message_type { name: "LoginRequest" } }
  )"));
  // Here the file name is the one already loaded and the content differs. An identical file is
  // accepted, as the reload at the end of the chunk shows, so the name alone is not the reason for
  // the refusal.
  lua.SetString("CONFLICTING_FILE", SetFromText(R"(
    file { name: "common.proto" package: "common" syntax: "proto3" message_type { name: "Screen" } }
  )"));
  // Neither file can be built first, since each waits for the other. The loader has to detect this
  // when it orders the files, rather than recurse without end.
  lua.SetString("CYCLE", SetFromText(R"(
    file { name: "a.proto" package: "a" dependency: "b.proto" }
    file { name: "b.proto" package: "b" dependency: "a.proto" }
  )"));
  // The good file would build, but the set fails as a whole.
  lua.SetString("HALF_GOOD", SetFromText(R"(
    file { name: "fine.proto" package: "fine" message_type { name: "Ok" } }
    file { name: "bad.proto" package: "bad" message_type { name: "Ok" field { name: "x" number: 0 label: LABEL_OPTIONAL type: TYPE_INT32 } } }
  )"));
  // After all the failed loads the chunk checks both directions: `fine.Ok` from the half-good set
  // must stay unknown, and the types loaded in SetUp must still encode and decode. A loader that
  // added files to the live pool one by one would fail the first check.
  EXPECT_EQ(lua.Run(R"lua(
    local cases = {
      {GARBAGE, "pb.load: the bytes are not a serialized FileDescriptorSet"},
      {UNRESOLVED, "cannot build \"broken.proto\": broken.proto: broken.A.b: \".broken.Missing\" is not defined."},
      {MISSING_IMPORT, "absent.proto"},
      {DUPLICATE_SYMBOL, "\"game.LoginRequest\" is already defined in file \"game.proto\""},
      {CONFLICTING_FILE, "cannot build \"common.proto\""},
      {CYCLE, "imports itself through a cycle of imports"},
      {HALF_GOOD, "cannot build \"bad.proto\""},
    }
    for _, case in ipairs(cases) do
      local ok, message = pb.load(case[1])
      expect_eq(ok, false, case[2])
      if not string.find(message, case[2], 1, true) then error("load message: " .. message) end
    end
    expect_error("unknown message type 'fine.Ok'", pb.encode, "fine.Ok", {})
    -- what was loaded before still works, and loading the same set again is fine
    expect_eq(pb.decode("common.Screen", pb.encode("common.Screen", {width = 3})), {width = 3, height = 0})
    expect_eq(pb.load(GAME_SET), true, "reload")
    expect_eq(pb.decode("game.Item", pb.encode("game.Item", {id = 1})), {id = 1, count = 0})
  )lua"),
            "");
}

TEST(PbLoad, TakesImportsInAnyOrderAndKeepsEachStateApart) {
  gpb::FileDescriptorSet set;
  ASSERT_TRUE(set.ParseFromString(GameSetBytes()));
  // The reversal below is a plain swap only with exactly two files; the check of the first name
  // afterwards proves that the importing file really leads.
  ASSERT_EQ(set.file_size(), 2);
  // protoc writes imports first; the other way round must load too.
  std::reverse(set.mutable_file()->begin(), set.mutable_file()->end());
  ASSERT_EQ(set.file(0).name(), "game.proto");
  luatest::State first;
  luatest::State second;
  first.Open(luaopen_pb);
  second.Open(luaopen_pb);
  first.SetString("REVERSED", set.SerializeAsString());
  // `game.DeviceInfo` has a field of type `common.Screen`, so encoding it works only if the import
  // was resolved although it came second in the set.
  EXPECT_EQ(first.Run(R"lua(
    local ok, message = pb.load(REVERSED)
    assert(ok, message)
    expect_eq(pb.decode("game.DeviceInfo", pb.encode("game.DeviceInfo", {screen = {width = 1}})),
              {model = "", platform = "PLATFORM_UNKNOWN", screen = {width = 1, height = 0}})
  )lua"),
            "");
  // The second state opened the module but loaded nothing. The type must be unknown there, which
  // would not hold if the pool were shared by the whole process.
  EXPECT_EQ(
      second.Run(R"lua(expect_error("unknown message type 'game.DeviceInfo'", pb.encode, "game.DeviceInfo", {}))lua"),
      "");
}

// proto2 brings required fields, closed enums and optional fields with presence.
TEST(PbProto2, RequiredFieldsClosedEnumsAndPresence) {
  luatest::State lua;
  lua.Open(luaopen_pb);
  // The enum has no value 0 and `retries` declares a default of 3, so the test can tell a declared
  // default from a value that was really set.
  lua.SetString("LEGACY", SetFromText(R"(
    file { name: "legacy.proto" package: "legacy" syntax: "proto2"
      enum_type { name: "Mode" value { name: "MODE_A" number: 1 } value { name: "MODE_B" number: 2 } }
      message_type { name: "Config"
        field { name: "name" number: 1 label: LABEL_REQUIRED type: TYPE_STRING }
        field { name: "retries" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 default_value: "3" }
        field { name: "mode" number: 3 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".legacy.Mode" } } }
  )"));
  // An unset `retries` is missing from the decoded table instead of showing its default 3, while
  // an explicit 3 is kept. The enum number 5 is refused at encoding, unlike the unnamed numbers
  // the proto3 enums let through. The bytes 10 01 are field 2 with the value 1: they parse, but
  // `name` is absent, so decode returns nil with the message about required fields and not the one
  // about invalid bytes.
  EXPECT_EQ(lua.Run(R"lua(
    assert(pb.load(LEGACY))
    expect_eq(pb.decode("legacy.Config", pb.encode("legacy.Config", {name = "x"})), {name = "x"}, "unset optionals")
    expect_eq(pb.decode("legacy.Config", pb.encode("legacy.Config", {name = "x", retries = 3, mode = 2})),
              {name = "x", retries = 3, mode = "MODE_B"}, "set optionals")
    -- a proto2 string may hold any bytes: protobuf logs a line for it but parses it
    expect_eq(pb.decode("legacy.Config", pb.encode("legacy.Config", {name = "\255"})), {name = "\255"}, "raw proto2 string")
    expect_error("field 'mode' has no value numbered 5 in enum 'legacy.Mode'", pb.encode, "legacy.Config", {name = "x", mode = 5})
    expect_error("pb.encode: 'legacy.Config': required fields are missing: name", pb.encode, "legacy.Config", {retries = 1})
    local value, message = pb.decode("legacy.Config", unhex("1001"))
    expect_eq(value, nil, "decode without the required field")
    expect_eq(message, "pb.decode: 'legacy.Config' is missing required fields: name")
  )lua"),
            "");
}

}  // namespace
