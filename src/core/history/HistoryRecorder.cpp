#include "core/history/HistoryRecorder.h"

#include <iterator>
#include <utility>

#include "core/collect/ConditionOverrides.h"
#include "core/collect/Conditions.h"
#include "core/collect/RunLog.h"
#include "core/text/ProfileFile.h"

namespace quellix {

// The sink, store and control are held by reference and must outlive the recorder. The write
// interval starts counting here, not at the first page.
HistoryRecorder::HistoryRecorder(CollectionSink& inner, HistoryStore& store, const RunControl& control,
                                 RecorderOptions options)
    : inner_(inner),
      store_(store),
      control_(control),
      options_(std::move(options)),
      lastWrite_(std::chrono::steady_clock::now()) {}

void HistoryRecorder::RunStarted(int total) {
  inner_.RunStarted(total);
  carried_ = static_cast<int>(options_.carriedRows.size());
  for (ItemRow& row : options_.carriedRows) {
    std::string id = ItemIdOf(row);
    seenThisRun_.emplace(id, std::nullopt);
    if (!id.empty()) carriedIds_.insert(std::move(id));
    passed_ = inner_.RowFinished(std::move(row));
  }
  options_.carriedRows.clear();
}

std::optional<ItemChange> HistoryRecorder::ChangeBeforeRun(const Observation& seen, bool* repeated) {
  *repeated = false;
  if (seen.itemId.empty()) return std::nullopt;
  // The entry starts as nullopt and stays so if the look-up fails, so a later sighting is still
  // reported as repeated, with no change to show.
  const auto [at, first] = seenThisRun_.try_emplace(seen.itemId);
  // A second sighting in this run shows what the first one showed.
  if (!first) {
    *repeated = true;
    return at->second;
  }
  if (!store_.Available()) return std::nullopt;
  // Rows not yet written count as met through seenThisRun_, so the history
  // is asked once per item, before the row is passed on.
  const PastItem past = store_.Lookup({seen.itemId}).front();
  // The look-up itself can make the store unavailable, so this is tested again and the answer is
  // dropped in that case.
  if (!store_.Available()) return std::nullopt;
  at->second = ChangeOf(past, seen, HistoryStore::NowSeconds());
  return at->second;
}

int HistoryRecorder::RowFinished(ItemRow row) {
  ++seen_;
  Observation seen = ObservationOf(row, options_.source);
  if (pagesDone_ == 0 && !carriedIds_.empty()) {
    // The page cut short, fetched again: its rows that came back are listed already.
    if (const auto at = carriedIds_.find(seen.itemId); at != carriedIds_.end()) {
      carriedIds_.erase(at);
      ++passedOverInPage_;
      ++passedOver_;
      if (!options_.pagesEndedByRun && passedOverInPage_ + static_cast<int>(current_.seen.size()) == kItemsPerPage) {
        EndPage();
      }
      return passed_;
    }
  }
  const bool fill = options_.fillFirstSeen || options_.fillChange;
  bool repeated = false;
  std::optional<ItemChange> change;
  if (options_.onlyNew || fill) {
    change = ChangeBeforeRun(seen, &repeated);
  } else if (!seen.itemId.empty()) {
    seenThisRun_.try_emplace(seen.itemId);
  }
  // Without a history (also when the look-up fails) every row passes.
  const bool pass = !options_.onlyNew || !store_.Available() || !(repeated || (change && !change->isNew));
  if (options_.fillFirstSeen) row.cells[ItemField::FirstSeen] = change ? FirstSeenText(change->firstSeen) : "";
  if (options_.fillChange) row.cells[ItemField::Change] = change ? ChangeText(*change) : "";
  // Otherwise the changes come with the writing of the pages, in one go.
  // The run keeps the row as it was shown, for a continued run to show again.
  const bool keep = pass && store_.Available();
  if (keep) current_.rows.push_back(PackRow(row));
  current_.seen.push_back(std::move(seen));
  current_.passed.push_back(pass);
  if (pass) passed_ = inner_.RowFinished(std::move(row));
  if (!options_.pagesEndedByRun && passedOverInPage_ + static_cast<int>(current_.seen.size()) == kItemsPerPage) {
    EndPage();
  }
  return passed_;
}

void HistoryRecorder::EndPage() {
  done_.Take(current_);
  ++pagesDone_;
  passedOverInPage_ = 0;
  carriedIds_.clear();
  if (std::chrono::steady_clock::now() - lastWrite_ >= options_.writeInterval) WritePages();
}

void HistoryRecorder::PageEnded() {
  if (options_.pagesEndedByRun) EndPage();
  inner_.PageEnded();
}

void HistoryRecorder::Progressed(const RunProgress& progress) {
  inner_.Progressed(progress);
}

void HistoryRecorder::Batch::Take(Batch& other) {
  rows.insert(rows.end(), std::make_move_iterator(other.rows.begin()), std::make_move_iterator(other.rows.end()));
  seen.insert(seen.end(), std::make_move_iterator(other.seen.begin()), std::make_move_iterator(other.seen.end()));
  passed.insert(passed.end(), other.passed.begin(), other.passed.end());
  other = Batch();
}

// changes is indexed like batch.seen, but only rows passed on are kept: with passed true, false,
// true, the first and third changes are appended. A shorter or empty changes leaves the rest with
// now as first seen.
void HistoryRecorder::KeepChanges(const Batch& batch, const std::vector<ItemChange>& changes, long long now) {
  for (std::size_t i = 0; i < batch.passed.size(); ++i) {
    if (!batch.passed[i]) continue;
    ItemChange change;
    if (i < changes.size()) {
      change = changes[i];
    } else {
      change.firstSeen = now;  // no history: nothing known about the item
    }
    changes_.push_back(change);
  }
}

void HistoryRecorder::WritePages(bool keepRows) {
  lastWrite_ = std::chrono::steady_clock::now();
  if (done_.seen.empty()) return;
  const long long now = HistoryStore::NowSeconds();
  const auto changes =
      keepRows ? store_.PageFinished(options_.runId, options_.firstPage - 1 + pagesDone_, done_.rows, done_.seen, now)
               : store_.Record(done_.seen, now);
  KeepChanges(done_, changes, now);
  done_ = Batch();
}

void HistoryRecorder::RunEnded(RunOutcome outcome, const RunLog* log) {
  // A stopped, failed or incomplete run is left unfinished, to be continued.
  const bool stopped = control_.StopRequested() || outcome == RunOutcome::Failed || outcome == RunOutcome::Incomplete;
  // A run that ended by itself is finished below, which drops its kept rows:
  // the pages not yet written need not keep theirs first.
  WritePages(/*keepRows=*/stopped);
  if (!current_.seen.empty()) {
    // A page cut short: its items are recorded; a stopped run keeps the rows
    // it listed, which a continued run shows again and passes over when it
    // fetches the page again.
    const long long now = HistoryStore::NowSeconds();
    const auto changes = stopped ? store_.PageFinished(options_.runId, options_.firstPage - 1 + pagesDone_,
                                                       current_.rows, current_.seen, now)
                                 : store_.Record(current_.seen, now);
    KeepChanges(current_, changes, now);
    current_ = Batch();
  }
  if (!stopped) store_.FinishRun(options_.runId);
  const bool toldAsItIs = passed_ > 0 || outcome == RunOutcome::Failed || outcome == RunOutcome::Incomplete;
  const RunOutcome told = toldAsItIs ? outcome : RunOutcome::NoData;
  if (log == nullptr || carried_ == 0) {
    inner_.RunEnded(told, log);
    return;
  }
  RunLog counted = *log;
  CountBroughtBack(counted);
  inner_.RunEnded(told, &counted);
}

void HistoryRecorder::CountBroughtBack(RunLog& log) const {
  for (int i = passedOver_; i < carried_; ++i) log.CountItem();
}

// Keys are qualified with their section so that both sections fit in one flat list and can be told
// apart when written back.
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
    // Splits at the first dot, so a key may contain dots itself. An entry such as kRunSourceKey
    // fails the section test below and does not reach the profile.
    const std::size_t dot = qualified.find('.');
    if (dot == std::string::npos) continue;
    // The view is made before substr: qualified.substr would return a temporary string and leave
    // section dangling.
    const std::string_view section = std::string_view(qualified).substr(0, dot);
    const std::string_view key = std::string_view(qualified).substr(dot + 1);
    if ((section != kConditionSection && section != kCollectionSection) || !IsConditionOrCollectionKey(key)) continue;
    profile.WriteString(section, key, value);
  }
}

}  // namespace quellix

namespace quellix {

// A run without a source entry counts as a page run.
bool IsPageRun(const UnfinishedRun& run) {
  for (const auto& [key, value] : run.conditions) {
    if (key == kRunSourceKey && value != SourceName(ObservationSource::Pages)) return false;
  }
  return true;
}

RecorderOptions RecordingFor(const std::vector<ColumnHeader>& columns, bool onlyNew, ObservationSource source) {
  RecorderOptions recording;
  recording.onlyNew = onlyNew;
  recording.source = source;
  recording.fillFirstSeen = IsFieldOn(columns, ItemField::FirstSeen);
  recording.fillChange = IsFieldOn(columns, ItemField::Change);
  recording.pagesEndedByRun = source == ObservationSource::Api;
  return recording;
}

// Must run before the recorder is built, which takes its options by value. Both firstPage values
// have to agree, or pages would be stored under wrong numbers: after page 4 both become 5.
void ContinueRun(UnfinishedRun run, CollectionSetup& setup, RecorderOptions& recording) {
  setup.firstPage = run.lastPage + 1;
  recording.firstPage = setup.firstPage;
  recording.runId = run.id;
  recording.carriedRows = std::move(run.rows);
}

HistoryOptions LoadHistoryOptions(const ProfileFile& profile) {
  HistoryOptions options;
  const int keepDays = profile.ReadInteger(kHistorySection, "KeepDays", options.keepDays);
  // A negative value is ignored and the default stays, while 0 is accepted.
  if (keepDays >= 0) options.keepDays = keepDays;
  const int maxMegabytes = profile.ReadInteger(kHistorySection, "MaxSizeMB", 0);
  // Widened before multiplying, because 2048 MiB is already 2147483648 bytes, one more than a
  // 32-bit int holds.
  if (maxMegabytes > 0) options.maxBytes = static_cast<long long>(maxMegabytes) * 1024 * 1024;
  return options;
}

}  // namespace quellix
