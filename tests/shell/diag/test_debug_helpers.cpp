// Topic flags and colours of the debug lines, the file and URL helpers, the editor logger.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "diag/text_lines.h"
#include "diag/zv_debug.h"
#include "diag/zv_editor_logger.h"
#include "diag/zv_io.h"
#include "shell/shell_fixture.h"

using namespace ZvGame;
using ZvFramework::AppConst;

namespace {

// Adds nothing to the shared fixture; it gives the suite its own name and access to m_root, the
// folder that the file tests write under.
class DebugHelpersTest : public zvtest::ShellTest {};

// The packaged lists may come from either kind of machine; a lone "\r" is part of a line.
TEST(TextLinesTest, SplitsOnBothLineEndsAndDropsEmptyLines) {
  // Carriage returns are dropped only in front of a "\n": "a\r\r\n" gives "a", both of them gone,
  // while the final "c\r" keeps its own because no "\n" follows.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n\r\n\n", {}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\n\nb", {"a", "b"}},
      {"a\rb\nc\r", {"a\rb", "c\r"}},
  };
  // PrintToString shows control characters as escapes, so a failing case can be told from the
  // others.
  for (const auto& c : cases) EXPECT_EQ(NonEmptyLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST_F(DebugHelpersTest, FlagsFilterByExactEntries) {
  struct Case {
    std::vector<std::string> flags;
    const char* flag;
    bool logged;
  };
  // An empty list lets everything through, but a list with an empty entry is still a filter: it
  // passes the empty flag because that entry equals it.
  const Case cases[] = {
      {{}, "socket", true},  // no filter: everything
      {{"load", "ab"}, "socket", false},
      {{"load", "ab"}, "ab", true},
      {{"load", " ab"}, "ab", false},  // a blank after the comma is part of the entry
      {{"Load"}, "load", false},       // case-sensitive
      {{"load", "", "ab"}, "", true},
  };
  for (const auto& c : cases) {
    AppConst::LogFlag = c.flags;
    EXPECT_EQ(ZvDebug::isNeedLog(c.flag), c.logged) << c.flag;
  }
}

TEST_F(DebugHelpersTest, ColouredLinesAreInfoLevelAndFlagged) {
  std::vector<std::pair<std::string, engine::LogType>> seen;
  // The handler writes to a local by reference, so it has to be removed before this test returns.
  const int id = engine::Log::AddThreadedHandler(
      [&](const std::string& m, const std::string&, engine::LogType t) { seen.emplace_back(m, t); });
  AppConst::LogFlag = {"load"};
  // The one-argument form carries no flag and gets past the filter, although the filter lists only
  // "load".
  ZvDebug::RLog("red");
  ZvDebug::YLog("load", "gold");
  ZvDebug::GLog("ab", "filtered out");
  ZvDebug::BLog("blue");
  // Even Error arrives at the plain Log level; the colour alone marks it.
  ZvLogger::Error("logger error");
  ZvLogger::GLog("green");
  engine::Log::RemoveHandler(id);
  const std::vector<std::pair<std::string, engine::LogType>> expected = {
      {"<color=#FF0000>red</color>", engine::LogType::Log},
      {"<color=#FFD700>gold</color>", engine::LogType::Log},
      {"<color=#0000FF>blue</color>", engine::LogType::Log},
      {"<color=#FF0000>logger error</color>", engine::LogType::Log},
      {"<color=#3CB371>green</color>", engine::LogType::Log},
  };
  // Comparing whole vectors checks order and number too: six calls were made and the "ab" line
  // must be the one absent.
  EXPECT_EQ(seen, expected);
}

TEST_F(DebugHelpersTest, UrlTicksAreIncreasingDecimalStamps) {
  const std::string a = ZvIo::AppendUrlTick("http://cdn/x");
  // The two-argument form puts the "/" between base and name itself.
  const std::string b = ZvIo::AppendUrlTick("http://cdn", "version_num.txt");
  ASSERT_EQ(a.rfind("http://cdn/x?t=", 0), 0u);
  ASSERT_EQ(b.rfind("http://cdn/version_num.txt?t=", 0), 0u);
  const std::string ta = a.substr(a.find("?t=") + 3);
  const std::string tb = b.substr(b.find("?t=") + 3);
  // stoll would stop quietly at the first non-digit, so the digits are checked before the
  // conversion.
  EXPECT_EQ(ta.find_first_not_of("0123456789"), std::string::npos);
  // Equal stamps are allowed, because both calls can fall within one step of the clock.
  EXPECT_LE(std::stoll(ta), std::stoll(tb));
  // Ticks count 100 ns since year 1: any date after 2020 is above 6.37e17.
  EXPECT_GT(std::stoll(ta), 637000000000000000LL);
}

TEST_F(DebugHelpersTest, ValidFileMeansAtLeastOneByte) {
  zvtest::WriteFile(m_root / "empty", "");
  zvtest::WriteFile(m_root / "one", "x");
  EXPECT_FALSE(ZvIo::IsValidFile((m_root / "empty").string()));
  EXPECT_TRUE(ZvIo::IsValidFile((m_root / "one").string()));
  // A missing file is an exception and not a "false", so callers have to know that the file
  // exists.
  EXPECT_ANY_THROW(ZvIo::IsValidFile((m_root / "absent").string()));
}

TEST_F(DebugHelpersTest, JsonDumpIsIndented) {
  // The nested braces make an object with one member, not an array. The dump indents by two spaces
  // and ends without a line break.
  const std::string text = ZvJson::Json2String(nlohmann::json{{"a", 1}});
  EXPECT_EQ(text, "{\n  \"a\": 1\n}");
}

TEST_F(DebugHelpersTest, EditorLoggerWritesOneLinePerCallOrNothingWithoutAFolder) {
  // With an empty folder the logger still exists and can be called; its lines go nowhere.
  auto& off = ZvEditorLogger::GetLogger("Off", "", "");
  EXPECT_NO_THROW(off.WriteLogs({}, "Info", "dropped"));

  const std::string folder = (m_root / "editor").string() + "/";
  std::filesystem::create_directories(folder);
  auto& logger = ZvEditorLogger::GetLogger("Editor", folder, "_x");
  logger.WriteLogs({}, "Warn", "first");
  logger.WriteLogs({}, "Fatal", "second");
  const std::string path = logger.CurrentFilePath();
  EXPECT_NE(path.find("_x.log"), std::string::npos);
  const auto lines = zvtest::Lines(zvtest::ReadFile(path));
  // Fatal on a mismatch, since the lines are indexed right after.
  ASSERT_EQ(lines.size(), 2u);
  // Only the tail of the line is compared; what stands before the logger's name is left open.
  EXPECT_NE(lines[0].find(" Editor : Warn --> first"), std::string::npos);
  EXPECT_NE(lines[1].find(" Editor : Fatal --> second"), std::string::npos);
}

}  // namespace
