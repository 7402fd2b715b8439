/*
 * Checks that a ConversionStore keeps refusals and conversions in its file, limits both by time,
 * and carries on without a usable file.
 */
#include "core/history/ConversionStore.h"

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

namespace quellix {
namespace {

using ConversionStoreTest = testing::ScratchDirTest;

TEST_F(ConversionStoreTest, RefusalIsRememberedForADayPerAppKey) {
  const long long at = 1'700'000'000;
  {
    // The inner block closes this store before the next one opens the file, so the answers below
    // cannot come from memory.
    ConversionStore store(PathOf("history.sqlite"));
    store.RememberRefusal("12345678", at);
  }
  ConversionStore store(PathOf("history.sqlite"));  // kept in the file
  struct Case {
    const char* key;
    long long now;
    bool refused;
  };
  // A refusal holds from its own second until just before 24 hours have passed; a time earlier
  // than the refusal does not count as refused.
  for (const Case& c :
       {Case{"12345678", at, true}, Case{"12345678", at + 24LL * 3600 - 1, true},
        Case{"12345678", at + 24LL * 3600, false}, Case{"12345678", at - 1, false}, Case{"87654321", at, false}}) {
    EXPECT_EQ(store.ConversionRefused(c.key, c.now), c.refused) << c.key << " " << c.now - at;
  }
  EXPECT_FALSE(store.Fault());
}

TEST_F(ConversionStoreTest, KeepsTheNewestConversionOfAMaterial) {
  ConversionStore store(PathOf("history.sqlite"));
  store.Keep("￥AbCdEfGh12￥", "first", 100);
  store.Keep("￥AbCdEfGh12￥", "second", 200);
  store.Keep("https://m.tb.cn/h.x", "other", 300);
  // The last argument is the oldest time accepted: an entry of 200 is found from 150, but not from
  // 201.
  EXPECT_EQ(store.Kept("￥AbCdEfGh12￥", 150).value_or(""), "second");
  EXPECT_FALSE(store.Kept("￥AbCdEfGh12￥", 201));
  EXPECT_FALSE(store.Kept("' OR 1=1 --", 0));  // a material is a value, never SQL
}

TEST_F(ConversionStoreTest, AFileThatCannotBeOpenedIsAFaultNotAStop) {
  // A directory of that name makes opening the database fail.
  std::filesystem::create_directory(dir_ / "blocked.sqlite");
  ConversionStore blocked(PathOf("blocked.sqlite"));
  EXPECT_TRUE(blocked.Fault());
  EXPECT_FALSE(blocked.ConversionRefused("12345678", 0));
  blocked.RememberRefusal("12345678", 0);
  EXPECT_FALSE(blocked.Kept("x", 0));
}

}  // namespace
}  // namespace quellix
