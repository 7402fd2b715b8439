// quellix-cli query: the query of the profile's conditions and --set overrides.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CollectTestSupport.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened, so a check for empty content does not
// prove that the file exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own temporary folder for config.ini and for the captured output, so no
// profile carries over from one test to the next.
class QueryCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal: mkdtemp writes the unique name over the X
    // characters.
    char pattern[] = "/tmp/quellix-query-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs quellix-cli with the arguments (already quoted for the shell).
  int Cli(const std::string& arguments) {
    // The paths are in single quotes, but arguments goes in as it stands and the shell splits it
    // into words.
    const std::string command = std::string("'") + QUELLIX_BIN_DIR + "/quellix-cli' --config '" +
                                (dir / "config.ini").string() + "' " + arguments + " >'" + (dir / "out").string() +
                                "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    out = ReadFile(dir / "out");
    err = ReadFile(dir / "err");
    // The exit code of the command, or -1 if it did not exit normally, for instance after a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  std::string out;
  std::string err;
};

TEST_F(QueryCommandTest, FirstStartQuery) {
  EXPECT_EQ(Cli("query"), 0);
  EXPECT_EQ(out, "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20\n");
  // Asking for the query must not create the missing profile.
  EXPECT_FALSE(fs::exists(dir / "config.ini"));
}

TEST_F(QueryCommandTest, ProfileAndOverridesWithoutWritingTheFile) {
  const std::string profile = test::G(
      "[Condition]\r\nm_key=旧词\r\nm_sc=9\r\nm_ec=2\r\nm_mall=1\r\n[Collection]\r\nloc=1\r\n[Other]\r\nx=1\r\n");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it.
  std::ofstream(dir / "config.ini", std::ios::binary) << profile;
  EXPECT_EQ(Cli("query --set m_key=连衣裙 --set m_cid=3 --set=volume=1 --set m_scom=20 --set m_ecom=5 --set m_loc=3"),
            0)
      << err;
  // m_mall=1 comes from the file, while m_key is replaced by the override. The credit indexes 9
  // and 2 are exchanged and written one higher, rs=3 and re=10; the commission 20 to 5 becomes 5
  // to 20. loc follows m_loc=3, not the loc=1 of [Collection], and volume=1 adds nothing to the
  // query.
  EXPECT_EQ(out, "q=连衣裙&cat=33&advsort=advtaobao&rs=3&re=10&conts=5&conte=20&loc=北京&user_type=1\n");
  EXPECT_EQ(ReadFile(dir / "config.ini"), profile);
}

// Exit code 2 stands for a bad value, an unknown key, an index out of range, a --set without its
// value and a surplus word.
TEST_F(QueryCommandTest, UsageErrors) {
  EXPECT_EQ(Cli("query --set m_et=12x"), 2);
  EXPECT_NE(err.find("m_et: '12x' is not a valid integer value"), std::string::npos) << err;
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Cli("query --set m_nothing=1"), 2);
  EXPECT_NE(err.find("m_nothing"), std::string::npos) << err;
  EXPECT_EQ(Cli("query --set m_cid=94"), 2);
  EXPECT_EQ(Cli("query --set"), 2);
  EXPECT_EQ(Cli("query more"), 2);
}

}  // namespace
}  // namespace quellix
