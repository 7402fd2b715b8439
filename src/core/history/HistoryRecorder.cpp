#include "core/history/HistoryRecorder.h"

#include "core/collect/ConditionOverrides.h"
#include "core/collect/Conditions.h"
#include "core/text/ProfileFile.h"

namespace quellix {

HistoryRecorder::HistoryRecorder(CollectionSink& inner, HistoryStore& store, const RunControl& control,
                                 RecorderOptions options)
    : inner_(inner), store_(store), control_(control), options_(options) {}

void HistoryRecorder::RunStarted(int progressMaximum) {
  inner_.RunStarted(progressMaximum);
  for (const ItemRow& row : options_.carriedRows) {
    passed_ = inner_.RowFinished(row);
    seenThisRun_.insert(ItemIdOf(row));
  }
  options_.carriedRows.clear();
}

int HistoryRecorder::RowFinished(const ItemRow& row) {
  ++seen_;
  Observation seen = ObservationOf(row, options_.source);
  const bool repeated = !seen.itemId.empty() && !seenThisRun_.insert(seen.itemId).second;
  bool pass = true;
  if (options_.onlyNew && store_.Available() && !seen.itemId.empty()) {
    // The row is passed on now or never, so it is looked up now. Rows of
    // this page are not in the file yet: an item seen earlier in the run
    // counts as known as well. Without a history (also when the look-up
    // fails) every row passes.
    const bool known = repeated || store_.Lookup({seen.itemId}).front().known;
    pass = !known || !store_.Available();
  }
  // Otherwise the changes come with the recording of the page, in one go.
  if (pass) pageRows_.push_back(row);
  pageSeen_.push_back(std::move(seen));
  pagePassed_.push_back(pass);
  if (static_cast<int>(pageSeen_.size()) == kItemsPerPage) FlushPage(true);

  if (!pass) return passed_;
  passed_ = inner_.RowFinished(row);
  return passed_;
}

void HistoryRecorder::CounterChanged(int rows) {
  inner_.CounterChanged(rows);
}
void HistoryRecorder::TrayHintChanged(const std::string& hint) {
  inner_.TrayHintChanged(hint);
}
void HistoryRecorder::ProgressStepped() {
  inner_.ProgressStepped();
}

void HistoryRecorder::FlushPage(bool pageComplete) {
  if (pageSeen_.empty()) return;
  const long long now = HistoryStore::NowSeconds();
  std::vector<ItemChange> changes;
  if (pageComplete) {
    ++page_;
    changes = store_.PageFinished(options_.runId, options_.firstPage - 1 + page_, pageRows_, pageSeen_, now);
  } else {
    // A page cut short: its items are recorded, but a continued run fetches
    // the whole page again, so its rows are not kept with the run.
    changes = store_.Record(pageSeen_, now);
  }
  for (std::size_t i = 0; i < pagePassed_.size(); ++i) {
    if (!pagePassed_[i]) continue;
    ItemChange change;
    if (i < changes.size()) {
      change = changes[i];
    } else {
      change.firstSeen = now;  // no history: nothing known about the item
    }
    changes_.push_back(change);
  }
  pageRows_.clear();
  pageSeen_.clear();
  pagePassed_.clear();
}

void HistoryRecorder::RunEnded(RunOutcome outcome) {
  const bool stopped = control_.StopRequested();
  FlushPage(false);
  if (!stopped) store_.FinishRun(options_.runId);
  inner_.RunEnded(passed_ > 0 ? outcome : RunOutcome::NoData);
}

RunConditions RunConditionsOf(const ProfileFile& profile) {
  RunConditions conditions;
  for (std::string_view section : {kConditionSection, kCollectionSection}) {
    for (const std::string& key : profile.Keys(section)) {
      if (!IsConditionOrCollectionKey(key)) continue;
      if (auto value = profile.Find(section, key)) conditions.emplace_back(std::string(section) + "." + key, *value);
    }
  }
  return conditions;
}

void ApplyRunConditions(ProfileFile& profile, const RunConditions& conditions) {
  for (const auto& [qualified, value] : conditions) {
    const std::size_t dot = qualified.find('.');
    if (dot == std::string::npos) continue;
    const std::string_view section = std::string_view(qualified).substr(0, dot);
    const std::string_view key = std::string_view(qualified).substr(dot + 1);
    if ((section != kConditionSection && section != kCollectionSection) || !IsConditionOrCollectionKey(key)) continue;
    profile.WriteString(section, key, value);
  }
}

}  // namespace quellix
