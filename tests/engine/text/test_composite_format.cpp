// Expected texts follow the invariant culture's formatting rules; rounding cases use doubles
// whose exact binary values were checked with Python's decimal.Decimal (1.005 is
// 1.00499999999999989..., 2.25 and 0.125 are exact midpoints, -0.05 is -0.05000000000000000277...).
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/text/composite_format.h"

namespace {

using engine::DateTime;
using engine::Format;
using engine::FormatArg;
using engine::FormatRoundToEven;
using engine::FormatValue;

// The value is a FormatArg, so one table can mix integers, floating-point numbers, bools and
// texts.
struct Case {
  const char* format;
  FormatArg value;
  const char* expected;
};

// The value goes in as a list of one argument. A failing row prints its format, and the rows after
// it still run.
void ExpectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.format, {c.value}), c.expected) << c.format;
  }
}

TEST(CompositeFormat, FormatsTheShellUses) {
  // Text outside the items, including multibyte characters, is copied as it stands. 0.0523 with
  // one decimal rounds up to 0.1.
  EXPECT_EQ(Format("{0:N2}秒（{1:N1}分）", 3.14159, 0.0523), "3.14秒（0.1分）");
  EXPECT_EQ(Format("{0}/{1}", "http://cdn.test", "res"), "http://cdn.test/res");
  EXPECT_EQ(Format("{0}_{1}", "1.1.21.1208", "PROD"), "1.1.21.1208_PROD");
  EXPECT_EQ(Format("http://{0}:{1}/UpdateUrl", "10.0.0.8", 8080), "http://10.0.0.8:8080/UpdateUrl");
  EXPECT_EQ(Format("{0:d2}:{1:d2}", 4, 9), "04:09");
  // The digits after X are read as a number, so 000 asks for a minimum of zero digits and adds no
  // padding.
  EXPECT_EQ(Format("PathList parse sig ERROR sig = {0:X000}", uint32_t{0x7461705E}),
            "PathList parse sig ERROR sig = 7461705E");
  const DateTime logged(2025, 3, 5, 14, 2, 7);
  // Only the first colon ends the index part; the later ones belong to the date pattern.
  EXPECT_EQ(Format("{0:yyyy-MM-dd HH:mm:ss}: {1}", logged, "ok"), "2025-03-05 14:02:07: ok");
  EXPECT_EQ(Format("[{2}]{0:yyyy-MM-dd HH:mm:ss}: {1}", logged, "ok", 3), "[3]2025-03-05 14:02:07: ok");
  EXPECT_EQ(Format("{0:F2}B", 1.5), "1.50B");
  EXPECT_EQ(Format("{0:D3}K", 12), "012K");
}

TEST(CompositeFormat, ItemsBracesAndAlignment) {
  EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
  EXPECT_EQ(Format("{{0}} is {0}", 5), "{0} is 5");
  // Doubled braces are read from the left: "{{" gives a literal brace, "{0}" is the item, and the
  // last "}}" gives the closing brace.
  EXPECT_EQ(Format("{{{0}}}", 5), "{5}");
  EXPECT_EQ(Format("no items"), "no items");
  EXPECT_EQ(Format("[{0,5}]", 42), "[   42]");
  EXPECT_EQ(Format("[{0,-5}]", 42), "[42   ]");
  // The width is a minimum: longer text is not cut.
  EXPECT_EQ(Format("[{0,2}]", 12345), "[12345]");
  // The value is formatted first and padded afterwards: 2.25 becomes "2.3", then three spaces fill
  // the width of 6.
  EXPECT_EQ(Format("[{0,6:N1}]", 2.25), "[   2.3]");
  // Spaces are allowed around the comma, though not before the index, as "{ 0}" in the next test
  // shows.
  EXPECT_EQ(Format("[{0 , 4:D2}]", 7), "[  07]");
  EXPECT_EQ(Format("[{0,4}]", "你好"), "[  你好]") << "width counts characters, not bytes";
  // A default-constructed argument stands for no value and prints as nothing.
  EXPECT_EQ(Format("{0}", {FormatArg()}), "");
}

TEST(CompositeFormat, BadFormatTextRaises) {
  // These fail on their syntax, whatever the arguments are. An index or width of 1000000 is beyond
  // the accepted limit and counts as a syntax error too, not as an index out of range.
  const char* malformed[] = {"{0",    "{",     "}",      "a}b",  "{a}",       "{-1}",        "{0:N2", "{0,}",
                             "{0,-}", "{0,x}", "{0:{}}", "{ 0}", "{1000000}", "{0,1000000}", "{0}}"};
  for (const char* format : malformed) {
    // The message is checked as well as the type, because syntax errors and bad indexes raise the
    // same exception class. ADD_FAILURE lets the loop go on to the next format.
    try {
      Format(format, 1);
      ADD_FAILURE() << format << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Input string was not in a correct format.") << format;
    }
  }
  // These are well formed, but index 2 is one past the last of the two arguments. A valid item in
  // front of the bad one, as in "{0}{2}", does not save the call.
  for (const char* format : {"{2}", "{0}{2}", "{2,5:N2}"}) {
    try {
      Format(format, 1, 2);
      ADD_FAILURE() << format << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(),
                   "Index (zero based) must be greater than or equal to zero and less than the size of the "
                   "argument list.")
          << format;
    }
  }
  EXPECT_EQ(Format("{1,5:N1}", 1, 2), "  2.0");
  EXPECT_THROW(Format("{0}"), std::invalid_argument);
  EXPECT_THROW(Format("{0:D2}", 2.0), std::invalid_argument);  // D and X take integers only
  EXPECT_THROW(Format("{0:X}", 2.5f), std::invalid_argument);
  // An unknown single letter is an error rather than literal text, and so is an exponent inside a
  // custom pattern on the next line.
  EXPECT_THROW(Format("{0:Q}", 2), std::invalid_argument);
  EXPECT_THROW(Format("{0:0.0E+0}", 2.5), std::invalid_argument);
}

TEST(CompositeFormat, FixedAndNumberRounding) {
  // The smallest int64_t is included because its magnitude, 9223372036854775808, does not fit the
  // signed type and cannot be had by negating it.
  ExpectAll({
      {"{0:N2}", 1234567.891, "1,234,567.89"},
      {"{0:N1}", -0.05, "-0.1"},  // away from zero (and the double is just past the midpoint)
      {"{0:N1}", -0.04, "0.0"},   // rounds to zero: no minus sign
      {"{0:F1}", -0.04, "0.0"},
      {"{0:F1}", 2.25, "2.3"},
      {"{0:F1}", -2.25, "-2.3"},
      {"{0:F1}", 2.35, "2.4"},
      {"{0:F2}", 1.005, "1.00"},  // the double is below the midpoint
      {"{0:F2}", 0.125, "0.13"},
      {"{0:F0}", 0.5, "1"},
      {"{0:F0}", 2.5, "3"},
      {"{0:F0}", 9.5, "10"},
      {"{0:N2}", 999999.999, "1,000,000.00"},
      {"{0:F2}", 99.995, "100.00"},  // 99.99500000000000454...: just past the midpoint
      {"{0:F}", 3.0, "3.00"},
      {"{0:N}", 1234, "1,234.00"},
      {"{0:N0}", 1234.5, "1,235"},
      {"{0:N0}", -1234567, "-1,234,567"},
      {"{0:N3}", 0.0005, "0.001"},
      {"{0:F3}", 1e-10, "0.000"},
      {"{0:F1}", 1e21, "1000000000000000000000.0"},
      {"{0:N0}", std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
      {"{0:F2}", 0.1f, "0.10"},
      {"{0:F10}", 0.1f, "0.1000000015"},  // a float prints its own exact value
      {"{0:N2}", 12.0f, "12.00"},
      {"{0:F2}", 5e-324, "0.00"},  // the smallest double: 1074 exact fractional digits
  });
}

TEST(CompositeFormat, MidpointToEvenOnRequest) {
  // 2.25 lies exactly between 2.2 and 2.3 and goes to the even digit 2; 2.75 goes to 2.8 for the
  // same reason. 2.35 is stored a little above its midpoint, so it rounds up in either mode.
  const std::pair<double, const char*> cases[] = {{2.25, "2.2"}, {2.35, "2.4"}, {-2.25, "-2.2"}, {2.75, "2.8"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(FormatRoundToEven("{0:F1}", value), expected) << value;
  }
  // The halves show the rule for whole numbers: 0.5 goes to 0, while 1.5 and 2.5 both go to 2.
  EXPECT_EQ(FormatRoundToEven("{0:F0}|{1:F0}|{2:F0}", 0.5, 1.5, 2.5), "0|2|2");
  EXPECT_EQ(FormatRoundToEven("{0:F2}", 0.125), "0.12");
  EXPECT_EQ(FormatRoundToEven("{0:F2}", 0.375), "0.38");
  EXPECT_EQ(FormatRoundToEven("{0:N1}", 2.2500001), "2.3") << "only exact midpoints go to even";
  // The rounding mode reaches custom patterns as well: 1234.25 ends in .2, not .3.
  EXPECT_EQ(FormatRoundToEven("{0:#,##0.0}", 1234.25), "1,234.2");
  // FormatValue takes the bare format without braces. When no mode is given, midpoints go away
  // from zero.
  EXPECT_EQ(FormatValue(2.25, "F1", engine::MidpointRounding::ToEven), "2.2");
  EXPECT_EQ(FormatValue(2.25, "F1"), "2.3");
}

TEST(CompositeFormat, RoundFunctionsUseTheExactValue) {
  // 2.675 is stored as 2.67499999..., below the midpoint, so it gives 2.67. Scaling by 100 and
  // rounding the product could land on 267.5 and go wrong.
  EXPECT_EQ(engine::RoundToEven(2.675, 2), 2.67);
  EXPECT_EQ(engine::RoundToEven(0.125, 2), 0.12);
  EXPECT_EQ(engine::RoundAwayFromZero(0.125, 2), 0.13);
  EXPECT_EQ(engine::RoundToEven(2.5, 0), 2.0);
  EXPECT_EQ(engine::RoundAwayFromZero(-2.5, 0), -3.0);
  EXPECT_EQ(engine::RoundToEven(1.005, 2), 1.0);
  EXPECT_EQ(engine::RoundToEven(12345.6789, 2), 12345.68);
  // The results are compared exactly, so rounding must return the very double that the literal 0.3
  // denotes, not a neighbour such as 0.30000000000000004.
  EXPECT_EQ(engine::RoundToEven(0.1 + 0.2, 2), 0.3);
  // A double this large has no fractional part, so it has to come back unchanged.
  EXPECT_EQ(engine::RoundToEven(1e300, 2), 1e300);
  // The number keeps its sign when it rounds to zero, unlike the formatted text, which drops the
  // minus.
  EXPECT_TRUE(std::signbit(engine::RoundToEven(-0.001, 2)));
  EXPECT_THROW(engine::RoundToEven(1.0, -1), std::invalid_argument);
}

// The D precision counts digits without the sign, so -12 with D4 has five characters. X prints the
// bits at the width of the argument's own type, which is why -1 has eight digits as an int, two as
// an int8_t and sixteen as an int64_t. G, E, P and F accept integers too: 12345 with G2 becomes
// 1.2E+04.
TEST(CompositeFormat, IntegerFormats) {
  ExpectAll({
      {"{0:D2}", 7, "07"},
      {"{0:D4}", -12, "-0012"},
      {"{0:D}", 0, "0"},
      {"{0:D1}", 123, "123"},
      {"{0:X}", 255, "FF"},
      {"{0:x}", 255, "ff"},
      {"{0:X4}", 255, "00FF"},
      {"{0:X}", -1, "FFFFFFFF"},  // two's complement at the argument's width
      {"{0:X}", int64_t{-1}, "FFFFFFFFFFFFFFFF"},
      {"{0:X}", int8_t{-1}, "FF"},
      {"{0:X}", int16_t{-2}, "FFFE"},
      {"{0:x}", uint64_t{0xDEADBEEF}, "deadbeef"},
      {"{0}", -42, "-42"},
      {"{0}", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {"{0}", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {"{0:G}", 12345, "12345"},
      {"{0:G2}", 12345, "1.2E+04"},
      {"{0:E2}", 12345, "1.23E+004"},
      {"{0:P0}", 1, "100 %"},
      {"{0:F1}", 3, "3.0"},
  });
}

// A 0 always prints a digit and a # only a significant one, so 5 gives "05" with "0,0" and 0 gives
// nothing with "#". Extra digits go out at the first placeholder. A comma between placeholders
// groups, but each one directly before the point divides by 1000: 123456789 with two of them is
// 123.456789, printed as 123.5.
TEST(CompositeFormat, CustomNumericPatterns) {
  // Semicolons separate the sections for positive, negative and zero values. The negative section
  // supplies its own sign, hence "(1.50)" without a minus. The choice also depends on the rounded
  // result: -0.001 becomes 0.00 and takes the zero section, or the first one when there is no
  // third.
  ExpectAll({
      {"{0:0,0}", 1234567, "1,234,567"},
      {"{0:0,0}", 5, "05"},
      {"{0:0,0}", 0, "00"},
      {"{0:0,0}", -1234, "-1,234"},
      {"{0:0,0}", 1234567.5, "1,234,568"},
      {"{0:#,##0.00}", 1234.5, "1,234.50"},
      {"{0:#,##0.00}", 0.5, "0.50"},
      {"{0:#,##0.00}", -1234567.891, "-1,234,567.89"},
      {"{0:0.00}", 3.14159, "3.14"},
      {"{0:0.00}", -0.001, "0.00"},
      {"{0:0.00}", 2.675, "2.67"},  // the double is below the midpoint
      {"{0:0.##}", 2.5, "2.5"},
      {"{0:0.##}", 2.0, "2"},
      {"{0:#.##}", 0.5, ".5"},
      {"{0:#}", 0, ""},
      {"{0:00.00}", 1.5, "01.50"},
      {"{0:#,#}", 1234567.8, "1,234,568"},
      {"{0:0,}", 1234567, "1235"},  // a comma before the point divides by 1000
      {"{0:0,,.0}", 123456789, "123.5"},
      {"{0:0.0,,}", 1234.5, "1234.5"},  // commas after the point neither group nor scale
      {"{0:0.0%}", 0.1234, "12.3%"},
      {"{0:0 items}", 5, "5 items"},
      {"{0:'#'0}", 5, "#5"},
      {"{0:\\#0}", 5, "#5"},
      {"{0:(###) ###-####}", int64_t{5551234567}, "(555) 123-4567"},
      {"{0:0.00;(0.00);zero}", -1.5, "(1.50)"},
      {"{0:0.00;(0.00);zero}", 0, "zero"},
      {"{0:0.00;(0.00);zero}", -0.001, "zero"},
      {"{0:0.00;(0.00)}", -0.001, "0.00"},
      {"{0:0.00;;zero}", -1.5, "-1.50"},  // an empty negative section uses the first, signed
      {"{0:+0;-0}", 3, "+3"},
  });
}

// Rounding can raise the exponent: 9.5 with E0 becomes 10 and is written 1E+001. E writes at least
// three exponent digits, G at least two. G turns to scientific form when the exponent reaches the
// precision: 1234.5 has exponent 3, so G3 gives 1.23E+03. P multiplies by 100 before rounding, so
// 0.1234 shows as 12.34 %.
TEST(CompositeFormat, ScientificPercentAndGeneral) {
  ExpectAll({
      {"{0:E}", 1234.5678, "1.234568E+003"},
      {"{0:e2}", 1234.5678, "1.23e+003"},
      {"{0:E2}", 0.0, "0.00E+000"},
      {"{0:E1}", -0.00012, "-1.2E-004"},
      {"{0:E0}", 9.5, "1E+001"},
      {"{0:P}", 0.1234, "12.34 %"},
      {"{0:P0}", 0.5, "50 %"},
      {"{0:P1}", -0.0005, "-0.1 %"},
      {"{0:P1}", 12.3456, "1,234.6 %"},
      {"{0:G3}", 1234.5, "1.23E+03"},
      {"{0:G5}", 3.14159, "3.1416"},
      {"{0:G2}", 0.000012345, "1.2E-05"},
      {"{0:g3}", 1234.5, "1.23e+03"},
      {"{0:R}", 0.1, "0.1"},
      {"{0:G}", 0.1 + 0.2, "0.30000000000000004"},
      {"{0:E3}", 5e-324, "4.941E-324"},
      {"{0:E16}", 0.1, "1.0000000000000001E-001"},  // the exact value, not the shortest text
  });
}

// Without a format, the text is the shortest one that reads back as the same value, at the
// precision of the argument's type: 0.1f prints 0.1, not the digits of the widened double.
// Exponents appear from 1E+15 for double and 1E+07 for float, and below 0.0001. Negative zero
// prints without a sign, and NaN and the infinities ignore a numeric format.
TEST(CompositeFormat, DefaultTextOfValues) {
  ExpectAll({
      {"{0}", 0.1, "0.1"},
      {"{0}", 1.0 / 3, "0.3333333333333333"},
      {"{0}", 123.456, "123.456"},
      {"{0}", -1.5, "-1.5"},
      {"{0}", 1e20, "1E+20"},
      {"{0}", 1e15, "1E+15"},
      {"{0}", 1e14, "100000000000000"},
      {"{0}", 123456789012345.67, "123456789012345.67"},
      {"{0}", 0.0001, "0.0001"},
      {"{0}", 0.00001, "1E-05"},
      {"{0}", 1.7976931348623157e308, "1.7976931348623157E+308"},
      {"{0}", 5e-324, "5E-324"},
      {"{0}", 0.0, "0"},
      {"{0}", -0.0, "0"},
      {"{0}", 3.0, "3"},
      {"{0}", std::nan(""), "NaN"},
      {"{0}", std::numeric_limits<double>::infinity(), "Infinity"},
      {"{0:N2}", -std::numeric_limits<double>::infinity(), "-Infinity"},
      {"{0}", 0.1f, "0.1"},
      {"{0}", 3.14159f, "3.14159"},
      {"{0}", 1234567.0f, "1234567"},
      {"{0}", 1e7f, "1E+07"},
      {"{0}", true, "True"},
      {"{0}", false, "False"},
      {"{0:N2}", true, "True"},  // bools and texts ignore a format
      {"{0:N2}", "text", "text"},
      {"{0}", 'A', "A"},
      {"{0}", std::string("owned"), "owned"},
  });
}

TEST(CompositeFormat, DateTimeCustomFormats) {
  // The 120 milliseconds tell f from F: fff keeps the trailing zero (120), FFF drops it (12).
  const DateTime afternoon(2025, 3, 5, 14, 2, 7, 120);
  // Hour 0 has to show as 12 in the twelve-hour forms, and the year 2009 shows that yy pads its
  // two digits (09) while y does not (9).
  const DateTime midnight(2009, 11, 9, 0, 5, 0);
  struct DateCase {
    const char* format;
    DateTime value;
    const char* expected;
  };
  // A percent sign makes a single letter a custom pattern, so %d is the day number. Letters with
  // no meaning of their own, such as the T between date and time, are copied.
  const DateCase cases[] = {
      {"{0:yyyy-MM-dd HH:mm:ss}", afternoon, "2025-03-05 14:02:07"},
      {"{0:yy/M/d h:mm tt}", afternoon, "25/3/5 2:02 PM"},
      {"{0:hh:mm t}", midnight, "12:05 A"},
      {"{0:yyyy yy y}", midnight, "2009 09 9"},
      {"{0:yyyy}", DateTime(1, 1, 1), "0001"},
      {"{0:MMM MMMM ddd dddd}", afternoon, "Mar March Wed Wednesday"},
      {"{0:HH:mm:ss.fff}", afternoon, "14:02:07.120"},
      {"{0:ss.ff f}", afternoon, "07.12 1"},
      {"{0:ss.FFF}", afternoon, "07.12"},
      {"{0:ss.FFF}", midnight, "00"},  // nothing to show: the point goes too
      {"{0:HH:mm:ss.fffffff}", afternoon, "14:02:07.1200000"},
      {"{0:'at' HH\\h}", afternoon, "at 14h"},
      {"{0:%d}", afternoon, "5"},
      {"{0:d/M}", afternoon, "5/3"},
      {"{0:yyyyMMddTHHmm}", afternoon, "20250305T1402"},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format;
  }
}

// A single letter selects a whole layout, so d here is the short date. The u and r forms append Z
// and GMT without converting the time: 14:02:07 stays as it is.
TEST(CompositeFormat, DateTimeStandardFormats) {
  const DateTime value(2025, 3, 5, 14, 2, 7, 120);
  const std::pair<const char*, const char*> cases[] = {
      {"{0}", "03/05/2025 14:02:07"},
      {"{0:G}", "03/05/2025 14:02:07"},
      {"{0:g}", "03/05/2025 14:02"},
      {"{0:d}", "03/05/2025"},
      {"{0:D}", "Wednesday, 05 March 2025"},
      {"{0:F}", "Wednesday, 05 March 2025 14:02:07"},
      {"{0:s}", "2025-03-05T14:02:07"},
      {"{0:o}", "2025-03-05T14:02:07.1200000"},
      {"{0:u}", "2025-03-05 14:02:07Z"},
      {"{0:r}", "Wed, 05 Mar 2025 14:02:07 GMT"},
      {"{0:t}", "14:02"},
      {"{0:T}", "14:02:07"},
      {"{0:M}", "March 05"},
      {"{0:y}", "2025 March"},
  };
  for (const auto& [format, expected] : cases) {
    EXPECT_EQ(Format(format, value), expected) << format;
  }
  // In turn: an unknown letter, an offset specifier, a quote left open, one more f than the seven
  // digits allowed, and a lone K.
  for (const char* bad : {"{0:Q}", "{0:zz}", "{0:HH 'open}", "{0:ffffffff}", "{0:K}"}) {
    EXPECT_THROW(Format(bad, value), std::invalid_argument) << bad;
  }
}

}  // namespace
