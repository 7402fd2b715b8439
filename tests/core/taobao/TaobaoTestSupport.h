#pragma once

// Pieces shared by the Taobao tests: a fetcher serving canned pages, tool
// pages built around XML, fixture and file reading, a scratch folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/fetch/PageFetcher.h"
#include "samplesite/SampleText.h"
#include "support/TestPaths.h"

namespace quellix::test {

// Serves pages from a map (unknown addresses give empty text), records every
// request and, like the real fetcher, gives empty text while a stop is set.
class FakeFetcher : public PageFetcher {
 public:
  std::string FetchPage(const std::string& url) override {
    requests.push_back(url);
    if (onRequest) onRequest(url);
    if (stop != nullptr && (stop->stopRequested || stop->abortRequested)) return {};
    auto sequence = sequences.find(url);
    if (sequence != sequences.end() && !sequence->second.empty()) {
      std::string page = sequence->second.front();
      sequence->second.erase(sequence->second.begin());
      return page;
    }
    auto it = pages.find(url);
    return it == pages.end() ? std::string() : it->second;
  }
  int CountOf(const std::string& url) const {
    int n = 0;
    for (const std::string& r : requests) n += r == url;
    return n;
  }

  std::map<std::string, std::string> pages;
  std::map<std::string, std::vector<std::string>> sequences;  // answers given once each, before pages
  std::vector<std::string> requests;
  std::function<void(const std::string&)> onRequest;
  StopFlags* stop = nullptr;
};

// A tool page (UTF-8) that shows the XML answer between the two markers.
inline std::string ToolPage(const std::string& xmlUtf8) {
  return "<html><head><title>tool</title></head><body><div id=\"result\">^|^" + samplesite::HtmlEscape(xmlUtf8) +
         "^|^</div></body></html>";
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string Fixture(const std::string& name) {
  return ReadFile(std::filesystem::path(quellix::testing::TestDataDir()) / "taobao" / name);
}

// A fresh folder per test, removed afterwards.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quellix-taobao-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace quellix::test
