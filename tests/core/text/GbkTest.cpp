#include "core/text/Gbk.h"

#include <gtest/gtest.h>

namespace quellix {
namespace {

TEST(Gbk, LiteralBecomesGbkBytes) {
  EXPECT_EQ(Gbk("商品"), "\xC9\xCC\xC6\xB7");
  EXPECT_EQ(Gbk("√"), "\xA1\xCC");
  EXPECT_EQ(Gbk("abc"), "abc");
}

TEST(Gbk, CharacterOutsideGbkSurvivesTheRoundTrip) {
  const std::string utf8 = "\xF0\x9F\x98\x80 \xE4\xB8\xAD";  // U+1F600 and 中
  const std::string gbk = GbkFromUtf8(utf8);
  EXPECT_EQ(gbk.size(), 4u + 1u + 2u);  // a four-byte GB18030 sequence, a blank, a GBK pair
  EXPECT_EQ(Utf8FromGbk(gbk), utf8);
}

TEST(Gbk, BadBytesAreReplacedAndTheRestKept) {
  // 0x80 is not a GBK lead byte; "\xC9" alone at the end is a truncated pair.
  EXPECT_EQ(Utf8FromGbk("a\x80"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf8FromGbk("ab\xC9"), "ab\xEF\xBF\xBD");
  EXPECT_FALSE(IsValidGbk("ab\xC9"));
  EXPECT_TRUE(IsValidGbk(Gbk("商品标题")));
  EXPECT_EQ(GbkFromUtf8("x\xFFy"), "x?y");
}

TEST(Gbk, NulBytesPassThrough) {
  const std::string text("a\0b", 3);
  EXPECT_EQ(Utf8FromGbk(text), text);
}

TEST(Gbk, Utf16LittleEndian) {
  EXPECT_EQ(Utf16LeFromGbk(Gbk("宝A")), std::string("\x9D\x5B"
                                                    "A\x00",
                                                    4));
}

TEST(Gbk, LongTextCrossesTheConversionBuffer) {
  std::string utf8;
  for (int i = 0; i < 10000; ++i) utf8 += "中a";
  EXPECT_EQ(Utf8FromGbk(GbkFromUtf8(utf8)), utf8);
}

}  // namespace
}  // namespace quellix
