/*
 * Checks FirstLineMatch against a plain Matcher run over the whole text, which serves as the
 * reference. The same table of patterns is tried on hand-picked texts and on random ones, and both
 * tests go through one helper that compares the presence of a match and then its groups.
 */
#include "core/collect/LineMatch.h"

#include <gtest/gtest.h>

#include <random>

namespace quellix {
namespace {

// FirstLineMatch must give exactly the first match of the pattern on the
// whole text.
void ExpectSameAsWholeText(const LinePattern& p, const std::string& text) {
  Matcher whole(p.pattern);
  whole.SetSubject(text);
  Matcher scratch;
  const auto lines = FirstLineMatch(scratch, p, text);
  // Match() has to run before the groups of whole are read. A disagreement leaves the helper here,
  // so lines is not dereferenced when it is empty.
  ASSERT_EQ(lines.has_value(), whole.Match()) << p.pattern << " on " << text;
  if (!lines) return;
  // Group 0, the whole match, is compared too, hence the inclusive bound.
  for (int g = 0; g <= whole.GroupCount(); ++g) {
    EXPECT_EQ((*lines)[static_cast<std::size_t>(g)], whole.Group(g)) << p.pattern << " on " << text;
  }
}

// Beside each pattern stand its literal pieces in the order in which a match contains them. A
// pattern that could match across a line feed would not fit here, as the two ways of matching
// could then differ.
const LinePattern kPatterns[] = {
    {R"re(var.*click.*'(.*?)')re", {"var", "click", "'", "'"}},
    {R"re(blue_14.*href="(.*?)">(.*)</a>)re", {"blue_14", "href=\"", "\">", "</a>"}},
    {R"re(grey.*href="(.*?)".*?>(.*)</a>)re", {"grey", "href=\"", "\"", ">", "</a>"}},
    {R"re(x.*<em>(\d*?)</em>)re", {"x", "<em>", "</em>"}},
    {R"re(shop_bg_top">.*>(.*?)</a>)re", {"shop_bg_top\">", ">", "</a>"}},
    {R"re(goodrate.*</span>(.*?)%</li>)re", {"goodrate", "</span>", "%</li>"}},
    {R"re(x.*<em>(.*?)<)re", {"x", "<em>", "<"}},
    {R"re(x.*>(.*?)</li>)re", {"x", ">", "</li>"}},
};

TEST(FirstLineMatch, HandPickedTexts) {
  // Several first lines hold the right pieces and still do not match. In
  // "x<em>12a</em>\nx<em></em>" the digits pattern rejects "12a", so the result is the empty group
  // of the second line.
  const std::string texts[] = {
      "",
      "var click 'a' 'b'",
      "var 'a' click\nvar click 'z'",
      "click 'a' var\nnothing\nxx var click 'q' tail 'r' end",
      "blue_14 <a href=\"u\">t</a> more</a>\nblue_14 href=\"v\">w</a>",
      "blue_14 href=\"u\"> no end\nblue_14 <a href=\"v\">w</a>",
      "grey x href=\"s\" y>n</a>",
      "x<em>12a</em> <em>3</em>\nx<em>45</em>",
      "x<em>12a</em>\nx<em></em>",
      "shop_bg_top\"><a>1</a> &gt; <a>2</a>\r\n",
      "var click '\n' 'a'",
  };
  for (const LinePattern& p : kPatterns) {
    for (const std::string& t : texts) ExpectSameAsWholeText(p, t);
  }
}

TEST(FirstLineMatch, RandomTextsFromThePatternsPieces) {
  const std::string alphabet[] = {"var",  "click", "'",    "blue_14", "href=\"", "\"", "\">", ">",  "</a>",
                                  "grey", "x",     "<em>", "</em>",   "1",       "a",  " ",   "\n", "shop_bg_top\">"};
  // The fixed seed and the plain modulo give the same texts on each run, so a failure can be
  // repeated.
  std::mt19937 random(20100501);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 30);
    // A text has 0 to 29 pieces, line feeds among them. A new pattern matches here only if its
    // literals can be formed from the alphabet.
    for (int i = 0; i < length; ++i) text += alphabet[random() % std::size(alphabet)];
    for (const LinePattern& p : kPatterns) ExpectSameAsWholeText(p, text);
  }
}

}  // namespace
}  // namespace quellix
