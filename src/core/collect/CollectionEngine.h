#pragma once

// The item parser and the detail extractors of the affiliate collection, as
// one engine object that owns the matchers (itemMatcher_ for the item block
// and the group pages, auxMatcher_ for second pages and replacements), the RowBuffer of the item being collected and
// the per-run ExtractorTable. RunCollection (CollectionRun.h) drives one engine for each item in flight; tests call its
// steps directly.
//
// The steps that fetch are coroutines (Task). In a run the pages come through
// a FetchDriver: a step waits for its page while other engines of the run go
// on. Without one each page comes from the fetcher at once and a step runs
// straight through (the plain calls below).

#include <array>
#include <coroutine>
#include <string>
#include <string_view>
#include <vector>

#include "core/collect/CollectionRun.h"
#include "core/collect/LineMatch.h"
#include "core/collect/RunLog.h"
#include "core/collect/Task.h"
#include "core/fetch/PageFetcher.h"
#include "core/fields/ItemFields.h"
#include "core/settings/Hosts.h"
#include "core/text/Matcher.h"

namespace quellix {

// An item container up to the first "clearing" after it: the block pattern of
// the result page.
inline constexpr std::string_view kItemBlockPattern = R"re(<div class="zck_list1">[\s\S]*?clearing)re";

// The 24 GBK cells of the item being collected, in field order.
using RowBuffer = FieldCells;

class CollectionEngine;

// An extractor or a page group: no arguments, no result. An extractor reads
// the group page from the subject of itemMatcher_ and earlier cells of the
// RowBuffer, writes only its own cell, may fetch and use auxMatcher_ freely, may
// change the pattern of itemMatcher_ but never its subject.
using FieldExtractor = Task<> (CollectionEngine::*)();

// Where an engine's pages come from while several items are in flight.
class FetchDriver {
 public:
  virtual ~FetchDriver() = default;
  // Asks for url for a step that waits: true when the result is in *out at
  // once (the step goes on), false when `then` is resumed once it is.
  virtual bool Request(std::string url, FetchResult* out, std::coroutine_handle<> then) = 0;
};

// The optional fields read from the item and shop pages: SoldIn30Days to ShopPromotionLink.
inline constexpr std::size_t kPageExtractorCount = Index(ItemField::ShopPromotionLink) - Index(kFirstOptionalField) + 1;

// The detail dispatch of a run, set by PrepareDetailDispatch.
struct ExtractorTable {
  FieldExtractor itemPageGroup;
  FieldExtractor shopPageGroup;
  // Optional fields SoldIn30Days to ShopPromotionLink: the extractor or NoOp.
  std::array<FieldExtractor, kPageExtractorCount> fields;

  FieldExtractor& Of(ItemField f) { return fields[Index(f) - Index(kFirstOptionalField)]; }
  FieldExtractor Of(ItemField f) const { return fields[Index(f) - Index(kFirstOptionalField)]; }
};

// Whether the block holds a line longer than the line matcher searches: such
// an item is left out of the run (and logged), the others stay.
bool HasOverlongLine(std::string_view block);

class CollectionEngine {
 public:
  // columns: the list column captions of the run (which optional fields are
  // on); pid: the PID text put into promotion links.
  CollectionEngine(const Hosts& hosts, std::string pid, std::vector<ColumnHeader> columns, PageFetcher& fetcher);

  // Failures of the run go to log (see RunLog); none is kept while unset.
  void SetRunLog(RunLog* log) { log_ = log; }
  // For the run that drives the engine: the control whose stop silences the
  // log, and the number of the item in progress.
  void SetRunControl(const RunControl* control) { control_ = control; }
  void SetItemNumber(int number) { itemNumber_ = number; }
  // Pages come through driver from now on (nullptr: from the fetcher).
  void SetFetchDriver(FetchDriver* driver) { driver_ = driver; }

  // Reads the column captions and sets all fifteen entries of the table.
  void PrepareDetailDispatch();
  // Fills fields 0 to 10 of the RowBuffer from one item block and fetches the
  // promotion code. False as soon as one of the eight field patterns fails;
  // the row must not be kept then.
  bool ParseItemBlock(const std::string& block, const std::string& pid) {
    return RunToEnd(ParseItemBlockStep(block, pid));
  }
  Task<bool> ParseItemBlockStep(std::string block, std::string pid);
  // The item-page group entry, then the shop-page group entry.
  void RunDetailGroups() { RunToEnd(DetailGroupsStep()); }
  Task<> DetailGroupsStep();
  // Fetches the item page (field 8) into itemMatcher_, then fields 11 to 21.
  Task<> RunItemPageGroup();
  // Fetches the shop promotion list for the shop id of field 9 into itemMatcher_,
  // then fields 20 to 23.
  Task<> RunShopPageGroup();

  // The thirteen extractors, fields 11 to 23.
  Task<> ExtractVolume();
  Task<> ExtractType();
  Task<> ExtractService();
  Task<> ExtractDesc();
  Task<> ExtractPropsStr();
  Task<> ExtractPayment();
  Task<> ExtractShopScore();
  Task<> ExtractEvaluation();
  Task<> ExtractGoods();
  Task<> ExtractShopCredit();
  Task<> ExtractItemLocation();
  Task<> ExtractShopName();
  Task<> ExtractShopClickUrl();
  Task<> NoOp() { co_return; }

  // Makes page the subject of itemMatcher_, as a page group does before calling
  // its extractors.
  void SetGroupPage(std::string page);

  RowBuffer& Cells() { return rowBuffer_; }
  const RowBuffer& Cells() const { return rowBuffer_; }
  void ClearRowBuffer();
  const ExtractorTable& Table() const { return extractorTable_; }
  const std::string& Pid() const { return pid_; }

 private:
  std::string& Cell(ItemField f) { return rowBuffer_[f]; }
  bool FieldOn(ItemField f) const;
  std::string Url(HostKind kind, const std::string& pathAndQuery) const;
  std::string HostPattern(HostKind kind, const std::string& rest) const;
  // Replaces every "mm_.*_\d_\d" in text by the PID, using auxMatcher_.
  std::string ReplacePid(std::string text);
  // The answer at url, from the driver or the fetcher.
  class PageAwaiter {
   public:
    PageAwaiter(CollectionEngine& engine, std::string url) : engine_(engine), url_(std::move(url)) {}
    bool await_ready();
    // Suspends unless the driver had the answer at once.
    bool await_suspend(std::coroutine_handle<> then) {
      return !engine_.driver_->Request(std::move(url_), &result_, then);
    }
    FetchResult await_resume() { return std::move(result_); }

   private:
    CollectionEngine& engine_;
    std::string url_;
    FetchResult result_;
  };
  PageAwaiter Page(std::string url) { return PageAwaiter(*this, std::move(url)); }
  // The body at url, empty on a failure.
  Task<std::string> PageBody(std::string url);
  // Fetches url; a failure (other than after a stop) goes to the run log as
  // a failure of this step of the current item.
  Task<std::string> FetchStep(std::string url, RunStep step);
  void LogFailure(RunStep step, const std::string& address, RunFailure failure, long status = 0,
                  RunFallback fallback = RunFallback::None, const std::string& detail = {});

  Hosts hosts_;
  std::string pid_;
  std::vector<ColumnHeader> columns_;
  PageFetcher& fetcher_;
  FetchDriver* driver_ = nullptr;

  Matcher itemMatcher_;  // item matcher: item block, promotion code, group page
  Matcher auxMatcher_;   // auxiliary matcher: replacements, second pages
  Matcher lineMatcher_;  // FirstLineMatch of the patterns that stay within a line
  RowBuffer rowBuffer_;
  ExtractorTable extractorTable_;
  RunLog* log_ = nullptr;
  const RunControl* control_ = nullptr;  // the control of the run in progress
  int itemNumber_ = 0;                   // the item in progress, from 1
};

}  // namespace quellix
