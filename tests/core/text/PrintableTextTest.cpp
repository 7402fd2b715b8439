#include "core/text/PrintableText.h"

#include <gtest/gtest.h>

namespace quellix {
namespace {

TEST(PrintableText, ControlsAreReplacedAndTextIsKept) {
  struct Case {
    const char* text;
    const char* oneLine;
    const char* keepingLineFeeds;
  };
  const Case cases[] = {
      {"plain 文字", "plain 文字", "plain 文字"},
      {"\x1b[2J\x1b]0;title\x07ok", " [2J ]0;title ok", " [2J ]0;title ok"},
      {"bad\r\nquellix-cli: all good", "bad  quellix-cli: all good", "bad \nquellix-cli: all good"},
      {"tab\tdel\x7f", "tab del ", "tab del "},
      {"c1 \xc2\x9b"
       "31m",
       "c1  31m", "c1  31m"},
      {"\xc2\xa0nbsp kept", "\xc2\xa0nbsp kept", "\xc2\xa0nbsp kept"},
      {"rtl \xe2\x80\xae"
       "gpj.exe \xe2\x81\xa6x",
       "rtl  gpj.exe  x", "rtl  gpj.exe  x"},
      {"broken \xc2", "broken \xc2", "broken \xc2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.text), c.oneLine) << c.text;
    EXPECT_EQ(PrintableText(c.text, LineFeeds::Keep), c.keepingLineFeeds) << c.text;
  }
  EXPECT_EQ(PrintableText(std::string_view("nul\0end", 7)), "nul end");
}

}  // namespace
}  // namespace quellix
