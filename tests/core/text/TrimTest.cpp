#include "core/text/Trim.h"

#include <gtest/gtest.h>

namespace quellix {
namespace {

TEST(Trim, EachSetCutsOnlyItsBytes) {
  const struct {
    std::string_view text;
    TrimSet set;
    std::string_view trimmed;
  } cases[] = {
      {" \t\r\na b\r\n\x01", TrimSet::Controls, "a b"},
      {" \t\r a\tb \t", TrimSet::SpaceAndTab, "\r a\tb"},
      {" \ta\t ", TrimSet::Space, "\ta\t"},
      {"   ", TrimSet::Controls, ""},
      {"", TrimSet::Space, ""},
      // A full-width blank is text; a GBK character whose trail byte is
      // low stays whole.
      {"\xA1\xA1x\xA1\xA1", TrimSet::Controls, "\xA1\xA1x\xA1\xA1"},
      {" \x81\x40 ", TrimSet::Controls, "\x81\x40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimmedView(c.text, c.set), c.trimmed) << c.text;
    EXPECT_EQ(Trimmed(c.text, c.set), c.trimmed) << c.text;
  }
}

}  // namespace
}  // namespace quellix
