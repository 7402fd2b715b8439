// quellix-cli query, collect and taobao, run as programs against the sample
// site (in-process, on a free loopback port).

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "CliRunner.h"
#include "cli/PosterExport.h"
#include "core/text/Gbk.h"
#include "samplesite/SampleSite.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using testing::CliOutcome;
using testing::CountOf;
using testing::ReadAll;
using testing::RunCli;
using testing::ScratchFolder;

// Runs the program as a child process against a sample site and judges it from outside: by exit
// status, the two output streams, the files left behind and the requests the site logged.
// GoogleTest builds a new fixture object for every test, so files and logged requests do not carry
// over from one test to the next. The scratch folder serves both as the program's folder and as
// the place for exports. Collect builds on Run, which builds on RunCli; tests that need another
// program folder, a file-size limit or a signal start the program themselves.
class CliCommandTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may rely on the folder and
  // the site. Port 0 lets the system pick a port, which is why HostPort() is asked for after Start
  // and not fixed beforehand.
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    ASSERT_TRUE(site_.Start(0));
    // The templates beside the "executable" of this scratch program folder.
    testing::ShareTemplates(dir_.Path());
  }

  // The option goes to the very front because global options are accepted only before the command
  // word. The list is taken by value, so the insertion leaves the caller's copy alone.
  CliOutcome Run(std::vector<std::string> args, const std::string* input = nullptr) {
    args.insert(args.begin(), {"--all-hosts", site_.HostPort()});
    return RunCli(dir_.Path(), args, input);
  }
  // Run puts its own option in front of these, which gives "--all-hosts HOST collect --set
  // m_pid=mm_1_2_3 ..." and then the caller's arguments. Those can therefore be options of collect
  // but not global ones. A later --set of the same key still wins over the PID given here.
  CliOutcome Collect(std::vector<std::string> args) {
    args.insert(args.begin(), {"collect", "--set", "m_pid=mm_1_2_3"});
    return Run(args);
  }

  // Members are destroyed in reverse order, so the site goes first and the folder after it.
  ScratchFolder dir_;
  SampleSite site_;
};

// An ordinary export writes its type's extension; a different one in the
// given name is replaced and told once, a matching or missing one is not.
TEST_F(CliCommandTest, AReplacedExtensionIsTold) {
  // "typed" is the whole TYPE:FILE argument, "written" the expected name before a file number is
  // put in, and "warnings" how often the notice must appear.
  struct Case {
    std::string typed;
    std::string written;
    int warnings;
  };
  const Case cases[] = {{"json:feed.json", "feed.js", 1},
                        {"csv:x.txt", "x.csv", 1},
                        {"xml:plain", "plain.xml", 0},
                        {"csv:same.csv", "same.csv", 0}};
  // Two files per export make the names numbered, so feed.js is looked for as feed1.js below. It
  // also shows that the notice comes once per export and not once per file.
  std::vector<std::string> args = {"--files", "2"};
  for (const Case& c : cases) {
    args.push_back("--export");
    // Puts the scratch folder between the type and the name: "json:feed.json" becomes "json:", the
    // folder, then "feed.json". The + 1 keeps the colon in the first part and skips it in the
    // second.
    args.push_back(c.typed.substr(0, c.typed.find(':') + 1) + (dir_ / c.typed.substr(c.typed.find(':') + 1)));
  }
  const CliOutcome outcome = Collect(args);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  for (const Case& c : cases) {
    // Splits at the first dot, which works because the names in the table hold one dot each:
    // "feed.js" gives "feed" and ".js".
    const std::string stem = c.written.substr(0, c.written.find('.'));
    const std::string extension = c.written.substr(c.written.find('.'));
    EXPECT_TRUE(fs::exists(dir_ / (stem + "1" + extension))) << c.written;
    // The notice names the file without its number. An exact count is compared, so a repeated
    // notice fails as well as a missing one, and the two cases with 0 must not be told anything.
    EXPECT_EQ(CountOf(outcome.err, "so the file is written as " + (dir_ / stem) + extension + "\n"), c.warnings)
        << c.typed << "\n"
        << outcome.err;
  }
  const CliOutcome help = Run({"collect", "--help"});
  EXPECT_NE(help.out.find("replace FILE's extension"), std::string::npos) << help.out;
}

// A build without the render library (the Windows build) says in one
// sentence that it cannot draw posters, before any run.
TEST_F(CliCommandTest, ABuildWithoutPostersSaysSoAndExitsWithTwo) {
  // The answer comes from the code linked into this test, and GTEST_SKIP returns from the test
  // body, so the rest runs only where posters cannot be drawn.
  if (std::string why; cli::CanDrawPosters(&why)) GTEST_SKIP() << "this build draws posters (test_cli_posters)";
  // A real item address, so that convert has something to work on and the refusal can come only
  // from the poster option.
  const std::string text = "https://item.taobao.com/item.htm?id=1";
  const CliOutcome collect = Collect({"--export", "poster:" + (dir_ / "p")});
  const CliOutcome convert = Run({"convert", "--poster", dir_ / "c"}, &text);
  // The whole of standard error is compared, so both commands must say this one sentence and
  // nothing more.
  for (const CliOutcome& outcome : {collect, convert}) {
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "quellix-cli: This build of quellix-cli cannot draw posters.\n");
  }
  // An empty log shows that the refusal came before any request was sent.
  EXPECT_TRUE(site_.RequestLog().empty());
  EXPECT_FALSE(fs::exists(dir_ / "p"));
}

TEST_F(CliCommandTest, UsageErrorsExitWithTwo) {
  // Rows that test another option of collect still carry a valid PID; otherwise a missing PID
  // could be the reason for the status 2 and the row would prove nothing. Run is used instead of
  // Collect because the rows bring their own command word, or a wrong one.
  const std::vector<std::vector<std::string>> cases = {
      {"--nosuch", "query"},
      {"query", "--set", "nosuch=1"},
      {"query", "--set", "m_scom=abc"},
      {"collect", "--set", "m_pid=mm_1_2_3", "--set", "m_sp=1x", "--export", "csv:x.csv"},
      {"collect", "--set", "m_pid=  ", "--export", "csv:x.csv"},
      {"collect", "--set", "m_pid=mm_1_2_3"},
      {"collect", "--set", "m_pid=mm_1_2_3", "--export", "nosuch:x"},
      {"collect", "--set", "m_pid=mm_1_2_3", "--export", "csv"},
      {"collect", "--set", "m_pid=mm_1_2_3", "--export", "page=4:x.html"},
      {"collect", "--set", "m_pid=mm_1_2_3", "--export", "snippet=9:x.htm"},
      {"collect", "--set", "m_pid=mm_1_2_3", "--files", "0", "--export", "csv:x.csv"},
      {"taobao", "x.txt"},
      {"taobao", "--out", "x.csv", "--bogus"},
      {"frobnicate"},
  };
  for (const auto& args : cases) {
    const CliOutcome outcome = Run(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(outcome.status, 2) << shown;
    EXPECT_FALSE(outcome.err.empty()) << shown;
  }
  // The table checks only that some message appears; this case also checks that an empty PID is
  // answered with the request to enter one.
  const CliOutcome noPid = Run({"collect", "--set", "m_pid=", "--export", "csv:x.csv"});
  EXPECT_NE(noPid.err.find("Enter a PID"), std::string::npos);
  EXPECT_TRUE(site_.RequestLog().empty());  // no usage error ever reaches the network
}

TEST_F(CliCommandTest, CollectWritesEveryExport) {
  // Three of the four names change on the way: goods.txt becomes goods.csv, snip gains .htm and
  // page.htm becomes page.html. m_pagesize=1 yields two pages of 40 items, hence the 80 below.
  const CliOutcome outcome =
      Collect({"--set", "m_pagesize=1", "--set", "volume=1", "--export", "csv:" + (dir_ / "goods.txt"), "--export",
               "json:" + (dir_ / "goods.js"), "--export", "snippet=2:" + (dir_ / "snip"), "--export",
               "page=2:" + (dir_ / "page.htm")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // rfind with position 0 can match only at the very start, so this tests for a prefix without
  // searching the rest of the text.
  EXPECT_EQ(outcome.out.rfind("The collection is complete.\n80 items collected.\n", 0), 0u) << outcome.out;
  for (const char* name : {"goods.csv", "goods.js", "snip.htm", "page.html"}) {
    EXPECT_NE(outcome.out.find("written: " + (dir_ / name)), std::string::npos) << name;
  }

  const std::string csv = ReadAll(dir_ / "goods.csv");
  // Takes the first line with its line end (+ 2 for CR and LF) and compares bytes, so the literal
  // has to be turned into GBK first. The space before 推广量 belongs to the expected header.
  EXPECT_EQ(
      csv.substr(0, csv.find("\r\n") + 2),
      Gbk("\"商品标题\",\"图片地址\",\"商品价格\",\"卖家昵称\",\"商品佣金\",\"佣金比率\",\" 推广量\",\"已支佣金\","
          "\"商品网址\",\"店铺网址\",\"推广链接\",\"30天售出\"\r\n"));
  // One header line and 80 rows make 81 line ends. The PID is counted 80 times, in step with one
  // promotion link per row.
  EXPECT_EQ(CountOf(csv, "\r\n"), 81);
  EXPECT_EQ(CountOf(csv, "mm_1_2_3"), 80);

  const std::string json = ReadAll(dir_ / "goods.js");
  // The text uses single quotes, which a strict JSON parser refuses, so its head and tail are
  // compared as plain text.
  EXPECT_EQ(json.rfind("{'taobaoke_items_get_response':{'taobaoke_items':{'taobaoke_item':[{'title':'", 0), 0u);
  // 25 is the length of the expected tail, with CR and LF counted as one character each. A total
  // with more or fewer digits needs another number here.
  EXPECT_EQ(json.substr(json.size() - 25), "]},'total_results':80}}\r\n");

  // The picture-text code takes the first 40 rows and says so.
  EXPECT_EQ(CountOf(ReadAll(dir_ / "snip.htm"), "\r\n\r\n"), 40);
  // Looks for the number alone, so the wording of the notice may change without breaking the test.
  EXPECT_NE(outcome.err.find("40"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir_ / "style"));
}

TEST_F(CliCommandTest, CollectWritesTheDataFormatsOtherProgramsRead) {
  // The shell's status is nonzero when python3 cannot be found as well as when it fails, and both
  // lead to a skip.
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  // The four exports share the stem "data" and are kept apart by their extensions alone. CSV8 in
  // capitals shows that the case of the type does not matter there.
  const CliOutcome outcome = Collect({"--export", "json8:" + (dir_ / "data"), "--export", "jsonl:" + (dir_ / "data"),
                                      "--export", "CSV8:" + (dir_ / "data"), "--export", "xlsx:" + (dir_ / "data")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Each file read by Python's own modules: 40 rows of the same 11 cells,
  // the price a number.
  const std::string reader = quellix::testing::TestDataDir() + "/export/read_data_export.py";
  // Joins the rows of all sheets before counting, so a format that spreads them over several
  // sheets passes too. The script is placed between double quotes in a shell command, so it must
  // not contain double quotes, dollar signs, backticks or backslashes.
  const std::string check =
      "import json, sys; d = json.load(sys.stdin)['sheets']; rows = [r for s in d for r in s['rows']]; "
      "assert len(rows) == 40 and all(len(r) == 11 for r in rows), len(rows); "
      "assert all(isinstance(r[2], (int, float)) for r in rows), rows[0]";
  for (const char* name : {"data.json", "data.jsonl", "data.csv", "data.xlsx"}) {
    EXPECT_NE(outcome.out.find("written: " + (dir_ / name)), std::string::npos) << name;
    // The status of a pipe is that of its last command, here the check. If the reader fails and
    // prints nothing, json.load raises an error and the status is nonzero all the same.
    const std::string command = "python3 '" + reader + "' '" + (dir_ / name) + "' | python3 -c \"" + check + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
  }
}

TEST_F(CliCommandTest, CollectSplitsOverFilesWithoutLosingRows) {
  const CliOutcome outcome = Collect({"--files", "3", "--export", "csv:" + (dir_ / "part.csv")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // 40 rows over 3 files: 13 each and the one left over in a fourth.
  int lines = 0;
  for (int n = 1; n <= 4; ++n) {
    const std::string name = dir_ / ("part" + std::to_string(n) + ".csv");
    ASSERT_TRUE(fs::exists(name)) << name;
    // Each part repeats the header, so one line is taken off per file: 14, 14, 14 and 2 lines give
    // 13 + 13 + 13 + 1 = 40 rows.
    lines += CountOf(ReadAll(name), "\r\n") - 1;
  }
  EXPECT_EQ(lines, 40);
  // The name as typed, without a number, must not appear beside the numbered parts.
  EXPECT_FALSE(fs::exists(dir_ / "part.csv"));
}

TEST_F(CliCommandTest, NoRowsExitsWithOneAndWritesNothing) {
  const CliOutcome outcome = Collect({"--set", "m_key=nosuchthing", "--export", "csv:" + (dir_ / "none.csv")});
  EXPECT_EQ(outcome.status, 1);
  // The whole output is compared, so a "written:" line after the message would fail here too.
  EXPECT_EQ(outcome.out, "No item was collected; we are sorry.\n");
  EXPECT_FALSE(fs::exists(dir_ / "none.csv"));
}

TEST_F(CliCommandTest, UnwritableExportExitsWithThreeAndNamesTheFile) {
  // The folder is left out on purpose: the export is expected to report it and not to create it.
  // This export comes first, so the second one shows that a failure does not end the series.
  const std::string bad = dir_ / "missing-folder/goods.csv";
  const CliOutcome outcome = Collect({"--export", "csv:" + bad, "--export", "json:" + (dir_ / "good.js")});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_NE(outcome.err.find(bad), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
  EXPECT_TRUE(fs::exists(dir_ / "good.js"));  // the other exports are still written
}

TEST_F(CliCommandTest, LogSummaryAndNoWriteThroughALink) {
  const std::string victim = dir_ / "victim.txt";
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // program starts.
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, dir_ / "linked.csv");
  const std::string log = dir_ / "run.log";
  const CliOutcome outcome = Collect({"--export", "csv:" + (dir_ / "linked.csv"), "--log", log});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Opening the given name for writing would follow the link and overwrite the victim. The export
  // has to replace the link itself, so afterwards the victim is unchanged and linked.csv is no
  // longer a link.
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_ / "linked.csv"));
  // The summary line on standard error, the same line at the head of the log.
  const std::size_t at = outcome.err.find("quellix-cli: ");
  ASSERT_NE(at, std::string::npos) << outcome.err;
  // 13 is the length of "quellix-cli: ". It is skipped at the start and taken off the length
  // again, because find returns a position in the whole text. What remains is the line as the log
  // holds it, without the program's name.
  const std::string summary = outcome.err.substr(at + 13, outcome.err.find('\n', at) - at - 13);
  EXPECT_NE(summary.find(" items"), std::string::npos) << summary;
  EXPECT_EQ(ReadAll(log).rfind(summary + "\n", 0), 0u) << ReadAll(log);
}

TEST_F(CliCommandTest, MissingOrFolderProfileIsReportedAndDefaultsUsed) {
  fs::create_directories(dir_ / "a-folder");
  // A path that does not exist and one that exists but is no file. Both must be named in the
  // message, and the query must still be printed with status 0.
  for (const std::string& config : {dir_ / "no-such.ini", dir_ / "a-folder"}) {
    const CliOutcome outcome = Run({"--config", config, "query"});
    EXPECT_EQ(outcome.status, 0) << config;
    EXPECT_NE(outcome.err.find("the profile " + config), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find("q="), std::string::npos) << outcome.out;
  }
}

// POSIX only: a file-size limit (ulimit -f), SIGINT and setenv; Windows has no
// file-size limit, and Ctrl+C cannot be sent to a program without a console
// of its own under wine.
#ifndef _WIN32
// --appdir names the folder of config.ini even when it holds no templates:
// the user's own config.ini is not read instead, and the page export says
// which template it misses.
TEST_F(CliCommandTest, AppDirWithoutTemplatesStillHoldsTheConfig) {
  // The two files differ in m_cid, 3 here and 5 in the user's folder, so the printed query tells
  // which one was read.
  const std::string onlyConfig = dir_ / "only-config";
  fs::create_directories(onlyConfig);
  std::ofstream(onlyConfig + "/config.ini", std::ios::binary) << "[Condition]\r\nm_cid=3\r\nm_pid=mm_1_2_3\r\n";
  const std::string userConfig = dir_ / "user-config";
  fs::create_directories(userConfig + "/quellix");
  std::ofstream(userConfig + "/quellix/config.ini", std::ios::binary) << "[Condition]\r\nm_cid=5\r\n";
  // setenv may invalidate the pointer that getenv returned, so the value is copied first. The null
  // test is kept apart from the copy, because an unset variable has to be unset again and not left
  // empty.
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before == nullptr ? std::string() : before;
  ::setenv("XDG_CONFIG_HOME", userConfig.c_str(), 1);
  const CliOutcome query = RunCli(onlyConfig, {"query"});
  // Two reference runs that name their profile outright: the run without --config must print the
  // same as the first and something other than the second. The second comparison also shows that
  // the two profiles can be told apart at all.
  const CliOutcome named = RunCli(onlyConfig, {"--config", onlyConfig + "/config.ini", "query"});
  const CliOutcome user = RunCli(onlyConfig, {"--config", userConfig + "/quellix/config.ini", "query"});
  // The PID comes from config.ini this time, while m_cid=3 from the same file is overridden with
  // 0. Run cannot be used because it would pass the scratch folder, which has the templates.
  const CliOutcome page = RunCli(onlyConfig, {"--quiet", "--all-hosts", site_.HostPort(), "collect", "--set", "m_cid=0",
                                              "--export", "page:" + (dir_ / "p.html")});
  // Restored before the first check, since later tests in this process would inherit the changed
  // variable.
  if (before == nullptr) {
    ::unsetenv("XDG_CONFIG_HOME");
  } else {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  }
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, named.out);
  EXPECT_NE(query.out, user.out);
  EXPECT_EQ(page.status, 3) << page.err;
  EXPECT_NE(page.err.find("The page template is missing: " + onlyConfig + "/template/1/template.temp"),
            std::string::npos)
      << page.err;
  EXPECT_TRUE(fs::exists(onlyConfig + "/history.sqlite"));
}

TEST_F(CliCommandTest, FileSizeLimitIsReportedAndLeavesNoTemporaryFile) {
  // A folder of its own for the export, so that an empty folder at the end proves that no partial
  // or temporary file stayed behind. The error output goes next to it, not into it.
  fs::create_directories(dir_ / "out");
  const std::string csv = dir_ / "out/goods.csv";
  const std::string err = dir_ / "limit.err";
  // The limit is set in the child shell, so the test program keeps its own. bash counts in blocks
  // of 1024 bytes, which makes 4 KiB; other shells may use another unit, hence the explicit bash
  // below. Paths are quoted once for bash, and the whole command once more for the shell that
  // std::system starts.
  const std::string command = "ulimit -f 4; " + testing::ShellQuoted(quellix::testing::BinDir() + "/quellix-cli") +
                              " --quiet --appdir " + testing::ShellQuoted(dir_.Path()) + " --all-hosts " +
                              site_.HostPort() + " collect --set m_pid=mm_1_2_3 --set m_pagesize=2 --export " +
                              testing::ShellQuoted("csv:" + csv) + " >/dev/null 2>" + testing::ShellQuoted(err);
  const int raw = std::system(("bash -c " + testing::ShellQuoted(command)).c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // Passing the limit raises SIGXFSZ, which by default ends a process. Status 3 therefore shows
  // that the program survived the signal, saw the write fail and reported it.
  EXPECT_EQ(WEXITSTATUS(raw), 3);
  EXPECT_NE(ReadAll(err).find("File too large"), std::string::npos) << ReadAll(err);
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(CliCommandTest, InterruptStopsTheRunExportsTheRowsSoFarAndExitsWith130) {
  // A second site with a delay per answer, so that the run lasts long enough to be interrupted in
  // the middle.
  SampleSiteOptions options;
  options.latencyMs = 40;
  SampleSite slow(options);
  ASSERT_TRUE(slow.Start(0));
  // Ctrl+C and SIGTERM (a scheduler's stop) alike.
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // The wait below counts log entries, so the requests of the previous signal's run must be gone
    // first.
    slow.ClearRequestLog();
    const std::string out = dir_ / ("interrupted-" + std::to_string(signal) + ".out");
    const std::string csv = dir_ / ("interrupted-" + std::to_string(signal) + ".csv");
    const std::string err = dir_ / ("interrupted-" + std::to_string(signal) + ".err");
    const std::string program = quellix::testing::BinDir() + "/quellix-cli";
    // Five pages of 40 items would give 200 rows, far more than are done when the signal arrives.
    // posix_spawn is used in place of RunCli because the test needs the process id while the
    // program is still running.
    std::vector<std::string> args = {program,         "--quiet", "--appdir",      dir_.Path(),      "--all-hosts",
                                     slow.HostPort(), "collect", "--set",         "m_pid=mm_1_2_3", "--set",
                                     "m_pagesize=4",  "--set",   "connections=1", "--export",       "csv:" + csv};
    // argv and envp hold pointers into the strings of args and environment, so neither vector may
    // change or go away before the spawn. Both lists must end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The messages in English, whatever the locale of the tests.
    std::vector<std::string> environment = {"LC_ALL=C"};
    // An LC_ALL of the test's own environment is left out, since with two entries of the same name
    // it would be open which one counts.
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string_view(*e).rfind("LC_ALL=", 0) != 0) environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Wait until a few items have gone through, then interrupt. One request at
    // a time, so when the fourth promotion code is asked for, the first three
    // items are done and handed over (with several in flight, items finish out
    // of order and the count of finished ones is not known from the log).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CountOf(
               [&] {
                 std::string log;
                 for (const auto& r : slow.RequestLog()) log += r + "\n";
                 return log;
               }(),
               "gen_auction_code") < 3 + 1 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The program must catch the signal and exit by itself; a process killed by it would not count
    // as exited. The status is 130 for SIGTERM too, not the 143 that 128 + 15 would give.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);  // a partial run, exported all the same

    // One line is the header. The result is used again below, where the message must give the same
    // number as the file holds.
    const int rows = CountOf(ReadAll(csv), "\r\n") - 1;
    EXPECT_GE(rows, 3);
    EXPECT_LT(rows, 200);  // stopped long before the five pages were done
    EXPECT_NE(ReadAll(out).find("written: " + csv), std::string::npos);
    // The message names the rows the file holds.
    const std::string said = ReadAll(err);
    EXPECT_NE(said.find("quellix-cli: Collecting was interrupted: the " + std::to_string(rows) +
                        " rows collected so far are exported.\n"),
              std::string::npos)
        << said;
  }
}
#endif

TEST_F(CliCommandTest, TaobaoWritesTheAssistantFileAndPictures) {
  // The middle line has no item id. The run must still end with 0 and deliver the two items around
  // it.
  const std::string addresses = "http://" + site_.HostPort() + "/item.htm?id=520000000001\r\n" + "http://" +
                                site_.HostPort() + "/item.htm?no-number-here\r\n" + "http://" + site_.HostPort() +
                                "/item.htm?id=520000000002\r\n";
  const std::string csv = dir_ / "tb.csv";
  const CliOutcome outcome = Run({"taobao", "--out", csv, "--province", "浙江", "-"}, &addresses);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("The Taobao items are collected."), std::string::npos);

  const std::string bytes = ReadAll(csv);
  // UTF-16 with the low byte first: after the mark FF FE, 宝 (U+5B9D) is stored as 9D 5B. Four
  // characters of two bytes and the mark make the 10 bytes.
  EXPECT_EQ(bytes.substr(0, 10), std::string("\xFF\xFE\x9D\x5B\x1D\x8D\x0D\x54\xF0\x79", 10));  // FF FE 宝贝名称
  // The header and two lines of 45 tab-separated cells (descriptions hold line breaks of their own).
  EXPECT_EQ(CountOf(bytes, std::string("\t\0", 2)), 3 * 44);
  int pictures = 0;
  // The pictures lie in a folder named after the file without its extension, tb for tb.csv, one
  // for each of the two items.
  for (const auto& entry : fs::directory_iterator(dir_ / "tb")) pictures += entry.path().extension() == ".tbi";
  EXPECT_EQ(pictures, 2);

  // Lines read like pasted texts: an item id alone, a share text around an item page.
  const std::string pasted = "520000000001\n【淘宝】 https://a.m.taobao.com/i520000000002.htm 「标题」 打开淘宝\n";
  const CliOutcome fromPasted = Run({"taobao", "--out", dir_ / "pasted.csv", "-"}, &pasted);
  ASSERT_EQ(fromPasted.status, 0) << fromPasted.err;
  EXPECT_NE(fromPasted.out.find("2 of 2 addresses"), std::string::npos) << fromPasted.out;
  EXPECT_EQ(CountOf(ReadAll(dir_ / "pasted.csv"), std::string("\t\0", 2)), 3 * 44);

  // A pointer to an empty text, not a null pointer: the program is given input, but there is no
  // address in it, which counts as a usage error.
  const std::string empty;
  EXPECT_EQ(Run({"taobao", "--out", csv, "-"}, &empty).status, 2);
  const CliOutcome unwritable = Run({"taobao", "--out", dir_ / "no/folder/tb.csv", "-"}, &addresses);
  EXPECT_EQ(unwritable.status, 3);
  EXPECT_NE(unwritable.err.find("tb.csv"), std::string::npos);
}

}  // namespace
}  // namespace quellix
