// Util as the scripts call it: every overload the scripts use, by Lua values, with the answers
// of failed files and absent platforms.

#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/runtime/application.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/player.h"
#include "engine/ui/text.h"
#include "luahost/util.h"
#include "shell/luahost/lua_cases.h"

using namespace ZvFramework;

namespace {

// Cases here run Lua chunks through Run or CaseFailures. Run leaves its answers in globals that
// Global reads back, while CaseFailures takes a global table named cases, whose rows hold a label,
// the value found and the value wanted, and gives an empty string when they agree. A wanted nil is
// written as the string "nil".
class UtilLuaTest : public zvtest::LuaCasesTest {};

TEST_F(UtilLuaTest, RandomPicksTheFormByItsNumbers) {
  ASSERT_TRUE(Run(R"(
    floatsInRange, sawFraction, intsInRange, sawBoth = true, false, true, {}
    for i = 1, 400 do
      local f = Util.Random(1.5, 2.5)
      if f < 1.5 or f > 2.5 then floatsInRange = false end
      if f ~= math.floor(f) then sawFraction = true end
      local n = Util.Random(1, 3)
      if n ~= 1 and n ~= 2 then intsInRange = false end
      sawBoth[n] = true
      local m = Util.Random(0, 0.5)   -- one fraction is enough for the float form
      if m < 0 or m > 0.5 then floatsInRange = false end
    end
    both = sawBoth[1] == true and sawBoth[2] == true
  )"));
  EXPECT_EQ(Global<bool>("floatsInRange"), true);
  EXPECT_EQ(Global<bool>("sawFraction"), true);  // not truncated to a whole number
  EXPECT_EQ(Global<bool>("intsInRange"), true);  // [min, max): 3 never comes
  EXPECT_EQ(Global<bool>("both"), true);
}

TEST_F(UtilLuaTest, TextBytesAndDigests) {
  // The capture has to exist before the chunk runs, since PrintBytes writes to the log from inside
  // it.
  zvtest::LogCapture log;
  // The rows share data and are evaluated from top to bottom, so their order matters: 1 is stored
  // as 1, 0, 0, 0 and read back before 258 (1 * 256 + 2) overwrites it with 2, 1. Four bytes
  // starting at index 1 would need index 4 of a four-byte array, so that call answers false and
  // writes nothing. The accented letter takes two bytes, which makes five letters six bytes long.
  EXPECT_EQ(CaseFailures(R"(
    local abc = Util.GetUTF8Bytes("abc")
    local data = Bytes.New(4)
    local short = Bytes.New(4)
    cases = {
      {"utf8 length", #Util.GetUTF8Bytes("h\195\169llo"), 6},
      {"ToUTF8Bytes", tostring(Util.ToUTF8Bytes("zv")), "zv"},
      {"md5 bytes as hex", Util.To16String(Util.ToMD5Bytes(abc)), "900150983cd24fb0d6963f7d28e17f72"},
      {"md5 bytes agree with ToMD5String", Util.To16String(Util.ToMD5Bytes(abc)), Util.ToMD5String("abc")},
      {"md5 of 16 bytes", #Util.ToMD5Bytes(abc), 16},
      {"To16String two digits a byte", Util.To16String("\0\15\255"), "000fff"},
      {"starts with", Util.IsByteArrayStartWith("JpAcyz87body", "JpAcyz87"), true},
      {"other prefix", Util.IsByteArrayStartWith("JpAcyz87body", "QlPusv20"), false},
      {"prefix longer than array", Util.IsByteArrayStartWith("Jp", "JpAcyz87"), false},
      {"empty prefix", Util.IsByteArrayStartWith("x", ""), true},
      {"Int32ToBytes fits", Util.Int32ToBytes(1, data, 0), true},
      {"little endian", data[0] * 1 + data[1] * 256 + data[2] * 65536 + data[3] * 16777216, 1},
      {"first byte", data[0], 1},
      {"index defaults to 0", Util.Int32ToBytes(258, data), true},
      {"258 low byte", data[0], 2},
      {"258 next byte", data[1], 1},
      {"no room at 1", Util.Int32ToBytes(7, short, 1), false},
      {"left alone", short[1], 0},
      {"Int of a string", Util.Int("42"), 42},
      {"Long of a string", Util.Long("9007199254740"), 9007199254740},
      {"Float cuts to two decimals", Util.Float(2.345), Util.Float("2.345")},
      {"Int of a number rounds", Util.Int(7.9), 8},
      {"bad Int raises", pcall(Util.Int, "seven"), false},
      {"the key alphabet", #Util.constant, 62},
      {"keys drawn from it", Util.GetVKey(40):find("^[0-9a-zA-Z]+$") ~= nil, true},
    }
    Util.PrintBytes("\1\2\255", "bytes:")
  )"),
            "");
  // PrintBytes writes upper-case digits, unlike To16String above, which gives ff for 255.
  EXPECT_TRUE(log.Contains("bytes:0102FF"));
}

// The text is the same whichever way isSafe is set, and also when it is left out. A nil in the
// last text position still counts as an argument, so "a", "b", nil, true has to reach the
// three-part form and come out as "ab".
TEST_F(UtilLuaTest, BuildStringFormsFallBackOnANilLastPart) {
  EXPECT_EQ(CaseFailures(R"(
    cases = {
      {"two safe", Util.BuildString("a", "b", true), "ab"},
      {"two shared", Util.BuildString("a", "b", false), "ab"},
      {"three", Util.BuildString("a", "b", "c", false), "abc"},
      {"three, nil last", Util.BuildString("a", "b", nil, true), "ab"},
      {"four", Util.BuildString("a", "b", "c", "d", true), "abcd"},
      {"four, nil last", Util.BuildString("a", "b", "c", nil, false), "abc"},
      {"without isSafe", Util.BuildString("a", "b", "c"), "abc"},
      {"four without isSafe", Util.BuildString("1", "2", "3", "4"), "1234"},
    }
  )"),
            "");
}

// A missing file has a different outcome by operation: ReadAllText, ReadFile and LoadData give
// nil, while ReadAllBytes raises. Each pcall sits in the middle of its row, where Lua keeps only
// its first result, so false lands in the compared column and the error text is dropped.
TEST_F(UtilLuaTest, FilesAnswerNilOrRaiseAsEachOperationSays) {
  zvtest::WriteFile(tree() / "notes.txt", "hello");
  zvtest::WriteFile(tree() / "empty.txt", "");
  zvtest::WriteFile(tree() / "from" / "a.txt", "A");
  zvtest::WriteFile(tree() / "from" / "a.txt.meta", "skip");
  zvtest::WriteFile(tree() / "from" / "sub" / "b.txt", "B");
  lua->Vm()->SetGlobal("dir", tree().string());
  zvtest::LogCapture log;
  // The copy runs before the table is built because later rows read the files it made. Its source
  // path ends in a slash and its target doesn't, and both spellings must work. LoadData gets a
  // bare name, so it finds notes.txt only because DataPath leads to the same tree.
  EXPECT_EQ(CaseFailures(R"(
    local copied = Util.CopyDirectory(dir .. "/from/", dir .. "/to")
    cases = {
      {"ReadAllText", Util.ReadAllText(dir .. "/notes.txt"), "hello"},
      {"ReadAllText missing", Util.ReadAllText(dir .. "/none.txt"), "nil"},
      {"ReadAllBytes", tostring(Util.ReadAllBytes(dir .. "/notes.txt")), "hello"},
      {"ReadAllBytes missing raises", pcall(Util.ReadAllBytes, dir .. "/none.txt"), false},
      {"ReadFile", tostring(Util.ReadFile(dir .. "/notes.txt")), "hello"},
      {"ReadFile empty path", Util.ReadFile(""), "nil"},
      {"ReadFile missing", Util.ReadFile(dir .. "/none.txt"), "nil"},
      {"LoadData under DataPath", tostring(Util.LoadData("notes.txt")), "hello"},
      {"LoadData missing", Util.LoadData("none.txt"), "nil"},
      {"empty file has no bytes", #Util.ReadAllBytes(dir .. "/empty.txt"), 0},
      {"IsFileLocked of a readable file", Util.IsFileLocked(dir .. "/notes.txt"), false},
      {"CopyDirectory", copied, true},
      {"copied file", Util.ReadAllText(dir .. "/to/a.txt"), "A"},
      {"copied nested", Util.ReadAllText(dir .. "/to/sub/b.txt"), "B"},
      {"meta skipped", Util.IsFileExist(dir .. "/to/a.txt.meta"), false},
    }
  )"),
            "");
  EXPECT_TRUE(log.Contains("none.txt"));  // ReadFile logged its failure
}

TEST_F(UtilLuaTest, Time2StampCountsSecondsFromTheLocalEpoch) {
  // February 30 doesn't exist, so the constructor must raise; the assignment keeps only the false
  // that pcall returns first.
  ASSERT_TRUE(Run("stamp = Util.Time2Stamp(DateTime.Now())\nbad = pcall(DateTime.New, 2024, 2, 30)"));
  const auto now = static_cast<long long>(std::time(nullptr));
  // The optional is dereferenced below, so a missing or non-numeric stamp has to stop the test
  // here.
  ASSERT_TRUE(Global<double>("stamp").has_value());
  // DateTime.Now is the local wall clock, and the epoch is taken in local time too.
  EXPECT_NEAR(*Global<double>("stamp"), static_cast<double>(now), 2.0);
  EXPECT_EQ(Global<bool>("bad"), false);
}

// Count runs twice before the table is built, so t.n must be 2 by then. That also shows the callee
// got the script's own table: with a copy, t.n would still be nil.
TEST_F(UtilLuaTest, CallMethodPassesItsArgumentAndGivesBackTheResult) {
  zvtest::LogCapture log;
  EXPECT_EQ(CaseFailures(R"(
    Game = {}
    function Game.Echo(x) return x end
    function Game.Answer() return 42 end
    function Game.Count(t) t.n = (t.n or 0) + 1 end
    local t, bytes = {}, Bytes.FromString("ab")
    Util.CallMethod("Game", "Count", t)
    Util.CallMethod("Game", "Count", t)
    cases = {
      {"a table arrives as itself", Util.CallMethod("Game", "Echo", t), t},
      {"a userdata arrives as itself", Util.CallMethod("Game", "Echo", bytes), bytes},
      {"a number", Util.CallMethod("Game", "Echo", 1.5), 1.5},
      {"the first result", Util.CallMethod("Game", "Answer"), 42},
      {"no argument", Util.CallMethod("Game", "Echo"), "nil"},
      {"the callee changed the table", t.n, 2},
      {"missing function", Util.CallMethod("Game", "None", 1), "nil"},
      {"missing module", Util.CallMethod("Nope", "None"), "nil"},
      {"CallLuaMethod runs it", (function() Util.CallLuaMethod("Game", "Count", true); Util.CallLuaMethod("Game", "Gone", false); return true end)(), true},
    }
  )"),
            "");
  // The T1 wording belongs to the call that passes an argument, the plain wording to the one
  // without. Both join module and function with a dot.
  EXPECT_TRUE(log.Contains("LuaManager CallFunction T1 func is null funcName = Game.None"));
  EXPECT_TRUE(log.Contains("LuaManager CallFunction func is null funcName = Nope.None"));
  EXPECT_FALSE(log.Contains("Game.Gone"));  // beLogMiss false
}

TEST_F(UtilLuaTest, TimerWritesOnlyAfterAFrameOfASecond) {
  auto* text = engine::SceneObject::Create("clock")->AddComponent<engine::Text>();
  text->SetText("--");
  lua->Vm()->SetGlobal("txt", text);
  // Timer goes by the length of the latest frame, so a frame is stepped before each call: 1/30 s
  // leaves the dashes alone.
  StepFrames(1);  // a frame of 1/30 s
  ASSERT_TRUE(Run("Util.Timer(65, txt)"));
  EXPECT_EQ(text->text(), "--");
  engine::Player::Instance().StepFrame(1.0);
  // After a one-second frame, 65 becomes 64 seconds, shown as 01:04. The second call passes nil
  // for the text and must not raise, or Run would fail.
  ASSERT_TRUE(Run("Util.Timer(65, txt)\nUtil.Timer(65, nil)"));
  EXPECT_EQ(text->text(), "01:04");
}

TEST_F(UtilLuaTest, PlatformStandInsAnswerAsAnAbsentPlatform) {
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  auto* screen = engine::SceneObject::Create("screen");
  lua->Vm()->SetGlobal("screen", screen);
  // The Text is handed over as a plain Component, so the script passes VideoLoopPointReached an
  // object that isn't a video player.
  lua->Vm()->SetGlobal("player", static_cast<engine::Component*>(screen->AddComponent<engine::Text>()));
  ASSERT_TRUE(Run(R"(
    Util.OpenUrl("https://example.com/pay")
    jumped = Util.JumpMarketShop("com.zv.game", "com.android.vending")
    render = Util.CreatRender()
    Util.VedioPlay(screen, 1, "fish.mp4")
    Util.VideoLoopPointReached(player, function() looped = true end)
  )"));
  EXPECT_EQ(Global<bool>("jumped"), false);
  EXPECT_TRUE(lua->Vm()->GetGlobal<lua::Value>("render")->IsNil());
  using engine::PlatformServices;
  // The requests are compared in call order. Only four of the five calls leave one:
  // VideoLoopPointReached asks the platform for nothing.
  std::vector<std::string> asked;
  for (const auto& call : PlatformServices::Calls()) asked.push_back(call.operation);
  EXPECT_EQ(asked, (std::vector<std::string>{PlatformServices::OpenUrl, PlatformServices::OpenMarket,
                                             PlatformServices::CreateRenderTexture, PlatformServices::PlayVideo}));
  // Two frames give a delayed callback the chance to run. The global looped is never assigned
  // otherwise, so an absent value counts as false.
  StepFrames(2);
  EXPECT_FALSE(Global<bool>("looped").value_or(false));
}

}  // namespace
