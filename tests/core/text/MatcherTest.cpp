/*
 * Checks matching and replacing on plain and GBK byte strings. The tests set a pattern and a
 * subject, then step through hits with Match and MatchNext or rewrite the stored subject with
 * ReplaceAll. Groups and offsets describe the latest hit, while the outcome of a replacement is
 * read back through Subject.
 */
#include "core/text/Matcher.h"

#include <gtest/gtest.h>

#include "core/text/Gbk.h"

namespace quellix {
namespace {

TEST(Matcher, FirstAndNextMatchWithGroupsOnGbkText) {
  Matcher m(Gbk("价格：(\\d+)元"));
  m.SetSubject(Gbk("价格：12元，价格：7元，价格：元"));
  ASSERT_TRUE(m.Match());
  EXPECT_EQ(m.Group(1), "12");
  EXPECT_EQ(m.Group(0), Gbk("价格：12元"));
  ASSERT_TRUE(m.MatchNext());
  EXPECT_EQ(m.Group(1), "7");
  // The third price has no digit before 元, so \d+ cannot match there.
  EXPECT_FALSE(m.MatchNext());
  // Match() starts again from the beginning.
  ASSERT_TRUE(m.Match());
  EXPECT_EQ(m.Group(1), "12");
}

TEST(Matcher, UnsetAndOutOfRangeGroupsAreEmpty) {
  Matcher m("a(x)?(b)");
  m.SetSubject("ab");
  ASSERT_TRUE(m.Match());
  EXPECT_EQ(m.Group(1), "");
  EXPECT_EQ(m.Group(2), "b");
  EXPECT_EQ(m.Group(7), "");
  EXPECT_EQ(m.GroupCount(), 2);
}

TEST(Matcher, ZeroLengthMatchIsNeverAccepted) {
  Matcher m("x*");
  m.SetSubject("abxxc");
  ASSERT_TRUE(m.Match());
  // x* also matches emptily at offsets 0 and 1; those hits are passed over, so the first one
  // reported is "xx" at 2.
  EXPECT_EQ(m.MatchStart(), 2u);
  EXPECT_EQ(m.Group(0), "xx");
  EXPECT_FALSE(m.MatchNext());

  Matcher empty("(?=a)");
  empty.SetSubject("aaa");
  EXPECT_FALSE(empty.Match());
}

TEST(Matcher, DotStopsAtLineFeedAndCaseMatters) {
  Matcher m("a.*b");
  m.SetSubject("a\nb");
  EXPECT_FALSE(m.Match());
  m.SetPattern("a[\\s\\S]*b");
  EXPECT_TRUE(m.Match());
  m.SetPattern("A");
  m.SetSubject("a");
  EXPECT_FALSE(m.Match());
}

TEST(Matcher, ReplaceAllDoesNotRescanInsertedText) {
  Matcher m("ab");
  m.SetSubject("abab-aab");
  // The hits are at offsets 0, 2 and 6. The replacement itself contains "ab", so rescanning it
  // would raise the count above 3.
  EXPECT_EQ(m.ReplaceAll("abab"), 3u);
  EXPECT_EQ(m.Subject(), "abababab-aabab");

  Matcher none("zz");
  none.SetSubject("abc");
  EXPECT_EQ(none.ReplaceAll("q"), 0u);
  EXPECT_EQ(none.Subject(), "abc");
}

TEST(Matcher, ReplaceAllOnGbkKeepsOtherCharacters) {
  Matcher m("<span[^>]*>|</span>");
  m.SetSubject(Gbk("连<span class=\"H\">衣</span>裙"));
  EXPECT_EQ(m.ReplaceAll(""), 2u);
  EXPECT_EQ(m.Subject(), Gbk("连衣裙"));
}

TEST(Matcher, BadPatternReportsWhereAndNeverMatches) {
  Matcher m;
  EXPECT_FALSE(m.SetPattern("a(b"));
  EXPECT_FALSE(m.IsValid());
  // The missing parenthesis is noticed at the end of the three-byte pattern.
  EXPECT_NE(m.Error().find("offset 3"), std::string::npos) << m.Error();
  m.SetSubject("a(b");
  EXPECT_FALSE(m.Match());
  EXPECT_EQ(m.ReplaceAll("x"), 0u);
  EXPECT_TRUE(m.SetPattern("b"));
  EXPECT_TRUE(m.Error().empty());
}

TEST(Matcher, NulBytesInSubject) {
  Matcher m("b(c)");
  // The explicit length keeps the bytes after the NUL, which a plain C string would lose.
  m.SetSubject(std::string("a\0bc", 4));
  ASSERT_TRUE(m.Match());
  EXPECT_EQ(m.MatchStart(), 2u);
  EXPECT_EQ(m.Group(1), "c");
}

}  // namespace
}  // namespace quellix
