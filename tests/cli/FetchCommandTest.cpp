// quellix-cli fetch, run as a program against the sample site (in-process).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SampleSite.h"

namespace {

using quellix::samplesite::SampleSite;
using quellix::samplesite::SampleSiteOptions;
using quellix::testing::ReadAll;
using quellix::testing::ScratchFolder;
using Outcome = quellix::testing::CliOutcome;

// Runs quellix-cli fetch against a sample site inside the test process, then checks exit status,
// output and the site's request log. SetUp must have the site listening before a case builds an
// address, since Url takes host and port from it. The runs of one case share a scratch folder,
// while gtest builds a new fixture, and so a new site and log, for each case. The timeout test
// stands outside the fixture because it needs a site with options of its own.
class FetchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    ASSERT_TRUE(site_.Start(0));
  }

  Outcome Run(const std::vector<std::string>& args) { return quellix::testing::RunCli(dir_.Path(), args); }
  std::string Url(const std::string& path) const { return "http://" + site_.HostPort() + path; }

  ScratchFolder dir_;
  SampleSite site_;
};

TEST_F(FetchCommandTest, PrintsThePage) {
  const Outcome page = Run({"fetch", Url("/soft/?t=qelb&c=FF2020&b=E3EEFD")});
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.out.find("background:#E3EEFD"), std::string::npos);
  ASSERT_EQ(site_.RequestLog().size(), 1u);
  EXPECT_EQ(site_.RequestLog()[0], "/soft/?t=qelb&c=FF2020&b=E3EEFD");

  // The whole output is compared with the body, so even one added newline would fail.
  const Outcome bytes = Run({"fetch", Url("/test/nul")});
  EXPECT_EQ(bytes.status, 0);
  EXPECT_EQ(bytes.out, quellix::samplesite::NulTestBody());
}

TEST_F(FetchCommandTest, ClosedPortExitsOneWithNoOutput) {
  // Built before Stop, so that it names the port the site was listening on.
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
  const std::string file = dir_ / "page.bin";
  const Outcome outcome = Run({"fetch", Url("/test/nul"), "--out", file});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadAll(file), quellix::samplesite::NulTestBody());

  // The value may also follow an equals sign, and the option may come before the address.
  EXPECT_EQ(Run({"fetch", "--out=" + (dir_ / "other.bin"), Url("/test/nul")}).status, 0);
}

TEST_F(FetchCommandTest, UnwritableOutFileExitsThree) {
  // Status 3 sets a failed write apart from a failed fetch (1) and bad arguments (2).
  const Outcome outcome = Run({"fetch", Url("/test/nul"), "--out", dir_ / "missing/folder/page.bin"});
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
  // Three of the four cases carry a usable address, so the empty log shows that arguments are
  // refused before any request goes out.
  EXPECT_TRUE(site_.RequestLog().empty());
}

TEST(FetchCommandNetworkTest, PageTimeoutOfTheProfileHolds) {
  // An item page that drips 64 bytes every 100 ms takes several seconds; the
  // profile allows one second a page.
  SampleSiteOptions slow;
  slow.faultPath = "/item.htm";
  slow.dripMs = 100;
  SampleSite site(slow);
  ASSERT_TRUE(site.Start(0));
  ScratchFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  quellix::testing::ShareTemplates(dir.Path());
  std::ofstream(dir / "config.ini", std::ios::binary) << "[Network]\r\npage_timeout_s=1\r\n";

  const Outcome outcome =
      quellix::testing::RunCli(dir.Path(), {"fetch", "http://" + site.HostPort() + "/item.htm?id=520000000002"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // The status is the same as for a closed port; only the message tells a timeout apart.
  EXPECT_NE(outcome.err.find("timed out"), std::string::npos) << outcome.err;
}

}  // namespace
