// quellix-cli's command line: each command's own help, global options only
// before the command word, and options given twice or in the "=" form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "cli/CommandLine.h"

namespace quellix {
namespace {

using testing::CliOutcome;
using testing::RunCli;

class CommandLineTest : public ::testing::Test {
 protected:
  CliOutcome Run(const std::vector<std::string>& args) { return RunCli(dir_.Path(), args); }

  testing::ScratchFolder dir_;
};

TEST_F(CommandLineTest, EveryCommandHasItsOwnHelp) {
  const struct {
    const char* command;
    std::vector<std::string> options;
  } cases[] = {
      {"query", {"--set"}},
      {"collect", {"--set", "--files", "--export", "--only-new", "--resume", "--no-history", "--rows"}},
      {"taobao", {"--out", "--province", "--city", "--app-secret-file", "ADDRESS_FILE"}},
      {"fetch", {"--out", "URL"}},
      {"history", {"--stats", "--export", "--item", "--forget-before"}},
  };
  for (const auto& c : cases) {
    const CliOutcome outcome = Run({c.command, "--help"});
    EXPECT_EQ(outcome.status, 0) << c.command;
    EXPECT_NE(outcome.out.find(std::string("quellix-cli ") + c.command), std::string::npos) << outcome.out;
    for (const std::string& option : c.options) EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    EXPECT_EQ(outcome.out.find("--all-hosts"), std::string::npos) << c.command;  // global options stay global
  }
  const CliOutcome overview = Run({"--help"});
  EXPECT_EQ(overview.status, 0);
  EXPECT_NE(overview.out.find("Exit status:"), std::string::npos);
}

// The options as CLI11 knows them, against the help the program prints: a
// help written by hand would miss the options added later.
TEST_F(CommandLineTest, TheHelpNamesEveryOptionOfTheCommandLine) {
  cli::CommandLine line;
  const CliOutcome overview = Run({"--help"});
  ASSERT_EQ(overview.status, 0);
  for (const CLI::Option* option : line.App().get_options()) {
    EXPECT_NE(overview.out.find(option->get_name()), std::string::npos) << option->get_name();
  }
  const std::vector<CLI::App*> commands = line.App().get_subcommands({});
  ASSERT_EQ(commands.size(), 7u);
  for (const CLI::App* command : commands) {
    const CliOutcome help = Run({command->get_name(), "--help"});
    EXPECT_EQ(help.status, 0) << command->get_name();
    ASSERT_FALSE(command->get_options().empty());
    for (const CLI::Option* option : command->get_options()) {
      const std::string name = option->get_name();
      EXPECT_NE(help.out.find(name), std::string::npos) << command->get_name() << " " << name;
      EXPECT_NE(overview.out.find(name), std::string::npos) << command->get_name() << " " << name;
    }
    EXPECT_NE(overview.out.find(command->get_description()), std::string::npos) << command->get_name();
  }
  EXPECT_NE(Run({"collect", "--help"}).out.find("--log FILE"), std::string::npos);
}

TEST_F(CommandLineTest, NoCommandIsAUsageErrorWithTheHelp) {
  const CliOutcome none = Run({"--quiet"});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.out.empty());
  EXPECT_NE(none.err.find("Exit status:"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("collect"), std::string::npos) << none.err;
}

TEST_F(CommandLineTest, GlobalOptionsComeBeforeTheCommand) {
  EXPECT_EQ(Run({"--quiet", "--all-hosts=127.0.0.1:1", "query"}).status, 0);
  const CliOutcome late = Run({"query", "--quiet"});
  EXPECT_EQ(late.status, 2);
  EXPECT_NE(late.err.find("query: unexpected argument --quiet"), std::string::npos) << late.err;
  // A second command word is an argument of the first, not a second run.
  const CliOutcome two = Run({"query", "fetch"});
  EXPECT_EQ(two.status, 2);
  EXPECT_TRUE(two.out.empty());
}

TEST_F(CommandLineTest, RepeatedAndInlineValues) {
  // --set applies every occurrence in order; the last one of a key wins.
  const CliOutcome sets = Run({"query", "--set=m_key=a", "--set", "m_key=b", "--set", "m_cid=3"});
  ASSERT_EQ(sets.status, 0) << sets.err;
  EXPECT_EQ(sets.out.rfind("q=b&cat=33&", 0), 0u) << sets.out;
  // One value per --set: a second word is not taken as another override.
  const CliOutcome spill = Run({"query", "--set", "m_key=a", "m_cid=3"});
  EXPECT_EQ(spill.status, 2);
  EXPECT_NE(spill.err.find("unexpected argument m_cid=3"), std::string::npos) << spill.err;
  // Options given twice keep their last value, as before.
  EXPECT_EQ(Run({"collect", "--files", "0", "--files", "2", "--export", "nosuch:x"}).err.find("--files"),
            std::string::npos);
  // A missing value names the option.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--config"}, {"query", "--set"}, {"collect", "--export"}, {"fetch", "u", "--out"}}) {
    const CliOutcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 2) << args.back();
    EXPECT_NE(outcome.err.find(args.back() + " needs "), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace quellix
