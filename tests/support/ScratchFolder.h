#pragma once

// A scratch folder of its own for the test that is running, and whole-file
// reading and writing for the tests that use one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/Utf8Path.h"

namespace quellix::testing {

// quellix-PREFIX-PID-SUITE-TEST under the system's temporary folder, emptied
// when it existed from an earlier run. The caller removes it afterwards.
inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quellix-" + prefix + "-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The names in a folder, sorted (hidden files included).
inline std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fixture whose tests each get a scratch folder, removed after the test.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeScratchFolder("test"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // UTF-8, as the program takes file names.
  std::string PathOf(const std::string& name) const { return platform::Utf8Text(dir_ / platform::Utf8Path(name)); }

  std::vector<std::string> FilesInDir() const { return NamesIn(dir_); }

  std::filesystem::path dir_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// File names as UTF-8 text.
inline std::string ReadAll(const std::string& path) {
  return ReadAll(platform::Utf8Path(path));
}
inline std::string ReadAll(const char* path) {
  return ReadAll(platform::Utf8Path(path));
}
inline void WriteAll(const std::string& path, const std::string& text) {
  WriteAll(platform::Utf8Path(path), text);
}
inline void WriteAll(const char* path, const std::string& text) {
  WriteAll(platform::Utf8Path(path), text);
}

}  // namespace quellix::testing
