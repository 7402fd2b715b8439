// quellix-cli speaks the language of the user's locale: a table of runs of
// the collect, history, convert and orders commands (ending well, with nothing, and with
// their errors), each run once under a Chinese locale, where no English
// sentence may appear in its messages, and once under "C", where no Chinese
// may.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleGateway.h"
#include "samplesite/SampleSite.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using samplesite::SampleSite;
using testing::CliOutcome;
using testing::RunCli;
using testing::ScratchFolder;

// A plain aggregate, so the rows of the table can be written as brace lists. The history member
// comes last and has a default, which lets most rows leave it out.
struct CliRun {
  const char* what;
  std::vector<std::string> args;  // "{dir}" stands for the scratch folder
  // The exit status is expected under both locales alike: the language of the messages must not
  // change how a command ends.
  int status;
  // When it is null, RunIn starts the command with no history.sqlite in the folder at all.
  const char* history = nullptr;  // a file of tests/data/history/ put in place of the history first
};

// The runs; a command that is added gets its rows here.
const std::vector<CliRun>& Runs() {
  // Built once, on the first call, and shared by reference afterwards. RunIn therefore copies each
  // argument before it fills in the folder. The order of the rows does not matter to the history,
  // which RunIn resets before every run.
  static const std::vector<CliRun> runs = {
      // collect
      {"a collection that ends well",
       {"collect", "--set", "m_pid=mm_1_2_3", "--set", "m_pagesize=0", "--export", "csv:{dir}/a.csv"},
       0},
      {"a collection that finds nothing",
       {"collect", "--set", "m_pid=mm_1_2_3", "--set", "m_key=nosuchthing", "--export", "csv:{dir}/b.csv"},
       1},
      {"a collection without an export", {"collect", "--set", "m_pid=mm_1_2_3"}, 2},
      {"an unknown export type", {"collect", "--export", "nosuch:{dir}/c.csv"}, 2},
      {"a continued run with nothing to continue", {"collect", "--resume", "--export", "csv:{dir}/d.csv"}, 1},
      {"history options that do not go together", {"collect", "--no-history", "--resume", "--export", "csv:x"}, 2},
      {"a source that does not exist", {"collect", "--source", "web", "--export", "csv:{dir}/e.csv"}, 2},
      {"an unexpected argument", {"collect", "stray", "--export", "csv:{dir}/f.csv"}, 2},
      {"an unwritable export",
       {"collect", "--set", "m_pid=mm_1_2_3", "--set", "m_pagesize=0", "--export", "csv:{dir}/nosuchfolder/g.csv"},
       3},
      {"an unknown --set key", {"collect", "--set", "nosuch=1", "--export", "csv:{dir}/j.csv"}, 2},
      {"a --set index out of its list", {"collect", "--set", "m_sort=99", "--export", "csv:{dir}/j.csv"}, 2},
      {"a --set network value out of its range", {"collect", "--set", "connections=99", "--export", "csv:x"}, 2},
      {"a condition that is not a number", {"collect", "--set", "m_scom=abc", "--export", "csv:{dir}/k.csv"}, 2},
      {"a collection without a PID", {"collect", "--set", "m_pid=", "--export", "csv:{dir}/l.csv"}, 2},
      {"an API collection with a PID of the wrong shape",
       {"collect", "--source", "api", "--set", "m_pid=12_34", "--export", "csv:{dir}/m.csv"},
       2},
      {"an API collection without a secret",
       {"collect", "--source", "api", "--set", "m_pid=mm_1_2_3", "--export", "csv:{dir}/n.csv"},
       2},
      {"an API collection with a missing secret file",
       {"collect", "--source", "api", "--set", "m_pid=mm_1_2_3", "--app-secret-file", "{dir}/none.txt", "--export",
        "csv:{dir}/o.csv"},
       2},
      {"an API collection with conditions and fields the API has not",
       {"collect", "--source", "api", "--app-secret-file", "{dir}/secret.txt", "--set", "m_pid=mm_1_2_3", "--set",
        "m_sc=3", "--set", "m_7days=1", "--set", "desc=1", "--export", "csv:{dir}/p.csv"},
       0},
      {"an API collection whose gateway does not answer",
       {"--host", "gateway=http://127.0.0.1:1/router/rest", "collect", "--source", "api", "--app-secret-file",
        "{dir}/secret.txt", "--set", "m_pid=mm_1_2_3", "--export", "csv:{dir}/r.csv"},
       1},
      {"a collection whose result pages cannot be had",
       {"--host", "affiliate=http://127.0.0.1:1", "collect", "--set", "m_pid=mm_1_2_3", "--set", "m_pagesize=0",
        "--export", "csv:{dir}/s.csv"},
       6},
      {"collect --help", {"collect", "--help"}, 0},
      // orders
      {"an order report into a file that cannot be written",
       {"orders", "report", "--csv", "{dir}/nosuchfolder/t.csv"},
       3},
      {"an order sync against the sample gateway", {"orders", "sync", "--app-secret-file", "{dir}/secret.txt"}, 0},
      {"an order sync whose gateway does not answer",
       {"--host", "gateway=http://127.0.0.1:1/router/rest", "orders", "sync", "--app-secret-file", "{dir}/secret.txt"},
       6},
      // history
      {"history --stats", {"history", "--stats"}, 0},
      {"history --export", {"history", "--export", "{dir}/h.csv"}, 0},
      {"history --forget-before", {"history", "--forget-before", "2000-01-01"}, 0},
      {"history without a choice", {"history"}, 2},
      {"history with a bad date", {"history", "--forget-before", "yesterday"}, 2},
      {"history --item without --export", {"history", "--stats", "--item", "1"}, 2},
      {"an unwritable history export", {"history", "--export", "{dir}/nosuchfolder/i.csv"}, 3},
      {"a history that is not a database", {"history", "--stats"}, 3, "not-a-database.sqlite"},
      {"a history of a newer version", {"history", "--stats"}, 3, "newer-version.sqlite"},
      {"a collection with a history of a newer version",
       {"collect", "--set", "m_pid=mm_1_2_3", "--set", "m_pagesize=0", "--export", "csv:{dir}/q.csv"},
       0,
       "newer-version.sqlite"},
      {"history --help", {"history", "--help"}, 0},
      // convert
      {"a conversion of which one item is not promoted",
       {"convert", "--set", "m_pid=mm_1_2_3", "--app-secret-file", "{dir}/secret.txt", "{dir}/links.txt"},
       5},
      {"a conversion the platform refuses",
       {"convert", "--set", "m_pid=mm_1_2_3", "--app-secret-file", "{dir}/wrong-secret.txt", "{dir}/links.txt"},
       4},
      {"a conversion of a text without material",
       {"convert", "--set", "m_pid=mm_1_2_3", "--app-secret-file", "{dir}/secret.txt", "{dir}/no-links.txt"},
       1},
      {"a conversion of two files", {"convert", "--app-secret-file", "{dir}/secret.txt", "{dir}/a", "{dir}/b"}, 2},
      {"a conversion without a secret", {"convert", "--set", "m_pid=mm_1_2_3", "{dir}/links.txt"}, 2},
      {"convert --help", {"convert", "--help"}, 0},
      // the command line as a whole
      {"an unknown option", {"--nosuch", "history"}, 2},
      {"an option without its value", {"history", "--export"}, 2},
      {"a flag with a value", {"--quiet=abc", "history", "--stats"}, 2},
  };
  return runs;
}

// Three words of two or more Latin letters in a row, or one capitalised
// word before another: an English sentence (or a piece of one). Option
// names, placeholders in capitals, file names and addresses are taken out
// first, as are the program's name and the texts a run echoes back.
bool HasEnglishSentence(std::string text, const std::string& dir, std::string* found) {
  // The search starts again from the front after each removal, so it ends only if dir is not
  // empty: an empty string would be found at position 0 for ever. SetUp's first assertion
  // guarantees that. What followed the folder, such as /a.csv, is left for the path pattern below.
  for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir)) text.erase(at, dir.size());
  // Each match becomes a space and is not simply cut out, so the words around it still count as
  // neighbours: "the config.ini file was" turns into "the file was" with wider gaps and is still
  // reported. Names listed without word boundaries are also removed from inside longer words, and
  // the option pattern takes the second half of a hyphenated word. A term added here makes the
  // check blind to that term everywhere.
  static const std::regex kNotWords(
      R"(quellix-cli|--?[A-Za-z][-A-Za-z_]*|\b[A-Z][A-Z_|=:.\[\]]+\b|\b[a-z_]+\.[a-z]+\b|\bm_[a-z0-9_]+\b|/[^\s]*|https?://[^\s]*|Condition|Collection|Network|config\.ini|QUELLIX_APP_SECRET|App Secret|api|pages|xml|csv|json|snippet|page|affiliate|search|rating|description|rankicon|asset|image|apitool|notice|gateway|Tmall|VIP|HTTP|UTC|CSV|PID|mm_|Quellix|Ctrl\+C)");
  const std::string plain = std::regex_replace(text, kNotWords, " ");
  // Words must have two letters or more and be separated only by spaces, commas, semicolons or
  // apostrophes. "cannot be written" matches; "write a file now" does not, because the one-letter
  // "a" breaks the run. A colon, a full stop or a line break ends a run too, so labels on separate
  // lines do not add up to a sentence.
  static const std::regex kSentence(R"([A-Za-z]{2,}[ ,;']+[A-Za-z]{2,}[ ,;']+[A-Za-z]{2,})");
  // The match refers into plain, which therefore has to be a named string that lives until the
  // text is copied out. Without a match, found keeps its old value.
  std::smatch match;
  if (!std::regex_search(plain, match, kSentence)) return false;
  *found = match.str();
  return true;
}

// Looks at lead bytes only and decodes nothing. "中" is E4 B8 AD and is found by its E4, the
// full-width "￥" is EF BF A5 and counts as well, while the ellipsis "…" is E2 80 A6 and does not,
// so typographic signs may appear in English messages. Continuation bytes lie in 80..BF and cannot
// be taken for a lead byte.
bool HasChinese(const std::string& text, std::string* found) {
  // Chinese characters and full-width punctuation are three bytes in UTF-8, 0xE3..0xEF first.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where plain char is signed, bytes from 0x80 up are negative and would never reach 0xE3; the
    // cast makes the comparison work on every platform.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0xE3 && byte <= 0xEF) {
      // The whole line around the hit is reported, not the single byte, to make the failure
      // readable. On a last line without a newline the count passed to substr is larger than what
      // is left, and substr stops at the end of the text.
      const std::size_t lineStart = text.rfind('\n', i) == std::string::npos ? 0 : text.rfind('\n', i) + 1;
      *found = text.substr(lineStart, text.find('\n', i) - lineStart);
      return true;
    }
  }
  return false;
}

// One folder and one running sample site serve all the runs of the table, so files written by one
// run are still there for the next. Only the history is put back each time.
class MessageLanguageTest : public ::testing::Test {
 protected:
  // A failed assertion in here keeps the test body from running, so the body can rely on the
  // folder, the site and the input files.
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    ASSERT_TRUE(site_.Start(0));
    quellix::testing::ShareTemplates(dir_.Path());
    // Each of these streams is a temporary that closes at the end of its statement, so the content
    // is on disk before permissions are changed or a command reads it.
    std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n";
    std::ofstream(dir_ / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
    // This replaces the whole mode, so whatever the umask allowed to group and others is gone.
    fs::permissions(dir_ / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(dir_ / "wrong-secret.txt", std::ios::binary) << "not-the-secret\n";
    fs::permissions(dir_ / "wrong-secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    // One item that converts and one that takes part in no promotion.
    const samplesite::SampleSiteOptions options;
    // The site is default-constructed and this catalogue is built from default options, so the ids
    // chosen below are ones the site knows. If site_ is ever given other options, the same seed
    // and item count have to be used here.
    const samplesite::Catalogue catalogue(options.seed, options.items);
    const samplesite::SampleItem* promoted = nullptr;
    const samplesite::SampleItem* notPromoted = nullptr;
    // Takes the first item of each kind. The pointers are used after the loop, so the catalogue
    // has to outlive the writing of links.txt.
    for (const samplesite::SampleItem& item : catalogue.Items()) {
      if (item.codePlaceholder && !notPromoted) notPromoted = &item;
      if (!item.codePlaceholder && !promoted) promoted = &item;
    }
    // The row expecting status 5 needs one link that converts and one that does not; with either
    // missing, it would test something else.
    ASSERT_TRUE(promoted && notPromoted);
    std::ofstream(dir_ / "links.txt", std::ios::binary)
        << "https://item.taobao.com/item.htm?id=" << promoted->id << "\n"
        << "https://item.taobao.com/item.htm?id=" << notPromoted->id << "\n";
    // Dots are neither Latin words nor Chinese, so this text trips neither language check if a
    // message repeats it.
    std::ofstream(dir_ / "no-links.txt", std::ios::binary) << "...\n";
  }

  CliOutcome RunIn(const CliRun& run, const std::string& locale) {
    // Without this, the row that has nothing to resume could find a run left by an earlier
    // collection, and copy_file below would throw because its target exists. Removing a file that
    // is not there is no error.
    fs::remove(dir_ / "history.sqlite");
    if (run.history != nullptr) {
      // The command gets a copy, so nothing it does to the database reaches the test data.
      fs::copy_file(quellix::testing::TestDataDir() + "/history/" + run.history, dir_ / "history.sqlite");
    }
    // These stand before the row's own arguments. A row that brings its own --host for the gateway
    // or the affiliate pages thus names it after --all-hosts, and its expected status depends on
    // that one host being redirected.
    std::vector<std::string> args = {"--quiet", "--all-hosts", site_.HostPort()};
    for (std::string arg : run.args) {
      // Replaces the first placeholder of an argument only; 5 is the length of "{dir}". With the
      // folder /tmp/x, "csv:{dir}/a.csv" becomes "csv:/tmp/x/a.csv".
      if (const std::size_t at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir_.Path());
      args.push_back(arg);
    }
    return RunCli(dir_.Path(), args, nullptr, locale);
  }

  // Declared before the site and so destroyed after it.
  ScratchFolder dir_;
  SampleSite site_;
};

TEST_F(MessageLanguageTest, ChineseUnderAChineseLocaleAndEnglishUnderC) {
  // The checks in the loop are EXPECTs, so one wrong message does not hide the rows after it; what
  // names the row in each failure.
  for (const CliRun& run : Runs()) {
    const CliOutcome chinese = RunIn(run, "zh_CN.UTF-8");
    EXPECT_EQ(chinese.status, run.status) << run.what << "\n" << chinese.err;
    std::string found;
    // The newline keeps the last words of standard output and the first of standard error from
    // forming a sentence together, since a line break separates runs of words.
    EXPECT_FALSE(HasEnglishSentence(chinese.out + "\n" + chinese.err, dir_.Path(), &found))
        << run.what << ": \"" << found << "\" in\n"
        << chinese.out << chinese.err;
    // A text that could not be shown in the locale's character set comes out as question marks.
    EXPECT_EQ(chinese.err.find("???"), std::string::npos) << run.what << "\n" << chinese.err;
    // A run that printed nothing would pass the check for English, so some Chinese is demanded as
    // well. Every row must therefore produce a message, even under --quiet.
    EXPECT_TRUE(HasChinese(chinese.out + chinese.err, &found)) << run.what << ": no Chinese in\n"
                                                               << chinese.out << chinese.err;

    // The same arguments once more with a fresh history, but with the files the Chinese run
    // exported still in place.
    const CliOutcome english = RunIn(run, "C");
    EXPECT_EQ(english.status, run.status) << run.what << "\n" << english.err;
    // Only the absence of Chinese is checked here; a run that says nothing under "C" passes.
    EXPECT_FALSE(HasChinese(english.out + english.err, &found)) << run.what << ": \"" << found << "\" in\n"
                                                                << english.out << english.err;
  }
}

}  // namespace
}  // namespace quellix
