#include "core/settings/AppPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestPaths.h"

namespace quellix {
namespace {

TEST(AppPaths, BuildFolderKeepsEverythingBesideTheExecutable) {
  const AppPaths paths = AppPaths::ForAppDir(quellix::testing::BinDir());
  EXPECT_EQ(paths.appDir, quellix::testing::BinDir() + "/");
  EXPECT_EQ(paths.dataDir, paths.appDir);
  EXPECT_EQ(paths.configFile, paths.appDir + "config.ini");
}

// A folder given by the user holds everything, with or without templates.
TEST(AppPaths, AGivenFolderHoldsEverythingWhateverItHolds) {
  for (const std::string& dir : {std::string("/nowhere/quellix"), quellix::testing::BinDir() + "/"}) {
    const AppPaths paths = AppPaths::InFolder(dir);
    EXPECT_EQ(paths.appDir.back(), '/');
    EXPECT_EQ(paths.dataDir, paths.appDir) << dir;
    EXPECT_EQ(paths.configFile, paths.appDir + "config.ini") << dir;
  }
}

TEST(AppPaths, InstalledLayoutReadsShareAndKeepsConfigWithTheUser) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("quellix-paths-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/share/quellix/template");
  ::setenv("XDG_CONFIG_HOME", (root / "home/.config").string().c_str(), 1);

  const AppPaths paths = AppPaths::ForAppDir((root / "usr/bin").string());
  EXPECT_EQ(paths.dataDir, (root / "usr/share/quellix").string() + "/");
  EXPECT_EQ(paths.configFile, (root / "home/.config/quellix/config.ini").string());
  EXPECT_TRUE(fs::is_directory(root / "home/.config/quellix"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace quellix
