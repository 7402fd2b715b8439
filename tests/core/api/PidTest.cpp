/*
 * Checks that ParsePid drops outer whitespace, cuts a pid into its three number parts, and refuses
 * other shapes with a GBK message naming the expected form.
 */
#include "core/api/Pid.h"

#include <gtest/gtest.h>

#include "core/text/Gbk.h"

namespace quellix::api {
namespace {

TEST(Pid, SplitsIntoAccountSiteAndAdZone) {
  std::string error;
  const auto parts = ParsePid("  mm_12345678_2345678_34567890\r\n", &error);
  ASSERT_TRUE(parts) << error;
  EXPECT_EQ(parts->account, "12345678");
  EXPECT_EQ(parts->site, "2345678");
  EXPECT_EQ(parts->adZone, "34567890");
}

TEST(Pid, RefusesAnythingElseSayingWhatAPidLooksLike) {
  // The last text has a 21-digit account, so length is bounded too; "mm_1 _2_3" shows that an
  // inner blank is not forgiven.
  for (const char* text : {"", "mm_1_2", "mm_1_2_3_4", "mm_a_2_3", "MM_1_2_3", "mm__2_3", "mm_1_2_", "1_2_3",
                           "mm_1_2_3x", "mm_1 _2_3", "mm_123456789012345678901_2_3"}) {
    std::string error;
    EXPECT_FALSE(ParsePid(text, &error)) << text;
    EXPECT_NE(error.find("mm_A_B_C"), std::string::npos) << text;
    EXPECT_NE(Utf8FromGbk(error).find("推广位"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace quellix::api
