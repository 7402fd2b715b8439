/*
 * Keeps what went wrong during a run and puts it into words. Entries, notes, the item count and
 * the missing pages sit behind one mutex, so that threads can add to the log while others read it;
 * the readers get copies or finished text. The two summaries fold the entries into groups of the
 * same step and outcome, in English or Chinese, while the full text gives each entry its own line.
 * Free functions turn fetch results and exceptions into what the log holds, and word the closing
 * messages of a run that broke off or lacks pages.
 */
#include "core/collect/RunLog.h"

#include <exception>
#include <utility>

#include "core/fetch/PageFetcher.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix {
namespace {

struct StepName {
  const char* one;
  const char* many;
};

// The switch has no default, so that a compiler can warn when a new RunStep has no name; the
// return behind it takes a value that no case covers.
StepName NameOf(RunStep step) {
  switch (step) {
    case RunStep::ResultPage:
      return {"result page", "result pages"};
    case RunStep::ItemBlock:
      return {"item", "items"};
    case RunStep::PromotionCode:
      return {"promotion code", "promotion codes"};
    case RunStep::ItemPage:
      return {"item page", "item pages"};
    case RunStep::ShopPage:
      return {"shop page", "shop pages"};
    case RunStep::ItemAddress:
      return {"address", "addresses"};
    case RunStep::ItemAnswer:
      return {"item answer", "item answers"};
    case RunStep::Picture:
      return {"picture", "pictures"};
    case RunStep::Run:
      return {"run", "runs"};
  }
  return {"step", "steps"};
}

// The words must read on after a count, as in "2 item pages timed out", and after the colon of a
// line in Text.
std::string FailureText(RunFailure failure, long status) {
  switch (failure) {
    case RunFailure::TimedOut:
      return "timed out";
    case RunFailure::Status:
      // A status of 503 gives "got status 503"; 0 or less means that no number is known and is not
      // printed.
      return status > 0 ? "got status " + std::to_string(status) : std::string("got an error status");
    case RunFailure::TooLarge:
      return "too large";
    case RunFailure::NotParsed:
      return "not parsed";
    case RunFailure::Failed:
      return "failed";
    case RunFailure::NoItemId:
      return "without an item id";
    case RunFailure::UnknownItem:
      return "unknown item";
    case RunFailure::NotWritten:
      return "not written";
    case RunFailure::ProgramError:
      return "ended by a programming error";
  }
  return "failed";
}

// The summary groups entries of the same step and outcome.
struct Group {
  RunStep step;
  // Failure and status come from the entry that opened the group. In a group with a fallback later
  // entries may differ, which is why the summaries word such a group by its fallback.
  RunFailure failure;
  long status;
  RunFallback fallback;
  int count;
};

bool SameGroup(const Group& g, const RunLogEntry& e) {
  // The fallback separates entries first. A result page that failed all 3 tries gives two groups:
  // 2 entries that were tried again and 1 plain failure.
  if (g.step != e.step || g.fallback != e.fallback) return false;
  if (e.fallback != RunFallback::None) return true;  // grouped by the fallback alone
  // The status counts only for RunFailure::Status: two item pages with 404 share a group, while
  // 404 and 503 make two.
  return g.failure == e.failure && (e.failure != RunFailure::Status || g.status == e.status);
}

// The groups of the entries, in the order first met.
std::vector<Group> GroupsOf(const std::vector<RunLogEntry>& entries) {
  std::vector<Group> groups;
  for (const RunLogEntry& e : entries) {
    bool found = false;
    for (Group& g : groups) {
      if (SameGroup(g, e)) {
        ++g.count;
        found = true;
        break;
      }
    }
    if (!found) groups.push_back({e.step, e.failure, e.status, e.fallback, 1});
  }
  return groups;
}

}  // namespace

// Only the source is locked, since no other thread can know the new log yet. The mutex itself is
// not copied; each log has its own.
RunLog::RunLog(const RunLog& other) {
  std::lock_guard<std::mutex> lock(other.mutex_);
  entries_ = other.entries_;
  notes_ = other.notes_;
  items_ = other.items_;
  missing_ = other.missing_;
}

RunLog& RunLog::operator=(const RunLog& other) {
  // Without this check a self-assignment would lock the same mutex twice, which std::mutex does
  // not allow.
  if (this == &other) return *this;
  // Taking both mutexes in one scoped_lock avoids a deadlock when two threads assign a to b and b
  // to a at the same time.
  std::scoped_lock lock(mutex_, other.mutex_);
  entries_ = other.entries_;
  notes_ = other.notes_;
  items_ = other.items_;
  missing_ = other.missing_;
  return *this;
}

RunLog::RunLog(RunLog&& other) noexcept {
  std::lock_guard<std::mutex> lock(other.mutex_);
  entries_ = std::move(other.entries_);
  notes_ = std::move(other.notes_);
  // Moving a plain number would leave it in the source, so the exchange resets it; the source then
  // counts no items and no missing pages, to match its emptied lists.
  items_ = std::exchange(other.items_, 0);
  missing_ = std::exchange(other.missing_, MissingPages{});
}

RunLog& RunLog::operator=(RunLog&& other) noexcept {
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  entries_ = std::move(other.entries_);
  notes_ = std::move(other.notes_);
  items_ = std::exchange(other.items_, 0);
  missing_ = std::exchange(other.missing_, MissingPages{});
  return *this;
}

void RunLog::Add(RunLogEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(entry));
}

void RunLog::CountItem() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++items_;
}

int RunLog::ItemCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_;
}

// Gives a copy, so the caller can walk through it without the lock while other threads go on
// adding.
std::vector<RunLogEntry> RunLog::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

// Looks at the entries alone: a log that holds only notes, counted items or missing pages is still
// empty here.
bool RunLog::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.empty();
}

// All four parts go under one lock, so no reader meets a half-cleared log. A new member must be
// reset here and handled in the four copy and move operations too.
void RunLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  notes_.clear();
  items_ = 0;
  missing_ = MissingPages{};
}

void RunLog::SetMissingPages(MissingPages pages) {
  std::lock_guard<std::mutex> lock(mutex_);
  missing_ = pages;
}

MissingPages RunLog::Missing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return missing_;
}

std::string MissingPagesCaption(MissingPages pages) {
  // A range that does not go beyond its first page is worded as one page: 3 to 3 gives "第 3 页", 3
  // to 5 gives "第 3 至 5 页".
  if (pages.last <= pages.first) return Gbk("第 ") + std::to_string(pages.first) + Gbk(" 页");
  return Gbk("第 ") + std::to_string(pages.first) + Gbk(" 至 ") + std::to_string(pages.last) + Gbk(" 页");
}

// Reads the members directly, because Entries() or ItemCount() would lock the mutex a second time.
// With 40 items, two timed-out item pages and page 3 missing the text is "40 items, 2 item pages
// timed out, page 3 missing".
std::string RunLog::Summary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<Group> groups = GroupsOf(entries_);
  std::string text = std::to_string(items_) + (items_ == 1 ? " item" : " items");
  for (const Group& g : groups) {
    const StepName name = NameOf(g.step);
    text += ", " + std::to_string(g.count) + " " + (g.count == 1 ? name.one : name.many) + " ";
    if (g.fallback == RunFallback::SearchLink) {
      text += g.count == 1 ? "fell back to a search link" : "fell back to search links";
    } else if (g.fallback == RunFallback::TriedAgain) {
      text += g.count == 1 ? "was tried again" : "were tried again";
    } else {
      text += FailureText(g.failure, g.status);
    }
  }
  if (missing_.Any()) {
    text += missing_.last > missing_.first
                ? ", pages " + std::to_string(missing_.first) + " to " + std::to_string(missing_.last) + " missing"
                : ", page " + std::to_string(missing_.first) + " missing";
  }
  return text;
}

// The same groups as Summary in GBK, such as "共 40 个商品，2 个商品页超时，第 3 页未能取得". The caption functions
// take no lock, so they can be called while the mutex is held.
std::string RunLog::ChineseSummary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = Gbk("共 ") + std::to_string(items_) + Gbk(" 个商品");
  for (const Group& g : GroupsOf(entries_)) {
    text += Gbk("，") + std::to_string(g.count) + Gbk(" 个") + RunStepCaption(g.step);
    text += g.fallback != RunFallback::None ? RunFallbackCaption(g.fallback) : RunFailureCaption(g.failure, g.status);
  }
  if (missing_.Any()) text += Gbk("，") + MissingPagesCaption(missing_) + Gbk("未能取得");
  return text;
}

std::string RunStepCaption(RunStep step) {
  switch (step) {
    case RunStep::ResultPage:
      return Gbk("搜索结果页");
    case RunStep::ItemBlock:
      return Gbk("商品条目");
    case RunStep::PromotionCode:
      return Gbk("推广代码页");
    case RunStep::ItemPage:
      return Gbk("商品页");
    case RunStep::ShopPage:
      return Gbk("店铺推广页");
    case RunStep::ItemAddress:
      return Gbk("商品地址");
    case RunStep::ItemAnswer:
      return Gbk("商品数据");
    case RunStep::Picture:
      return Gbk("商品图片");
    case RunStep::Run:
      return Gbk("采集过程");
  }
  return Gbk("步骤");
}

std::string RunFailureCaption(RunFailure failure, long status) {
  switch (failure) {
    case RunFailure::TimedOut:
      return Gbk("超时");
    case RunFailure::Status:
      // Follows the same rule as FailureText: the number appears only when it is above 0.
      return status > 0 ? Gbk("返回错误状态 ") + std::to_string(status) : Gbk("返回错误状态");
    case RunFailure::TooLarge:
      return Gbk("过大");
    case RunFailure::NotParsed:
      return Gbk("无法解析");
    case RunFailure::Failed:
      return Gbk("获取失败");
    case RunFailure::NoItemId:
      return Gbk("没有商品编号");
    case RunFailure::UnknownItem:
      return Gbk("商品不存在");
    case RunFailure::NotWritten:
      return Gbk("无法写入");
    case RunFailure::ProgramError:
      return Gbk("因程序错误中止");
  }
  return Gbk("获取失败");
}

std::string RunFallbackCaption(RunFallback fallback) {
  switch (fallback) {
    case RunFallback::None:
      // None has no wording and gives an empty string; ChineseSummary words the failure instead.
      break;
    case RunFallback::SearchLink:
      return Gbk("改用了搜索链接");
    case RunFallback::TriedAgain:
      return Gbk("失败后重试");
  }
  return {};
}

// Must not hold the mutex itself, since Summary, Entries and Notes each lock it. These are three
// separate snapshots, so an entry added in between can be listed without being counted in the
// first line.
std::string RunLog::Text() const {
  std::string text = Summary() + "\n";
  for (const RunLogEntry& e : Entries()) {
    // Item numbers start at 1; 0 marks an entry that belongs to no item, such as a result page,
    // and gets no prefix.
    text += e.item > 0 ? "item " + std::to_string(e.item) + ": " : std::string();
    text += NameOf(e.step).one;
    if (!e.address.empty()) text += " " + e.address;
    // Unlike the summaries, a line names the failure and then the fallback: "got status 503; tried
    // again: try 1 of 3, status 503".
    text += ": " + FailureText(e.failure, e.status);
    if (e.fallback == RunFallback::SearchLink) text += "; used a search link";
    if (e.fallback == RunFallback::TriedAgain) text += "; tried again";
    if (!e.detail.empty()) text += ": " + e.detail;
    text += "\n";
  }
  for (const std::string& note : Notes()) text += note + "\n";
  return text;
}

// Notes come after the entries in Text and have no part in the summaries.
void RunLog::AddNote(std::string note) {
  std::lock_guard<std::mutex> lock(mutex_);
  notes_.push_back(std::move(note));
}

std::vector<std::string> RunLog::Notes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notes_;
}

std::string RunLog::ErrorText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const RunLogEntry& e : entries_) {
    // The first programming error wins. An empty result means that there is none or that it has no
    // detail; ProgramErrorText words an empty error as unknown.
    if (e.failure == RunFailure::ProgramError) return e.detail;
  }
  return {};
}

// Call it only inside a catch handler: the bare throw raises the current exception again to learn
// its type, and with none in progress it ends the program.
std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    // An exception with an empty message, like one not derived from std::exception, falls through
    // to the general wording below.
    if (*e.what() != '\0') return e.what();
  } catch (...) {
  }
  return Gbk("未知的程序错误", "an unknown programming error");
}

std::string ProgramErrorText(const std::string& error, int rows) {
  std::string text = Gbk("采集因程序错误而中止：", "A programming error ended the run: ") +
                     (error.empty() ? Gbk("未知的程序错误", "an unknown programming error") : error) +
                     Gbk("。\n", ".\n");
  // The count stands between two halves of a sentence, as in "The 12 rows collected before are
  // kept", so each language needs wording for both halves.
  text += rows > 0 ? Gbk("之前采集到的 ", "The ") + std::to_string(rows) +
                         Gbk(" 条数据已保留，可以照常导出。",
                             " rows collected before are kept and can be exported as usual.")
                   : Gbk("没有采集到数据。", "No row was collected.");
  return text +
         Gbk("请把这条消息和采集日志报告给开发者。", " Please report this message and the run log to the developers.");
}

std::string IncompleteRunText(MissingPages pages, int rows) {
  // The language is chosen by hand here because MissingPagesCaption has Chinese wording only.
  const std::string missing = CurrentMessageLanguage() == MessageLanguage::Chinese ? MissingPagesCaption(pages)
                              : pages.last <= pages.first
                                  ? "page " + std::to_string(pages.first)
                                  : "pages " + std::to_string(pages.first) + " to " + std::to_string(pages.last);
  // The 3 tries are written out in both wordings and have to follow kResultPageTries.
  std::string text = Gbk("采集未完成：", "The run is incomplete: ") + missing +
                     Gbk("未能取得（每页试了 3 次，连接中断、超时或网站出错，原因见采集日志）。\n",
                         " could not be had (each tried 3 times: the connection broke, it timed out or the site "
                         "failed; the run log says why).\n");
  text += rows > 0 ? Gbk("之前采集到的 ", "The ") + std::to_string(rows) +
                         Gbk(" 条数据已保留，可以照常导出。",
                             " rows collected before are kept and can be exported as usual.")
                   : Gbk("没有采集到数据。", "No row was collected.");
  return text + Gbk("网络恢复后点“继续上次采集”，即可补采缺少的页。",
                    " Once the network is back, continue the run to fetch the missing pages.");
}

void LogProgramError(RunLog& log, int item, std::string text) {
  try {
    // The entry is built inside the try as well, so running out of memory there or while the list
    // grows does not reach the caller.
    log.Add(RunLogEntry{item, RunStep::Run, {}, RunFailure::ProgramError, 0, RunFallback::None, std::move(text)});
  } catch (...) {
    // Out of memory: the outcome still tells that the run failed.
  }
}

// An exception from the fetcher becomes a default LoggedFetch, so callers handle it like any
// failed fetch.
LoggedFetch FetchForLog(PageFetcher& fetcher, const std::string& url) {
  try {
    return LoggedFrom(fetcher.Fetch(url));
  } catch (...) {
    return LoggedFetch{};
  }
}

LoggedFetch LoggedFrom(FetchResult result) {
  LoggedFetch fetched;
  fetched.status = result.status;
  if (result.Ok()) {
    fetched.body = std::move(result.body);
    // The fetch itself went well, so if the caller still finds the body unusable, the reason left
    // is that it did not parse. The parallel run logs an empty page this way.
    fetched.failure = RunFailure::NotParsed;
    return fetched;
  }
  switch (result.error) {
    case FetchError::TimedOut:
      fetched.failure = RunFailure::TimedOut;
      break;
    case FetchError::TooLarge:
      fetched.failure = RunFailure::TooLarge;
      break;
    // No fetch error but not Ok: the answer came with a bad status, and the status kept above
    // tells which, for example 404.
    case FetchError::None:
      fetched.failure = RunFailure::Status;
      break;
    // Every other error, FetchError::Stopped among them, is logged as a plain failure.
    default:
      fetched.failure = RunFailure::Failed;
      break;
  }
  return fetched;
}

}  // namespace quellix
