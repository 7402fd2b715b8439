#include "core/collect/CollectionEngine.h"

#include <utility>

#include "core/collect/LinkKind.h"
#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

// The eight field patterns of an item block, in the order they are applied.
const LinePattern kTitlePattern{R"re(blue_14.*href="(.*?)">(.*)</a>)re", {"blue_14", "href=\"", "\">", "</a>"}};
constexpr std::string_view kPicturePattern = R"re(img src="(.*?)_sum.jpg)re";
// The lazy [\s\S]*? crosses line ends, so the number may stand some lines after its marker.
constexpr std::string_view kPricePattern = R"re(preprice"[\s\S]*?([\d\.]+))re";
const LinePattern kShopPattern{R"re(grey.*href="(.*?)".*?>(.*)</a>)re", {"grey", "href=\"", "\"", ">", "</a>"}};
// The opening quote keeps this from matching inside zzcyj". The "> in the middle skips digits in
// attributes: "yj" width="20">3.50 gives 3.50.
constexpr std::string_view kCommissionPattern = R"re("yj"[\s\S]*?">[\s\S]*?([\d\.]+))re";
constexpr std::string_view kRatePattern = R"re(yjbl"[\s\S]*?">[\s\S]*?([\d\.]+))re";
constexpr std::string_view kPromotionPattern = R"re(lscj"[\s\S]*?([\d]+))re";
constexpr std::string_view kPaidPattern = R"re(zzcyj"[\s\S]*?">[\s\S]*?([\d\.]+))re";

constexpr std::string_view kCodePattern = R"re(txt_htmlcode">(.*?)</)re";
// The .* is greedy: a match runs to the last "_digit_digit" it can reach, not the first.
constexpr std::string_view kPidPattern = R"re(mm_.*_\d_\d)re";
constexpr std::string_view kClickUrlPlaceholder = "$clickUrl";

constexpr std::size_t kMaxIdLength = 32;

// Copies the kept pieces in one pass, so text that forms when pieces join is not searched again.
// The text to remove must not be empty, or the loop would not advance.
void RemoveAll(std::string& text, std::string_view what) {
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    result.append(text, from, at - from);
    from = at + what.size();
  }
  result.append(text, from, std::string::npos);
  text = std::move(result);
}

// The text after the first "=", at most 32 characters; the first 32
// characters when there is no "=".
std::string IdAfterEquals(const std::string& address) {
  // For "item.htm?id=123" the result is "123".
  const std::size_t equals = address.find('=');
  const std::size_t from = equals == std::string::npos ? 0 : equals + 1;
  return address.substr(from, kMaxIdLength);
}

}  // namespace

// Whether the block holds a line longer than the line matcher searches.
bool HasOverlongLine(std::string_view block) {
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find('\n', start);
    if (end == std::string_view::npos) end = block.size();
    // The line end is not counted, and a line of exactly kMaxLineSpan characters still passes.
    if (end - start > kMaxLineSpan) return true;
    start = end + 1;
  }
  return false;
}

CollectionEngine::CollectionEngine(const Hosts& hosts, std::string pid, std::vector<ColumnHeader> columns,
                                   PageFetcher& fetcher)
    : hosts_(hosts), pid_(std::move(pid)), columns_(std::move(columns)), fetcher_(fetcher) {
  // Fills the table at once, so the detail steps can be called without going through Run.
  PrepareDetailDispatch();
}

void CollectionEngine::ClearRowBuffer() {
  for (std::string& cell : rowBuffer_) cell.clear();
}

void CollectionEngine::SetGroupPage(std::string page) {
  itemMatcher_.SetSubject(std::move(page));
}

bool CollectionEngine::FieldOn(ItemField f) const {
  return IsFieldOn(columns_, f);
}

std::string CollectionEngine::Url(HostKind kind, const std::string& pathAndQuery) const {
  return "http://" + hosts_.Get(kind) + pathAndQuery;
}

std::string CollectionEngine::HostPattern(HostKind kind, const std::string& rest) const {
  // The host goes in as configured: its dots match any character.
  return "http://" + hosts_.Get(kind) + rest;
}

std::string CollectionEngine::ReplacePid(std::string text) {
  // This replaces both pattern and subject of auxMatcher_; an extractor that still needs a second
  // page there must read it before calling.
  auxMatcher_.SetPattern(kPidPattern);
  auxMatcher_.SetSubject(std::move(text));
  auxMatcher_.ReplaceAll(pid_);
  return auxMatcher_.Subject();
}

void CollectionEngine::LogFailure(RunStep step, const std::string& address, RunFailure failure, long status,
                                  RunFallback fallback, const std::string& detail) {
  if (log_ == nullptr || (control_ != nullptr && control_->StopRequested())) return;
  log_->Add(RunLogEntry{itemNumber_, step, address, failure, status, fallback, detail});
}

bool CollectionEngine::PageAwaiter::await_ready() {
  if (engine_.driver_ != nullptr) return false;
  result_ = engine_.fetcher_.Fetch(url_);
  return true;
}

Task<std::string> CollectionEngine::PageBody(std::string url) {
  FetchResult result = co_await Page(std::move(url));
  co_return result.Ok() ? std::move(result.body) : std::string();
}

Task<std::string> CollectionEngine::FetchStep(std::string url, RunStep step) {
  // Page gets a copy of the address because the log entry below still needs it.
  LoggedFetch fetched = LoggedFrom(co_await Page(url));
  if (fetched.body.empty()) LogFailure(step, url, fetched.failure, fetched.status);
  co_return std::move(fetched.body);
}

void CollectionEngine::PrepareDetailDispatch() {
  bool a = false;
  // a: a field is on that needs the item page. b: ShopCredit or Location is on, which either group
  // can serve. c: a field is on that needs the shop page.
  for (ItemField f = ItemField::SoldIn30Days; f <= ItemField::PositiveRate; f = Next(f)) a = a || FieldOn(f);
  const bool b = FieldOn(ItemField::ShopCredit) || FieldOn(ItemField::Location);
  const bool c = FieldOn(ItemField::ShopName) || FieldOn(ItemField::ShopPromotionLink);

  extractorTable_.itemPageGroup = a ? &CollectionEngine::RunItemPageGroup : &CollectionEngine::NoOp;
  // The shop page is fetched for b only when the item page is not fetched anyway. Location alone
  // takes the shop page; Location with SoldIn30Days takes the item page alone; ShopName added to
  // these takes both.
  extractorTable_.shopPageGroup = (!a && b) || c ? &CollectionEngine::RunShopPageGroup : &CollectionEngine::NoOp;

  // Entry i serves the optional field i places after kFirstOptionalField, so this order must
  // follow ItemField.
  static constexpr FieldExtractor kExtractors[kPageExtractorCount] = {
      &CollectionEngine::ExtractVolume,       &CollectionEngine::ExtractType,
      &CollectionEngine::ExtractService,      &CollectionEngine::ExtractDesc,
      &CollectionEngine::ExtractPropsStr,     &CollectionEngine::ExtractPayment,
      &CollectionEngine::ExtractShopScore,    &CollectionEngine::ExtractEvaluation,
      &CollectionEngine::ExtractGoods,        &CollectionEngine::ExtractShopCredit,
      &CollectionEngine::ExtractItemLocation, &CollectionEngine::ExtractShopName,
      &CollectionEngine::ExtractShopClickUrl,
  };
  // Clears what an earlier call set and gives fields that are off a callable entry, as the groups
  // call their range without asking which fields are on.
  for (std::size_t i = 0; i < extractorTable_.fields.size(); ++i) extractorTable_.fields[i] = &CollectionEngine::NoOp;
  for (std::size_t i = 0; i < kPageExtractorCount; ++i) {
    if (FieldOn(FieldAt(Index(kFirstOptionalField) + i))) extractorTable_.fields[i] = kExtractors[i];
  }
}

Task<bool> CollectionEngine::ParseItemBlockStep(std::string block, std::string pid) {
  static const std::string yuan = Gbk(" 元");
  static const std::string percent = " %";
  static const std::string pieces = Gbk(" 件");
  // A pattern that does not match is the block's fault (false); an exception
  // is a programming error and leaves the step for the run to end.
  itemMatcher_.SetSubject(block);
  const auto take = [this](std::string_view pattern) {
    itemMatcher_.SetPattern(pattern);
    return itemMatcher_.Match();
  };

  const auto titleLink = FirstLineMatch(lineMatcher_, kTitlePattern, block);
  if (!titleLink) co_return false;
  Cell(ItemField::ItemUrl) = (*titleLink)[1];
  std::string title = (*titleLink)[2];
  RemoveAll(title, R"re(<span class="H">)re");
  RemoveAll(title, "</span>");
  Cell(ItemField::Title) = std::move(title);

  if (!take(kPicturePattern)) co_return false;
  Cell(ItemField::PictureUrl) = itemMatcher_.Group(1);
  if (!take(kPricePattern)) co_return false;
  Cell(ItemField::Price) = itemMatcher_.Group(1) + yuan;
  const auto shopLink = FirstLineMatch(lineMatcher_, kShopPattern, block);
  if (!shopLink) co_return false;
  Cell(ItemField::ShopUrl) = (*shopLink)[1];
  Cell(ItemField::SellerNick) = (*shopLink)[2];
  if (!take(kCommissionPattern)) co_return false;
  Cell(ItemField::Commission) = itemMatcher_.Group(1) + yuan;
  if (!take(kRatePattern)) co_return false;
  Cell(ItemField::CommissionRate) = itemMatcher_.Group(1) + percent;
  if (!take(kPromotionPattern)) co_return false;
  Cell(ItemField::PromotionCount) = itemMatcher_.Group(1) + pieces;
  if (!take(kPaidPattern)) co_return false;
  Cell(ItemField::CommissionPaid) = itemMatcher_.Group(1) + yuan;

  // The promotion link: never makes the parse fail.
  const std::string auctionId = IdAfterEquals(Cell(ItemField::ItemUrl));
  const std::string codeAddress = Url(HostKind::Affiliate, "/spreader/gen_auction_code.htm?auction_id=" + auctionId);
  const LoggedFetch codePage = LoggedFrom(co_await Page(codeAddress));
  itemMatcher_.SetSubject(codePage.body);
  itemMatcher_.SetPattern(kCodePattern);
  if (itemMatcher_.Match()) {
    std::string code = itemMatcher_.Group(1);
    if (code.find(kClickUrlPlaceholder) == std::string::npos) {
      auxMatcher_.SetPattern(kPidPattern);
      auxMatcher_.SetSubject(std::move(code));
      auxMatcher_.ReplaceAll(pid);
      Cell(ItemField::PromotionLink) = auxMatcher_.Subject();
    }
  }
  if (Cell(ItemField::PromotionLink).empty()) {
    Cell(ItemField::PromotionLink) = SearchFallbackLink(hosts_.Get(HostKind::Search), Cell(ItemField::Title), pid);
    LogFailure(RunStep::PromotionCode, codeAddress, codePage.body.empty() ? codePage.failure : RunFailure::NotParsed,
               codePage.status, RunFallback::SearchLink, Cell(ItemField::Title));
  }
  co_return true;
}

Task<> CollectionEngine::DetailGroupsStep() {
  // The groups run one after the other because both put their page into itemMatcher_.
  co_await (this->*extractorTable_.itemPageGroup)();
  co_await (this->*extractorTable_.shopPageGroup)();
}

Task<> CollectionEngine::RunItemPageGroup() {
  // After a failed fetch the subject is empty and the extractors are called all the same.
  SetGroupPage(co_await FetchStep(Cell(ItemField::ItemUrl), RunStep::ItemPage));
  for (ItemField f = ItemField::SoldIn30Days; f <= ItemField::Location; f = Next(f)) {
    co_await (this->*extractorTable_.Of(f))();
  }
}

Task<> CollectionEngine::RunShopPageGroup() {
  const std::string shopId = IdAfterEquals(Cell(ItemField::ShopUrl));
  SetGroupPage(
      co_await FetchStep(Url(HostKind::Affiliate, "/spreader/adShopHotList.htm?oid=" + shopId), RunStep::ShopPage));
  // Starts at ShopCredit, so ShopCredit and Location are visited again when the item-page group
  // has run too.
  for (ItemField f = ItemField::ShopCredit; f <= ItemField::ShopPromotionLink; f = Next(f)) {
    co_await (this->*extractorTable_.Of(f))();
  }
}

}  // namespace quellix
