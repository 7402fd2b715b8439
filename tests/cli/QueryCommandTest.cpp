// quellix-cli query: the query of the profile's conditions and --set overrides.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;

// GoogleTest builds a new fixture for each test, so the folder starts out fresh. out and err hold
// the last run alone, because Cli overwrites both.
class QueryCommandTest : public ::testing::Test {
 protected:
  // Runs quellix-cli --config DIR/config.ini ARGS...
  int Cli(std::vector<std::string> args) {
    // The option goes in front of the subcommand, so Cli({"query"}) runs as --config
    // DIR/config.ini query.
    args.insert(args.begin(), {"--config", dir / "config.ini"});
    const testing::CliOutcome outcome = testing::RunCli(dir.Path(), args);
    out = outcome.out;
    err = outcome.err;
    return outcome.status;
  }

  testing::ScratchFolder dir;
  std::string out;
  std::string err;
};

TEST_F(QueryCommandTest, FirstStartQuery) {
  EXPECT_EQ(Cli({"query"}), 0);
  EXPECT_EQ(out, "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20\n");
  // Without a profile the query comes from the defaults, and asking for it must not create the
  // file.
  EXPECT_FALSE(fs::exists(dir / "config.ini"));
}

TEST_F(QueryCommandTest, ProfileAndOverridesWithoutWritingTheFile) {
  const std::string profile =
      Gbk("[Condition]\r\nm_key=旧词\r\nm_sc=9\r\nm_ec=2\r\nm_mall=1\r\n[Collection]\r\nloc=1\r\n[Other]\r\nx=1\r\n");
  // The unnamed stream closes at the end of the statement, so the profile is complete on disk
  // before the run. Binary mode keeps its CRLFs as written for the byte comparison below.
  std::ofstream(dir / "config.ini", std::ios::binary) << profile;
  EXPECT_EQ(Cli({"query", "--set", "m_key=连衣裙", "--set", "m_cid=3", "--set=volume=1", "--set", "m_scom=20", "--set",
                 "m_ecom=5", "--set", "m_loc=3"}),
            0)
      << err;
  // Both ranges are given high end first and come out in order: m_scom=20 with m_ecom=5 gives
  // conts=5&conte=20, and m_sc=9 with m_ec=2 gives rs=3&re=10. The m_key override replaces the
  // saved word.
  EXPECT_EQ(out, "q=连衣裙&cat=33&advsort=advtaobao&rs=3&re=10&conts=5&conte=20&loc=北京&user_type=1\n");
  EXPECT_EQ(ReadAll(dir / "config.ini"), profile);
}

TEST_F(QueryCommandTest, UsageErrors) {
  EXPECT_EQ(Cli({"query", "--set", "m_et=12x"}), 2);
  EXPECT_NE(err.find("m_et: '12x' is not a valid integer value"), std::string::npos) << err;
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Cli({"query", "--set", "m_nothing=1"}), 2);
  EXPECT_NE(err.find("m_nothing"), std::string::npos) << err;
  // A well-formed integer is refused too when it lies outside the range of its key.
  EXPECT_EQ(Cli({"query", "--set", "m_cid=94"}), 2);
  EXPECT_EQ(Cli({"query", "--set"}), 2);
  EXPECT_EQ(Cli({"query", "more"}), 2);
}

}  // namespace
}  // namespace quellix
