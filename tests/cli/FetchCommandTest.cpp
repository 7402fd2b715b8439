// quellix-cli fetch, run as a program against the sample site (in-process).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "samplesite/SamplePages.h"
#include "samplesite/SampleSite.h"

namespace {

using quellix::samplesite::SampleSite;

struct Outcome {
  int status = -1;
  std::string out;
};

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

class FetchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quellix-cli-fetch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(site_.Start(0));
  }
  void TearDown() override { std::system(("rm -rf " + ShellQuoted(dir_)).c_str()); }

  // Runs quellix-cli with the scratch folder as its program folder; standard
  // error is dropped.
  Outcome Run(const std::vector<std::string>& args) {
    std::string command = ShellQuoted(std::string(QUELLIX_BIN_DIR) + "/quellix-cli") + " --appdir " + ShellQuoted(dir_);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    command += " 2>/dev/null";
    Outcome outcome;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    const int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
  }

  std::string Url(const std::string& path) const { return "http://" + site_.HostPort() + path; }

  std::string dir_;
  SampleSite site_;
};

TEST_F(FetchCommandTest, PrintsThePage) {
  const Outcome page = Run({"fetch", Url("/soft/?t=qelb&c=FF2020&b=E3EEFD")});
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.out.find("background:#E3EEFD"), std::string::npos);
  ASSERT_EQ(site_.RequestLog().size(), 1u);
  EXPECT_EQ(site_.RequestLog()[0], "/soft/?t=qelb&c=FF2020&b=E3EEFD");

  const Outcome bytes = Run({"fetch", Url("/test/nul")});
  EXPECT_EQ(bytes.status, 0);
  EXPECT_EQ(bytes.out, quellix::samplesite::NulTestBody());
}

TEST_F(FetchCommandTest, ClosedPortExitsOneWithNoOutput) {
  const std::string url = Url("/soft/");
  site_.Stop();
  const Outcome outcome = Run({"fetch", url});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
}

TEST_F(FetchCommandTest, EmptyOrErrorAnswerExitsOne) {
  for (const char* path : {"/test/empty", "/no/such/page.htm"}) {
    const Outcome outcome = Run({"fetch", Url(path)});
    EXPECT_EQ(outcome.status, 1) << path;
    EXPECT_EQ(outcome.out, "") << path;
  }
}

TEST_F(FetchCommandTest, OutFileGetsTheBodyBytes) {
  const std::string file = dir_ + "/page.bin";
  const Outcome outcome = Run({"fetch", Url("/test/nul"), "--out", file});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, quellix::samplesite::NulTestBody());

  EXPECT_EQ(Run({"fetch", "--out=" + dir_ + "/other.bin", Url("/test/nul")}).status, 0);
}

TEST_F(FetchCommandTest, UnwritableOutFileExitsThree) {
  const Outcome outcome = Run({"fetch", Url("/test/nul"), "--out", dir_ + "/missing/folder/page.bin"});
  EXPECT_EQ(outcome.status, 3);
}

TEST_F(FetchCommandTest, BadArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"fetch"},
      {"fetch", Url("/soft/"), Url("/soft/")},
      {"fetch", Url("/soft/"), "--out"},
      {"fetch", Url("/soft/"), "--bogus"},
  };
  for (const auto& args : cases) EXPECT_EQ(Run(args).status, 2) << args.size();
  EXPECT_TRUE(site_.RequestLog().empty());
}

}  // namespace
