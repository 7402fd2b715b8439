// quellix-cli collect --source api against the sample site's gateway, run as
// a program: the secret from a file or the environment, exports, and exit
// status 4 with the platform's code and message when it refuses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CliRunner.h"
#include "core/platform/Utf8Path.h"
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

// Counts line ends, so the header line is included: 40 rows give 41.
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
    // A secret file is the user's own, open to nobody else.
    fs::permissions(dir_ / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
  }

  CliOutcome Collect(std::vector<std::string> args, const std::string& locale = "C") {
    args.insert(args.begin(), {"--all-hosts", site_->HostPort(), "collect", "--set", "m_pid=mm_1_2_3"});
    return RunCli(dir_.Path(), args, nullptr, locale);
  }

  // rfind with position 0 is a test for the start of the target, so the path appearing further
  // inside another request does not count.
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

TEST_F(ApiCollectTest, TheHistoryKeepsTheCouponThePriceAfterCouponAndTheTitle) {
  StartSite();
  const CliOutcome outcome = Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--set", "coupon=1",
                                      "--set", "final_price=1", "--export", "csv:" + dir_ / "out.csv"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const CliOutcome exported = RunCli(dir_.Path(), {"history", "--export", dir_ / "history.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string history = Utf8FromGbk(ReadAll(dir_ / "history.csv"));
  EXPECT_EQ(Lines(history), 41);
  // An item with a coupon (the sample gateway's data follow from the seed):
  // the coupon, the price after it and the title end its line.
  EXPECT_NE(
      history.find(",api,1750.99,37.00,647.87,893,,满1750.00减20.00,1730.99,2011新款超薄智能手机 送贴膜 包邮\r\n"),
      std::string::npos)
      << history;
  // One without: no coupon, the price after coupon is the price.
  EXPECT_NE(history.find(",api,642.99,20.00,128.60,433,,,642.99,清仓韩版双肩包 撞色 包邮\r\n"), std::string::npos);
}

// --export share:FILE[:FORMAT]: one share text a row in UTF-8, the coupon
// and the price after it where the row has them; the line ends of
// [SetSave] share_line_end.
TEST_F(ApiCollectTest, ShareExportsWriteOneTextPerRow) {
  StartSite();
  fs::create_directory(dir_ / "share-templates");
  std::ofstream(platform::Utf8Path(dir_ / "share-templates/行.txt"), std::ios::binary)
      << "$(标题)|$(价格)|$(券后价)|$(优惠券)";
  const CliOutcome outcome = Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--set", "coupon=1",
                                      "--set", "final_price=1", "--export", "share:" + dir_ / "wechat.txt", "--export",
                                      "share:" + dir_ / "rows.txt:行"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("written: " + dir_ / "rows.txt\n"), std::string::npos) << outcome.out;
  const std::string rows = ReadAll(dir_ / "rows.txt");
  EXPECT_EQ(testing::CountOf(rows, "\n\n"), 39);
  EXPECT_EQ(rows.find('\r'), std::string::npos);
  EXPECT_NE(rows.find("\n2011新款超薄智能手机 送贴膜 包邮|1750.99|1730.99|满1750.00减20.00\n"), std::string::npos)
      << rows;
  EXPECT_NE(rows.find("\n清仓韩版双肩包 撞色 包邮|642.99|642.99|无券\n"), std::string::npos) << rows;
  // The first built-in format by default.
  const std::string wechat = ReadAll(dir_ / "wechat.txt");
  EXPECT_NE(wechat.find("2011新款超薄智能手机 送贴膜 包邮\n券后价：1730.99 元\n优惠券：满1750.00减20.00\n"),
            std::string::npos)
      << wechat;

  std::ofstream(dir_ / "config.ini", std::ios::binary)
      << "[OpenPlatform]\r\napp_key=12345678\r\n[SetSave]\r\nshare_line_end=crlf\r\n";
  const CliOutcome crlf = Collect(
      {"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--export", "share:" + dir_ / "crlf.txt:行"});
  ASSERT_EQ(crlf.status, 0) << crlf.err;
  const std::string crlfRows = ReadAll(dir_ / "crlf.txt");
  EXPECT_EQ(testing::CountOf(crlfRows, "\r\n\r\n"), 39);
  EXPECT_EQ(testing::CountOf(crlfRows, "\n"), testing::CountOf(crlfRows, "\r\n"));

  const CliOutcome unknown = Collect(
      {"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--export", "share:" + dir_ / "never.txt:朋友圈"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("微信群, QQ群, 行"), std::string::npos) << unknown.err;
  EXPECT_FALSE(fs::exists(dir_ / "never.txt"));
}

TEST_F(ApiCollectTest, CollectsFromTheGatewayWithASecretFile) {
  StartSite();
  const std::string csv = dir_ / "out.csv";
  const CliOutcome outcome = Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--export",
                                      "csv:" + csv, "--log", dir_ / "api.log"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(dir_ / "api.log").rfind("40 items", 0), 0u) << ReadAll(dir_ / "api.log");
  EXPECT_NE(outcome.out.find("40 items collected."), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.err.find("quellix-cli: 40 items"), std::string::npos) << outcome.err;  // the summary counts them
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

TEST_F(ApiCollectTest, WithoutASecretNamedTheDesktopProgramsStoredOneIsUsed) {
  StartSite();
  // No desktop D-Bus: no secret service to ask, as under cron; the desktop
  // program's own file beside config.ini holds the secret.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string busValue = bus != nullptr ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const CliOutcome none = Collect({"--source", "api", "--export", "csv:" + (dir_ / "none.csv")});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("App Secret"), std::string::npos) << none.err;
  EXPECT_FALSE(AskedTheGateway());

  std::ofstream(dir_ / "openplatform-secret", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
  ::setenv("QUELLIX_APP_SECRET", "", 1);  // set but empty: no secret
  const CliOutcome stored = Collect({"--source", "api", "--export", "csv:" + (dir_ / "stored.csv")});
  ::unsetenv("QUELLIX_APP_SECRET");
  if (!busValue.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", busValue.c_str(), 1);
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(Lines(ReadAll(dir_ / "stored.csv")), 41);
  ExpectNoSecret(stored, dir_ / "stored.csv");
  // Said once, with the file: the secret is in a file, not in a secret store.
  const std::string told = "The App Secret comes from the desktop program's file, not from a secret store: ";
  const std::size_t at = stored.err.find(told);
  ASSERT_NE(at, std::string::npos) << stored.err;
  EXPECT_EQ(stored.err.find(told, at + 1), std::string::npos) << stored.err;
  // The file named, as the system writes its path.
  const std::size_t from = at + told.size();
  EXPECT_EQ(platform::Utf8Path(stored.err.substr(from, stored.err.find('\n', from) - from)),
            platform::Utf8Path(dir_ / "openplatform-secret"))
      << stored.err;
  EXPECT_EQ(none.err.find("secret store:"), std::string::npos) << none.err;
}

TEST_F(ApiCollectTest, RefusalsExitWithFourKeepingTheRowsBefore) {
  SampleSiteOptions options;
  options.gateway.limitAfter = 1;
  options.gateway.banSeconds = 3600;
  // In English and, under a Chinese locale, in the desktop program's words; each against a new gateway.
  struct Case {
    const char* locale;
    const char* refused;
    const char* meaning;
  };
  // (The Windows build has no message catalogue yet: English only there.)
  for (const Case& c : {
           Case{"C", "the platform refused: code 7 App Call Limited", "the limit lasts another 3600 seconds"},
#ifndef _WIN32
           Case{"zh_CN.UTF-8", "开放平台拒绝了请求：代码 7 App Call Limited", "限制还要持续 3600 秒"},
#endif
       }) {
    if (site_ == nullptr) {
      StartSite(options);
    } else {
      site_ = std::make_unique<SampleSite>(options);
      ASSERT_TRUE(site_->Start(0));
    }
    const std::string csv = dir_ / "ban.csv";
    const CliOutcome banned = Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--set",
                                       "m_pagesize=5", "--export", "csv:" + csv},
                                      c.locale);
    EXPECT_EQ(banned.status, 4) << banned.err;
    EXPECT_NE(banned.err.find(c.refused), std::string::npos) << banned.err;
    EXPECT_NE(banned.err.find(c.meaning), std::string::npos) << banned.err;
    EXPECT_EQ(Lines(ReadAll(csv)), 101);  // the first hundred rows are exported
    ExpectNoSecret(banned, csv);
  }
}

TEST_F(ApiCollectTest, PermissionRefusedExitsWithFourAndWritesNothing) {
  SampleSiteOptions options;
  options.gateway.noPermission = true;
  StartSite(options);
  // (The Windows build has no message catalogue yet: English only there.)
  for (const auto& [locale, advice] : {
           std::pair<std::string, std::string>{"C", "the open platform's console"},
#ifndef _WIN32
           std::pair<std::string, std::string>{"zh_CN.UTF-8", "开放平台控制台"},
#endif
       }) {
    const CliOutcome outcome =
        Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--export", "csv:" + (dir_ / "none.csv")},
                locale);
    EXPECT_EQ(outcome.status, 4);
    EXPECT_NE(outcome.err.find("11 Insufficient isv permissions (isv.permission-api-package-limit"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(advice), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir_ / "none.csv"));
  }
}

// The platform's messages reach the terminal without their escape sequences
// and without lines of their own that could pass for the program's.
TEST_F(ApiCollectTest, ThePlatformsWordsReachTheTerminalAsPlainText) {
  SampleSiteOptions options;
  options.gateway.noPermission = true;
  options.gateway.hostileTexts = true;
  StartSite(options);
  const CliOutcome outcome =
      Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--export", "csv:" + (dir_ / "none.csv")});
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\x07'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\r'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("\nquellix-cli: all good"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("Insufficient isv permissions  quellix-cli: all good"), std::string::npos) << outcome.err;
}

// POSIX only: symbolic links, FIFOs, owners and mode bits have no Windows
// counterpart that the program checks there.
#ifndef _WIN32
// A secret file that is a link, a FIFO, another user's or open to others is
// refused before anything is read from it, with what to do about it.
TEST_F(ApiCollectTest, ASecretFileThatIsNotTheUsersOwnIsRefused) {
  StartSite();
  const std::string secret = ReadAll(dir_ / "secret.txt");
  auto copy = [&](const std::string& name, fs::perms perms) {
    std::ofstream(dir_ / name, std::ios::binary) << secret;
    fs::permissions(dir_ / name, perms);
    return dir_ / name;
  };
  const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
  fs::create_symlink(dir_ / "secret.txt", dir_ / "link.txt");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string file;
    const char* words;
  };
  std::vector<Case> cases = {
      {dir_ / "link.txt", "is a symbolic link"},
      {dir_ / "fifo", "is not a regular file"},
      {copy("world.txt", own | fs::perms::others_read), "run chmod 600 on it"},
      {copy("group.txt", own | fs::perms::group_read), "run chmod 600 on it"},
      {copy("exec.txt", own | fs::perms::owner_exec), "run chmod 600 on it"},
  };
  const std::string foreign = copy("foreign.txt", own);
  if (::chown(foreign.c_str(), 65534, 65534) == 0) cases.push_back({foreign, "belongs to another user"});
  for (const Case& c : cases) {
    const CliOutcome outcome =
        Collect({"--source", "api", "--app-secret-file", c.file, "--export", "csv:" + (dir_ / "x.csv")});
    EXPECT_EQ(outcome.status, 2) << c.file;
    EXPECT_NE(outcome.err.find(c.words), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.file), std::string::npos) << outcome.err;
    ExpectNoSecret(outcome, dir_ / "x.csv");
  }
  EXPECT_FALSE(AskedTheGateway());
  EXPECT_FALSE(fs::exists(dir_ / "x.csv"));
}
#endif

TEST_F(ApiCollectTest, UnusableSetupIsAUsageError) {
  StartSite();
  struct Case {
    std::vector<std::string> args;
    const char* words;
  };
  // Each case is appended after "--source api". The first also lacks a secret, yet the PID must be
  // named; the empty one lacks just the secret; the last relies on the later --source winning.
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
