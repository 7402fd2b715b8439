#include "core/platform/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ScratchFolder.h"

namespace quellix::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileLockTest, OneHolderAtATime) {
  const fs::path dir = testing::MakeScratchFolder("lock");
  const fs::path path = dir / "run.lock";
  bool busy = true;
  auto first = FileLock::TryLock(path, &busy);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(busy);
  EXPECT_EQ(FileLock::TryLock(path, &busy), nullptr);
  EXPECT_TRUE(busy);
  first.reset();
  EXPECT_NE(FileLock::TryLock(path, &busy), nullptr);
  EXPECT_FALSE(busy);

  // A lock that cannot be had for another reason is not taken for a busy one.
  EXPECT_EQ(FileLock::TryLock(dir / "missing" / "run.lock", &busy), nullptr);
  EXPECT_FALSE(busy);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quellix::platform
