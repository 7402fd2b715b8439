// quellix-cli taobao with an app key and a secret: the items come from the
// sample site's gateway instead of the tool page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliRunner.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleGateway.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using testing::CliOutcome;
using testing::CountOf;
using testing::RunCli;
using testing::ScratchFolder;

// Runs the command against a sample site of its own per test. The profile from SetUp already has
// the app key, so the secret file decides whether a run can take the API route.
class TaobaoApiCommandTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a site that
  // did not start.
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    ASSERT_TRUE(site_.Start(0));
    std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n";
    // The line end after the secret must not count as part of it, or the signature would not match
    // at the gateway.
    std::ofstream(dir_ / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
    // fs::permissions replaces the whole mode by default, which leaves read and write for the
    // owner and nothing for others.
    fs::permissions(dir_ / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
  }
  CliOutcome Taobao(std::vector<std::string> args, const std::string& addresses) {
    // site_.HostPort() is read at call time, after SetUp has started the site, and --all-hosts
    // sends the requests there.
    args.insert(args.begin(), {"--all-hosts", site_.HostPort(), "taobao"});
    return RunCli(dir_.Path(), args, &addresses);
  }
  // A run on the API route writing tb.csv and the log run.log.
  CliOutcome ApiTaobao(const std::string& addresses) {
    return Taobao({"--out", dir_ / "tb.csv", "--log", Log(), "--app-secret-file", dir_ / "secret.txt", "-"}, addresses);
  }
  std::string Log() const { return dir_ / "run.log"; }
  // Counts the logged requests whose target contains part, each at most once since the comparison
  // adds 0 or 1. A count of 0 is how the tests prove that a route was not used.
  std::size_t Requests(const std::string& part) const {
    std::size_t n = 0;
    for (const std::string& target : site_.RequestLog()) n += target.find(part) != std::string::npos;
    return n;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ScratchFolder dir_;
  samplesite::SampleSite site_;
};

TEST_F(TaobaoApiCommandTest, TheSecretFileTurnsTheRunToTheApi) {
  // One bare id and one share text with the link between other words: both forms have to yield an
  // item.
  const std::string addresses = "520000000001\n【淘宝】 https://a.m.taobao.com/i520000000002.htm 「标题」\n";
  const CliOutcome outcome = ApiTaobao(addresses);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("2 of 2 addresses"), std::string::npos) << outcome.out;
  // The two ids share a single gateway call, so a count of 2 would mean one call per item.
  EXPECT_EQ(Requests("method=taobao.tbk.item.info.upgrade.get"), 1u);
  EXPECT_EQ(Requests("/apitools/"), 0u);
  // The length 2 keeps the zero byte in the string, which would otherwise end after the tab. The
  // pair is a tab in UTF-16LE, and 3 × 44 is 44 tabs on the heading line and on each of the two
  // item lines.
  EXPECT_EQ(CountOf(ReadAll(dir_ / "tb.csv"), std::string("\t\0", 2)), 3 * 44);
  const std::string logText = ReadAll(Log());
  EXPECT_NE(logText.find("which stay empty"), std::string::npos) << logText;
  // The secret must appear neither in the log nor in the error output, even on a run that
  // succeeds.
  EXPECT_EQ(logText.find(samplesite::kDemoAppSecret), std::string::npos);
  EXPECT_EQ(outcome.err.find(samplesite::kDemoAppSecret), std::string::npos);
}

TEST_F(TaobaoApiCommandTest, ShortLinksAndPasswordsAreResolved) {
  // Three kinds of input: a short link carrying an item id in base 62, a share password, and a
  // short link that leads away from the shop and so gives no item.
  const std::string addresses = "https://m.tb.cn/h." + samplesite::Base62(520000000001) + "\n" +
                                samplesite::SamplePassword(520000000002) + "\nhttps://m.tb.cn/h.away\n";
  const CliOutcome outcome = ApiTaobao(addresses);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("2 of 3 addresses"), std::string::npos) << outcome.out;
  // The target of the third link is read but not requested. The log still names both the link and
  // where it leads, so the user can tell which address was dropped.
  EXPECT_EQ(Requests("/landing"), 0u);
  const std::string logText = ReadAll(Log());
  EXPECT_NE(logText.find("https://m.tb.cn/h.away"), std::string::npos) << logText;
  EXPECT_NE(logText.find("www.example.com/landing"), std::string::npos) << logText;
}

TEST_F(TaobaoApiCommandTest, WithoutAnAppKeyThePageRouteStays) {
  // Overwrites the profile from SetUp: the section stays, the app key is gone.
  std::ofstream(dir_ / "config.ini", std::ios::binary | std::ios::trunc) << "[OpenPlatform]\r\n";
  const std::string addresses = "520000000001\n";
  const CliOutcome pages = Taobao({"--out", dir_ / "tb.csv", "-"}, addresses);
  ASSERT_EQ(pages.status, 0) << pages.err;
  EXPECT_EQ(Requests("method=taobao.tbk.item.info.upgrade.get"), 0u);
  EXPECT_GE(Requests("/apitools/"), 1u);
  // A secret file without an app key to go with it is a mistake of the command line.
  const CliOutcome lonely =
      Taobao({"--out", dir_ / "tb.csv", "--app-secret-file", dir_ / "secret.txt", "-"}, addresses);
  EXPECT_EQ(lonely.status, 2);
  // The message has to name the section in which the app key belongs.
  EXPECT_NE(lonely.err.find("[OpenPlatform]"), std::string::npos) << lonely.err;
}

}  // namespace
}  // namespace quellix
