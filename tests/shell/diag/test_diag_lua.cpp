// ZvDebug and LOG as the scripts call them: any value as the text, format arguments, levels,
// production silence and the log file's life from Lua.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "shell/lua_checks.h"

using namespace ZvFramework;

namespace {

// Calls the two logging front ends from Lua and compares what a LogCapture collected with the
// expected text. Most cases are table rows holding a chunk and its message, each run under a new
// capture so that messages of one row cannot satisfy another. The last test follows the log file
// through open, read, close and append.
class DiagLuaTest : public zvtest::LuaCheckTest {};

// With two arguments the first is a flag, and the message is logged when AppConst::LogFlag holds
// it: 'load' passes and 'socket' is dropped. With one argument the value itself is the message.
TEST_F(DiagLuaTest, ZvDebugLogsAnyValueByItsText) {
  AppConst::LogFlag = {"load"};
  struct Case {
    const char* call;
    const char* logged;  // null: nothing is logged
  };
  const Case cases[] = {
      {"ZvDebug.Log(123)", "123"},
      {"ZvDebug.Log(-1.5)", "-1.5"},
      {"ZvDebug.Log(true)", "True"},
      {"ZvDebug.Log('text')", "text"},
      {"ZvDebug.Log({})", "table"},
      {"ZvDebug.YLog(7)", "<color=#FFD700>7</color>"},
      {"ZvDebug.GLog(0.25)", "<color=#3CB371>0.25</color>"},
      {"ZvDebug.BLog(false)", "<color=#0000FF>False</color>"},
      {"ZvDebug.RLog(404)", "<color=#FF0000>404</color>"},
      {"ZvDebug.Log('load', 42)", "42"},
      {"ZvDebug.RLog('load', 43)", "<color=#FF0000>43</color>"},
      {"ZvDebug.Log('socket', 44)", nullptr},
  };
  // Comparing whole vectors also fails when a call logs its message twice.
  for (const Case& c : cases) {
    zvtest::LogCapture log;
    ASSERT_TRUE(Run(c.call)) << c.call;
    const std::vector<std::string> texts = log.Texts();
    if (c.logged == nullptr) {
      EXPECT_TRUE(texts.empty()) << c.call;
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{c.logged}) << c.call;
    }
  }
  // A nil value must not raise an error; the text it logs is left open here.
  ASSERT_TRUE(Run("ok = pcall(ZvDebug.Log, nil)"));
  EXPECT_EQ(Global<bool>("ok"), true);
}

// Placeholders are filled only when arguments follow the format, so the lone 'plain {0}' keeps its
// braces. D3 pads 7 to 007, N1 turns 1234.56 into 1,234.6, and nil becomes empty text.
TEST_F(DiagLuaTest, LogCallsFormatTheirArgumentsOutsideProduction) {
  struct Case {
    const char* call;
    const char* logged;
  };
  const Case cases[] = {
      {"LOG.Log('{0}+{1}={2}', 1, 2, 3)", "1+2=3"},
      {"LOG.Log('plain {0} without arguments')", "plain {0} without arguments"},
      {"LOG.Warn('{0:D3} {1}', 7, 'ok')", "007 ok"},
      {"LOG.Error('{0} {1} {2} {3} {4} {5} {6} {7}', 1, 2, 3, 4, 5, 6, 7, 8)", "1 2 3 4 5 6 7 8"},
      {"LOG.Log('[{0}]', nil)", "[]"},
      {"LOG.Log('{0:N1}', 1234.56)", "1,234.6"},
      {"LOG.Assert(false, 'bad {0}', 'x')", "bad x"},
      {"LOG.Assert(false, 'bad')", "bad"},
  };
  for (const Case& c : cases) {
    zvtest::LogCapture log;
    ASSERT_TRUE(Run(c.call)) << c.call;
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.logged}) << c.call;
  }
  zvtest::LogCapture quiet;
  // The bad index is tried before the switch to PROD, while messages are still being formatted.
  // One argument makes 0 the sole valid index, so '{1}' is out of range.
  ExpectCases(R"(
    LOG.Assert(true, 'never {0}', 1)
    check_error('index past the arguments', 'Index (zero based)', LOG.Log, '{1}', 1)
    AppConst.Environment = 'PROD'
    LOG.Log('prod {0}', 1)
    LOG.Error('prod error')
  )");
  // Searches for the unwanted words instead of asking for an empty capture, so unrelated messages
  // do not matter.
  for (const std::string& text : quiet.Texts()) {
    EXPECT_EQ(text.find("never"), std::string::npos);
    EXPECT_EQ(text.find("prod"), std::string::npos);
  }
}

TEST_F(DiagLuaTest, ScriptsOpenReadAndCloseTheLogFile) {
  // OnDestory closes the log but keeps its path, whose last 14 characters are 'output_log.txt'.
  // Reopening with Append must leave the earlier line in the file; Create would start it afresh.
  ExpectCases(R"(
    LOG.RegLogHander(true, LOG.FileMode.Create)
    check('open', LOG.IsLogOpen, true)
    check('main thread', LOG.IsOnMainThread(), true)
    ZvDebug.Log('a line for the file')
    local text = LOG.ReadAllLog()
    check('read back', type(text) == 'string' and string.find(text, 'a line for the file', 1, true) ~= nil, true)
    LOG.OnDestory()
    check('closed', LOG.IsLogOpen, false)
    check('nothing to read once closed', LOG.ReadAllLog(), nil)
    check('path kept', string.sub(LOG.GetLogFilePath(), -14), 'output_log.txt')
    LOG.OpenLog(LOG.FileMode.Append)
    check('reopened', LOG.IsLogOpen, true)
    check('earlier lines kept on append', string.find(LOG.ReadAllLog(), 'a line for the file', 1, true) ~= nil, true)
    check_error('an unknown file mode', 'FileMode', LOG.OpenLog, 5)
  )");
}

}  // namespace
