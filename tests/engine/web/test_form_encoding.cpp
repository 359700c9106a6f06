// Form text: escaping, query joining and the text length that picks URL-encoded or multipart.

#include <gtest/gtest.h>

#include "engine/web/form_encoding.h"

namespace {

using namespace engine;

// Escaping works on bytes, not characters: 中 is three UTF-8 bytes and gives three groups, and NUL
// and 0xFF come through as %00 and %FF. A space becomes %20, not a plus sign.
TEST(FormEncoding, EscapesAllButUnreservedBytes) {
  struct Case {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"stop_notify", "stop_notify"},
      {"a b&c=d+e", "a%20b%26c%3Dd%2Be"},
      {"{\"k\":1}", "%7B%22k%22%3A1%7D"},
      {"~-._", "~-._"},
      {"中", "%E4%B8%AD"},
      {std::string("\0\xff", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormEscape(c.text), c.escaped) << c.text;
  // An empty value keeps its equals sign, and names are escaped like values.
  EXPECT_EQ(EncodeFormFields({{"cmd", "version"}, {"param", ""}, {"a b", "1&2"}}), "cmd=version&param=&a%20b=1%262");
}

TEST(FormEncoding, QueriesJoinWithQuestionMarkOrAmpersand) {
  EXPECT_EQ(AppendQuery("http://h/p", "a=1"), "http://h/p?a=1");
  EXPECT_EQ(AppendQuery("http://h/p?v=1", "a=1"), "http://h/p?v=1&a=1");
  // A separator already at the end is used as it is, not doubled.
  EXPECT_EQ(AppendQuery("http://h/p?", "a=1"), "http://h/p?a=1");
  EXPECT_EQ(AppendQuery("http://h/p?v=1&", "a=1"), "http://h/p?v=1&a=1");
  EXPECT_EQ(AppendQuery("http://h/p?v=1", ""), "http://h/p?v=1");
}

TEST(FormEncoding, TextLengthCountsUtf16Units) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  EXPECT_EQ(TextLength("abc"), 3u);
  EXPECT_EQ(TextLength(repeat("打", 256)), 256u);  // 768 bytes
  EXPECT_EQ(TextLength(repeat("é", 10)), 10u);
  // Four UTF-8 bytes, but a surrogate pair in UTF-16: 3 * 2 = 6.
  EXPECT_EQ(TextLength(repeat("\xF0\x9F\x98\x80", 3)), 6u);  // outside the basic plane: two each
  EXPECT_EQ(TextLength("\xE4\xB8"), 2u);                     // a cut sequence counts byte by byte
  // The literal is split because an a right after \xFF would be read as another hex digit.
  EXPECT_EQ(TextLength("\xFF"
                       "a"),
            2u);
}

}  // namespace
