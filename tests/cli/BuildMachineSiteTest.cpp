// quellix-cli against a sample site of another build of the same sources:
// scripts/check-windows starts the Linux build's quellix-samplesite on
// 127.0.0.1 and names it in QUELLIX_OTHER_SAMPLESITE (HOST:PORT) for the
// Windows tests. Collections and a conversion against it give the same
// bytes as against the sample site inside this test program. Without that
// variable there is no other site and the tests skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleSite.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

using samplesite::Catalogue;
using samplesite::SampleSite;
using testing::CliOutcome;
using testing::ReadAll;
using testing::RunCli;
using testing::ScratchFolder;

// A program folder of its own for each run: templates, config.ini and the secret file.
void PrepareAppDir(const ScratchFolder& dir) {
  quellix::testing::ShareTemplates(dir.Path());
  std::ofstream(dir / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n";
  std::ofstream(dir / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
}

class BuildMachineSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* other = std::getenv("QUELLIX_OTHER_SAMPLESITE");
    if (other == nullptr || *other == '\0') GTEST_SKIP() << "QUELLIX_OTHER_SAMPLESITE names no sample site";
    other_ = other;
    ASSERT_TRUE(site_.Start(0));
  }

  // The same command against both sites: what it printed, then each export
  // file's bytes, with the site's address as SITE and the folder as DIR.
  struct Both {
    CliOutcome other, own;
  };
  Both RunOnBoth(const std::vector<std::string>& args, const std::string* input = nullptr) {
    Both both;
    for (const std::string& host : {other_, site_.HostPort()}) {
      ScratchFolder dir;
      PrepareAppDir(dir);
      std::vector<std::string> all = {"--all-hosts", host};
      for (std::string arg : args) {
        if (const std::size_t at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir.Path());
        all.push_back(arg);
      }
      CliOutcome outcome = RunCli(dir.Path(), all, input);
      for (const char* name : {"rows.csv", "rows.js"})
        outcome.out += "\n" + std::string(name) + ":\n" + ReadAll(dir / name);
      // The links name the site's own address, the messages the folder: the same names for both.
      for (const auto& [name, as] : {std::pair<std::string, std::string>{host, "SITE"}, {dir.Path(), "DIR"}}) {
        for (std::size_t at = 0; (at = outcome.out.find(name, at)) != std::string::npos; at += as.size())
          outcome.out.replace(at, name.size(), as);
      }
      (host == other_ ? both.other : both.own) = outcome;
    }
    return both;
  }

  std::string other_;
  SampleSite site_;
};

TEST_F(BuildMachineSiteTest, CollectionsGiveTheSameExports) {
  const std::vector<std::string> exports = {"--export", "csv:{dir}/rows.csv", "--export", "json:{dir}/rows.js"};
  for (const std::vector<std::string>& source :
       {std::vector<std::string>{"--source", "pages"},
        std::vector<std::string>{"--source", "api", "--app-secret-file", "{dir}/secret.txt"}}) {
    std::vector<std::string> args = {"collect", "--set", "m_pid=mm_1_2_3"};
    args.insert(args.end(), source.begin(), source.end());
    args.insert(args.end(), exports.begin(), exports.end());
    const Both both = RunOnBoth(args);
    EXPECT_EQ(both.other.status, 0) << source[1] << "\n" << both.other.err;
    EXPECT_EQ(both.own.status, 0) << source[1] << "\n" << both.own.err;
    EXPECT_GT(testing::CountOf(both.other.out, "\r\n"), 40) << source[1] << both.other.out;
    EXPECT_EQ(both.other.out, both.own.out) << source[1];
  }
}

TEST_F(BuildMachineSiteTest, AConversionGivesTheSameText) {
  const samplesite::SampleSiteOptions options;
  const Catalogue catalogue(options.seed, options.items);
  std::string text = "【今日】\r\n";
  for (std::size_t i = 0; i < 3; ++i)
    text += "https://item.taobao.com/item.htm?id=" + std::to_string(catalogue.Items()[i].id) + "\r\n";
  const Both both = RunOnBoth({"convert", "--set", "m_pid=mm_1_2_3", "--app-secret-file", "{dir}/secret.txt"}, &text);
  EXPECT_EQ(both.other.status, both.own.status) << both.other.err;
  EXPECT_NE(both.other.out.find("https://s.click.taobao.com/"), std::string::npos) << both.other.out << both.other.err;
  EXPECT_EQ(both.other.out, both.own.out);
}

}  // namespace
}  // namespace quellix
