// quellix-cli collect --source api against the sample site's gateway, run as
// a program: the secret from a file or the environment, exports, and exit
// status 4 with the platform's code and message when it refuses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CliRunner.h"
#include "core/text/Gbk.h"
#include "samplesite/SampleSite.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using testing::CliOutcome;
using testing::ReadAll;
using testing::RunCli;
using testing::ScratchFolder;

int Lines(const std::string& text) {
  return testing::CountOf(text, "\r\n");
}

class ApiCollectTest : public ::testing::Test {
 protected:
  void StartSite(SampleSiteOptions options = {}) {
    ASSERT_FALSE(dir_.Path().empty());
    site_ = std::make_unique<SampleSite>(options);
    ASSERT_TRUE(site_->Start(0));
    // A program folder with templates keeps its config.ini beside itself.
    testing::ShareTemplates(dir_.Path());
    std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n";
    std::ofstream(dir_ / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
  }

  CliOutcome Collect(std::vector<std::string> args) {
    args.insert(args.begin(), {"--all-hosts", site_->HostPort(), "collect", "--set", "m_pid=mm_1_2_3"});
    return RunCli(dir_.Path(), args);
  }

  bool AskedTheGateway() const {
    for (const std::string& target : site_->RequestLog()) {
      if (target.rfind("/router/rest?", 0) == 0) return true;
    }
    return false;
  }

  // Nothing of the secret in what the program said or wrote.
  void ExpectNoSecret(const CliOutcome& outcome, const std::string& file) {
    for (const std::string& text : {outcome.out, outcome.err, ReadAll(file)}) {
      EXPECT_EQ(text.find(samplesite::kDemoAppSecret), std::string::npos);
    }
  }

  ScratchFolder dir_;
  std::unique_ptr<SampleSite> site_;
};

TEST_F(ApiCollectTest, CollectsFromTheGatewayWithASecretFile) {
  StartSite();
  const std::string csv = dir_ / "out.csv";
  const CliOutcome outcome =
      Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--export", "csv:" + csv});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find(Utf8FromGbk(Gbk("已采集 40 条商品数据"))), std::string::npos) << outcome.out;
  const std::string written = ReadAll(csv);
  EXPECT_EQ(Lines(written), 41);
  EXPECT_EQ(
      written.substr(0, written.find("\r\n")),
      Gbk("\"商品标题\",\"图片地址\",\"商品价格\",\"卖家昵称\",\"商品佣金\",\"佣金比率\",\" 推广量\",\"已支佣金\","
          "\"商品网址\",\"店铺网址\",\"推广链接\""));
  EXPECT_NE(written.find("/click?e=520000000001&adzone=3"), std::string::npos);  // the answer's click link
  ExpectNoSecret(outcome, csv);
  bool sawGateway = false;
  for (const std::string& target : site_->RequestLog())
    sawGateway = sawGateway || target.rfind("/router/rest?", 0) == 0;
  EXPECT_TRUE(sawGateway);
}

TEST_F(ApiCollectTest, SourceAndSecretFromConfigAndEnvironment) {
  StartSite();
  std::ofstream(dir_ / "config.ini", std::ios::binary)
      << "[OpenPlatform]\r\nsource=api\r\napp_key=12345678\r\nsign_method=hmac-sha256\r\n";
  ::setenv("QUELLIX_APP_SECRET", samplesite::kDemoAppSecret, 1);
  const CliOutcome outcome = Collect({"--export", "csv:" + (dir_ / "env.csv")});
  ::unsetenv("QUELLIX_APP_SECRET");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Lines(ReadAll(dir_ / "env.csv")), 41);
  EXPECT_TRUE(AskedTheGateway());

  // --source pages wins over the file: no gateway request.
  site_->ClearRequestLog();
  const CliOutcome pages = Collect({"--source", "pages", "--export", "csv:" + (dir_ / "pages.csv")});
  ASSERT_EQ(pages.status, 0) << pages.err;
  EXPECT_FALSE(AskedTheGateway());
}

TEST_F(ApiCollectTest, RefusalsExitWithFourKeepingTheRowsBefore) {
  SampleSiteOptions options;
  options.gateway.limitAfter = 1;
  options.gateway.banSeconds = 3600;
  StartSite(options);
  const std::string csv = dir_ / "ban.csv";
  const CliOutcome banned = Collect(
      {"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--set", "m_pagesize=5", "--export", "csv:" + csv});
  EXPECT_EQ(banned.status, 4) << banned.err;
  EXPECT_NE(banned.err.find("the platform refused: code 7 App Call Limited"), std::string::npos) << banned.err;
  EXPECT_NE(banned.err.find("限制还要持续 3600 秒"), std::string::npos) << banned.err;
  EXPECT_EQ(Lines(ReadAll(csv)), 101);  // the first hundred rows are exported
  ExpectNoSecret(banned, csv);
}

TEST_F(ApiCollectTest, PermissionRefusedExitsWithFourAndWritesNothing) {
  SampleSiteOptions options;
  options.gateway.noPermission = true;
  StartSite(options);
  const CliOutcome outcome =
      Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--export", "csv:" + (dir_ / "none.csv")});
  EXPECT_EQ(outcome.status, 4);
  EXPECT_NE(outcome.err.find("code 11 Insufficient isv permissions (isv.permission-api-package-limit"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("开放平台控制台"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(dir_ / "none.csv"));
}

TEST_F(ApiCollectTest, UnusableSetupIsAUsageError) {
  StartSite();
  struct Case {
    std::vector<std::string> args;
    const char* words;
  };
  for (const Case& c : {Case{{"--set", "m_pid=12_34"}, "mm_A_B_C"}, Case{{}, "QUELLIX_APP_SECRET"},
                        Case{{"--app-secret-file", dir_ / "missing.txt"}, "cannot read the secret file"},
                        Case{{"--source", "web"}, "--source wants api or pages"}}) {
    std::vector<std::string> args = {"--source", "api"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--export", "csv:" + (dir_ / "x.csv")});
    ::unsetenv("QUELLIX_APP_SECRET");
    const CliOutcome outcome = Collect(args);
    EXPECT_EQ(outcome.status, 2) << c.words;
    EXPECT_NE(outcome.err.find(c.words), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace quellix
