#pragma once

// A scratch folder of its own for each test of the platform seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

namespace quellix::testing {

namespace fs = std::filesystem;

class PlatformScratchTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeScratchFolder("platform"); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path PathOf(const std::string& name) const { return dir_ / name; }

  // The names in a folder, sorted (hidden temporary files included).
  static std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

}  // namespace quellix::testing
