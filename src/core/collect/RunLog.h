#pragma once

// The log of a run: for each item, what failed (which page or step, its
// address, why) and what was used instead. A run fills it as it goes; the
// terminal writes it to a file and the window shows it, both with the
// one-line summary ("120 items, 3 promotion codes fell back to search links,
// 1 item page timed out"). Texts are ASCII apart from the addresses, which
// are kept as the run used them.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "core/fetch/PageFetcher.h"

namespace quellix {

// The page or step that failed.
enum class RunStep {
  ResultPage,     // a page of search results
  ItemBlock,      // an item of a result page
  PromotionCode,  // the promotion-code page of an item
  ItemPage,       // the item's own page
  ShopPage,       // the shop's promotion page
  ItemAddress,    // Taobao tab: a typed item address
  ItemAnswer,     // Taobao tab: the item answer of the API tool page
  Picture,        // Taobao tab: the item picture
  Run,            // the run itself (a programming error ended it)
};

enum class RunFailure {
  TimedOut,      // the page did not come within the time limit
  Status,        // the server answered with an error status
  TooLarge,      // the page (or a line of it) was over the size limit
  NotParsed,     // the page came but held nothing the program could read
  Failed,        // no answer: no connection, a broken transfer, a stop
  NoItemId,      // the address holds no item number
  UnknownItem,   // the answer holds no item
  NotWritten,    // a file could not be written
  ProgramError,  // an exception out of a step or the run's loop ended the run
};

// What was used in place of what failed: a search link, or the same page
// fetched once more (a failure that may pass).
enum class RunFallback { None, SearchLink, TriedAgain };

// Result pages a run could not fetch, from `first` to `last` (the last page
// asked for); none when first is 0.
struct MissingPages {
  int first = 0;
  int last = 0;
  bool Any() const { return first > 0; }
};

struct RunLogEntry {
  int item = 0;  // item number in the run, from 1; 0 when the failure is not one item's
  RunStep step = RunStep::ResultPage;
  std::string address;
  RunFailure failure = RunFailure::Failed;
  long status = 0;  // with RunFailure::Status
  RunFallback fallback = RunFallback::None;
  // With RunFailure::ProgramError: the exception's text; with
  // RunFallback::SearchLink: the item's title (GBK), which the logs name.
  std::string detail;
};

// Thread-safe: runs may report from several threads.
class RunLog {
 public:
  RunLog() = default;
  RunLog(const RunLog& other);
  RunLog& operator=(const RunLog& other);
  // A move takes the other log's entries under its lock.
  RunLog(RunLog&& other) noexcept;
  RunLog& operator=(RunLog&& other) noexcept;
  ~RunLog() = default;

  void Add(RunLogEntry entry);
  // Counts an item taken by the run (whether it gave a row or not).
  void CountItem();
  int ItemCount() const;
  std::vector<RunLogEntry> Entries() const;
  bool Empty() const;
  void Clear();

  // "N items" followed by one part per kind of failure, in the order first
  // met: "3 promotion codes fell back to search links", "1 item page timed out".
  std::string Summary() const;
  // The same summary in the desktop program's words (GBK): "共 120 个商品，
  // 3 个推广代码页改用了搜索链接，1 个商品页超时".
  std::string ChineseSummary() const;
  // The summary line, then one line per entry:
  // "item 7: promotion code http://...: timed out; used a search link".
  std::string Text() const;
  // The text of the programming error that ended the run (its entry's
  // detail); empty when none did.
  std::string ErrorText() const;

  // A line of its own for Text(), after the entries: what the run did
  // differently (the columns a source leaves empty). Not part of the summaries.
  void AddNote(std::string note);
  std::vector<std::string> Notes() const;

  // The result pages a run ended without (a failure that did not pass after
  // every try); both summaries name them ("pages 3 to 5 missing").
  void SetMissingPages(MissingPages pages);
  MissingPages Missing() const;

 private:
  mutable std::mutex mutex_;
  std::vector<RunLogEntry> entries_;
  std::vector<std::string> notes_;
  int items_ = 0;
  MissingPages missing_;
};

// The pages in the desktop program's words (GBK): "第 3 页", "第 3 至 5 页".
std::string MissingPagesCaption(MissingPages pages);

// The text of the exception being handled (call it inside a catch block):
// what() or, for an exception that is not a std::exception (or whose what()
// is empty), a fixed Chinese text (GBK).
std::string CurrentExceptionText();
// What a run that a programming error ended tells the user (GBK): the
// error's text (empty: the fixed text of CurrentExceptionText), whether the
// `rows` collected before it are kept, and that it should be reported.
std::string ProgramErrorText(const std::string& error, int rows);
// What a run that ended incomplete tells the user (GBK): which result pages
// are missing and why, whether the `rows` collected before are kept, and
// that "继续上次采集" fetches the missing pages.
std::string IncompleteRunText(MissingPages pages, int rows);
// Adds the entry of a programming error that ended the run, for item (0: the
// run itself) with its text. Never throws.
void LogProgramError(RunLog& log, int item, std::string text);

// The parts of an entry in the desktop program's words (GBK).
std::string RunStepCaption(RunStep step);                        // "推广代码页"
std::string RunFailureCaption(RunFailure failure, long status);  // "超时", "返回错误状态 404"
std::string RunFallbackCaption(RunFallback fallback);            // "改用了搜索链接"; empty for None

// A fetch for a run that logs: the body, and when it is empty why.
struct LoggedFetch {
  std::string body;
  RunFailure failure = RunFailure::Failed;
  long status = 0;  // the HTTP status, when one came
};
// Fetches url through fetcher with the reason of a failure kept (time-out,
// status, too large; an empty answer is NotParsed), as far as the fetcher
// knows it (PageFetcher::Fetch). Never throws.
LoggedFetch FetchForLog(PageFetcher& fetcher, const std::string& url);
// The same for a result already fetched.
LoggedFetch LoggedFrom(FetchResult result);

}  // namespace quellix
