// quellix-cli collect: the affiliate collection with the conditions of the
// profile (and --set overrides), then every requested export of the rows.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ApiSource.h"
#include "cli/CliContext.h"
#include "cli/PosterExport.h"
#include "cli/SetKeys.h"
#include "cli/StopSignal.h"
#include "cli/TerminalProgress.h"
#include "cli/Translate.h"
#include "core/api/ApiRunRecord.h"
#include "core/collect/CollectionRun.h"
#include "core/collect/Conditions.h"
#include "core/collect/RunLog.h"
#include "core/collect/SearchQuery.h"
#include "core/export/DataExport.h"
#include "core/export/FormatStore.h"
#include "core/export/OrdinaryExport.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/NetworkSettings.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/platform/FileLock.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/PrintableText.h"
#include "core/text/ProfileFile.h"

namespace quellix::cli {
namespace {

// One --export argument after parsing. kind decides which fields count: position for Ordinary and
// Snippet, data for Data, templateNumber for Page, poster for Poster. A Poster request leaves file
// empty, because its destination is in poster.
struct ExportRequest {
  enum class Kind { Ordinary, Snippet, Page, Data, Poster } kind = Kind::Ordinary;
  DataFormat data = DataFormat::Json;  // json8, jsonl, csv8, xlsx
  // Zero-based index into store.OrdinaryFormats() or store.PictureTextCodes(), depending on kind.
  // RunExport uses it without a range check, so the parser has to deliver a valid one.
  std::size_t position = 0;            // ordinary format or picture-text code
  // Counted from 1, unlike position.
  int templateNumber = 1;              // single page
  std::string file;
  std::string typed;  // as typed, for messages
  PosterTarget poster;
};

// Changes ASCII letters only and ignores the locale, so the bytes of other UTF-8 characters in a
// format's name stay intact.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Accepts plain decimal digits with a value from 1 to 999999. The limit of six characters keeps
// the sum far from overflowing. "12" is built as 1 * 10 + 2, "007" gives 7, while an empty text,
// "0", "+3" and "1000000" give nullopt.
std::optional<std::size_t> ParsePositiveIndex(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

// TYPE:FILE, where TYPE is xml, csv, json, json8, jsonl, csv8, xlsx, a custom format's name, snippet,
// snippet=CODE, page or page=N.
bool ParseExport(const std::string& typed, const FormatStore& store, ExportRequest* request, std::string* error) {
  // The first colon splits the argument, so the file part may hold more of them: "csv:C:\out.csv"
  // gives the type "csv" and the file "C:\out.csv". A custom format with a colon in its name
  // therefore cannot be chosen here.
  const std::size_t colon = typed.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == typed.size()) {
    *error = Tr("--export wants TYPE:FILE, got: ") + typed;
    return false;
  }
  request->typed = typed;
  request->file = typed.substr(colon + 1);
  const std::string type = typed.substr(0, colon);
  const std::string lower = Lower(type);
  const std::size_t eq = type.find('=');
  // Without "=", eq is npos and substr takes the whole type, so head equals lower. For
  // "Snippet=Blue" head is "snippet", and argument keeps its case as "Blue" for the lookup by
  // name.
  const std::string head = Lower(type.substr(0, eq));
  const std::string argument = eq == std::string::npos ? std::string() : type.substr(eq + 1);

  // The built-in names are tried before the custom formats, so a custom format called "csv" is not
  // reachable by that name.
  if (lower == "xml" || lower == "csv" || lower == "json") {
    request->kind = ExportRequest::Kind::Ordinary;
    // Relies on xml, csv and json being the first three entries of store.OrdinaryFormats(), in
    // this order.
    request->position = lower == "xml" ? 0 : (lower == "csv" ? 1 : 2);
    return true;
  }
  if (const auto data = DataFormatFromName(lower)) {
    request->kind = ExportRequest::Kind::Data;
    request->data = *data;
    return true;
  }
  // A bare "snippet" means the first code. An argument is read as a number first and as a name
  // second: "snippet=3" gives position 2, even if some code is named "3". Text that is no valid
  // number, such as "0", is looked up as a name.
  if (head == "snippet") {
    request->kind = ExportRequest::Kind::Snippet;
    const auto& codes = store.PictureTextCodes();
    if (eq == std::string::npos) {
      request->position = 0;
    } else if (auto number = ParsePositiveIndex(argument)) {
      request->position = *number - 1;
    } else if (auto found = store.FindPictureTextCode(GbkFromUtf8(argument))) {
      request->position = *found;
    } else {
      *error = Tr("there is no picture-text code of this name: ") + argument;
      return false;
    }
    // Also catches a store without codes, where a bare "snippet" has position 0 and the size is 0
    // as well.
    if (request->position >= codes.size()) {
      *error = Tr("the number is higher than the number of picture-text codes: ") + std::to_string(codes.size());
      return false;
    }
    return true;
  }
  // Only a bare "page" falls back to template 1. "page=" has an empty argument, which does not
  // parse as a number and is refused like one beyond the last template.
  if (head == "page") {
    request->kind = ExportRequest::Kind::Page;
    const std::size_t templates = PageTemplates().size();
    if (eq == std::string::npos) {
      request->templateNumber = 1;
    } else if (auto number = ParsePositiveIndex(argument); number && *number <= templates) {
      request->templateNumber = static_cast<int>(*number);
    } else {
      *error = Filled(Tr("page templates are numbered 1 to {1}, got \"{2}\""), {std::to_string(templates), argument});
      return false;
    }
    return true;
  }
  // The whole type as typed, including any "=", is looked up here, in GBK as the store's lookups
  // take it.
  if (auto found = store.FindOrdinaryFormat(GbkFromUtf8(type))) {
    request->kind = ExportRequest::Kind::Ordinary;
    request->position = *found;
    return true;
  }
  *error = Filled(Tr("unknown export type \"{1}\" (xml, csv, json, json8, jsonl, csv8, xlsx, a custom format's name, "
                     "snippet, page)"),
                  {type});
  return false;
}

// Rows are kept in collection order; the progress bar follows the run.
class TerminalCollectionSink final : public CollectionSink {
 public:
  // countInto (may be null) counts each item the run hands over, for a run
  // that keeps no log of its own (the API source).
  TerminalCollectionSink(std::vector<ItemRow>& rows, TerminalProgress& progress, RunLog* countInto)
      : rows_(rows), progress_(progress), countInto_(countInto) {}

  // A negative total is treated as 0; cast directly to size_t it would become a huge size to
  // reserve.
  void RunStarted(int total) override {
    rows_.clear();
    rows_.reserve(static_cast<std::size_t>(std::max(total, 0)));
    progress_.SetMaximum(static_cast<std::size_t>(std::max(total, 0)));
    progress_.Show(0);
  }
  // Returns the number of rows held with this one included, so the first row gives 1.
  int RowFinished(ItemRow row) override {
    rows_.push_back(std::move(row));
    return static_cast<int>(rows_.size());
  }
  // Each call counts one item in the log, whether or not that item led to a row. The bar follows
  // progress.done, while the text beside it shows the number of rows.
  void Progressed(const RunProgress& progress) override {
    if (countInto_ != nullptr) countInto_->CountItem();
    progress_.Show(static_cast<std::size_t>(std::max(progress.done, 0)), Tr("rows: ") + std::to_string(progress.rows));
  }
  void RunEnded(RunOutcome, const RunLog*) override { progress_.Finish(); }

 private:
  // These refer to locals of RunCollect, which must outlive the sink. The rows are exported from
  // there after the sink is gone.
  std::vector<ItemRow>& rows_;
  TerminalProgress& progress_;
  RunLog* countInto_;
};

// A message of the core on the terminal: its lines kept, any control
// character that came with quoted outside text replaced.
std::string ShownText(const std::string& gbk) {
  std::string text = Utf8FromGbk(gbk);
  // Turns each CR LF into a single LF, because PrintableText would otherwise treat the CR as a
  // control character. After the erase, at points to the LF and the search goes on from there. A
  // CR standing alone is left to PrintableText.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return PrintableText(text, LineFeeds::Keep);
}

// An ordinary export writes the extension of its type (json ".js", a custom
// format its name): a different extension in the given name is replaced, and
// that is told once.
void WarnOfReplacedExtension(const ExportRequest& request, const FormatStore& store) {
  const std::string extension = ExtensionOfFormat(request.position, store.OrdinaryFormats()[request.position]);
  const std::string base = BaseName(request.file);
  // Equal sizes mean that the name had no extension to replace. Otherwise the part after base is
  // compared exactly, case included: for a csv export "out.csv" passes silently, while "out.txt"
  // is announced as "out.csv".
  if (base.size() == request.file.size() || request.file.compare(base.size(), std::string::npos, extension) == 0) {
    return;
  }
  std::fprintf(
      stderr, "quellix-cli: warning: %s\n",
      (Tr("The export type decides the file's extension, so the file is written as ") + base + extension).c_str());
}

// Runs one export; prints what was written or why it failed. False on failure.
bool RunExport(const ExportRequest& request, const std::vector<ItemRow>& rows, const std::vector<ColumnHeader>& columns,
               const FormatStore& store, int fileCount, const std::string& pid, CliContext& context) {
  std::fflush(stdout);  // keep what was said so far ahead of this export's notices
  ExportOutcome outcome;
  // fileCount reaches the ordinary and data exports only; snippets, pages and posters do not look
  // at it.
  switch (request.kind) {
    case ExportRequest::Kind::Ordinary: {
      WarnOfReplacedExtension(request, store);
      TerminalProgress progress(context.stderrIsTerminal && !context.quiet, Tr("export"));
      progress.SetMaximum(rows.size());
      outcome = ExportOrdinaryFiles(rows, columns, store.OrdinaryFormats(), request.position, request.file, fileCount,
                                    [&](std::size_t done, std::size_t) { progress.Show(done); });
      break;
    }
    case ExportRequest::Kind::Data: {
      TerminalProgress progress(context.stderrIsTerminal && !context.quiet, "export");
      progress.SetMaximum(rows.size());
      outcome = ExportDataFiles(rows, columns, request.data, request.file, fileCount,
                                [&](std::size_t done, std::size_t) { progress.Show(done); });
      break;
    }
    case ExportRequest::Kind::Snippet:
      outcome = ExportSnippets(rows, store.PictureTextCodes()[request.position].templateText, request.file,
                               context.hosts, EmptyCellsOf(store));
      break;
    // WritePosters answers with a bool instead of an ExportOutcome, so this case returns directly
    // and the reporting after the switch does not apply to it.
    case ExportRequest::Kind::Poster: {
      std::vector<poster::PosterContent> contents;
      contents.reserve(rows.size());
      for (const ItemRow& row : rows) contents.push_back(poster::PosterContentOfRow(row));
      bool interrupted = false;
      return WritePosters(contents, request.poster, context, &interrupted);
    }
    case ExportRequest::Kind::Page: {
      PageSettings settings = DefaultPageSettingsFor(EmptyCellsOf(store));
      settings.pid = pid;
      // Read from context.profile, which does not hold this command's --set changes. The pid does
      // reflect them, since it comes from the run's setup.
      settings.styleLimitBytes = LoadStyleLimitBytes(context.profile);
      outcome =
          ExportSinglePage(context.paths.dataDir, request.templateNumber, rows, settings, request.file, context.hosts);
      // A missing template is recognised by the text of the outcome's message. This line adds the
      // path where the template was expected; the message itself still follows below.
      if (outcome.message == PageTemplateMissingMessage()) {
        std::fprintf(
            stderr, "quellix-cli: %s\n",
            (Tr("The page template is missing: ") + PageTemplateFile(context.paths.dataDir, request.templateNumber))
                .c_str());
      }
      break;
    }
  }
  if (!outcome.notice.empty()) std::fprintf(stderr, "%s\n", ShownText(outcome.notice).c_str());
  // Files that were written are listed on standard output even if the export failed afterwards, so
  // the user knows what is already on disk.
  for (const std::string& file : outcome.files) std::printf("%s%s\n", Tr("written: "), file.c_str());
  if (outcome.Ok()) return true;
  if (outcome.status == ExportStatus::FileError) {
    std::fprintf(stderr, "quellix-cli: %s: %s%s\n", request.typed.c_str(), Tr("cannot write "),
                 outcome.fileError.c_str());
  } else {
    std::fprintf(stderr, "quellix-cli: %s: %s\n", request.typed.c_str(), ShownText(outcome.message).c_str());
  }
  return false;
}

// The end of a run that is missing result pages: which ones, and how to
// fetch them.
void TellIncompleteRun(const MissingPages& missing) {
  // A single missing page is shown as "4", a range as "4-9".
  std::string pages = std::to_string(missing.first);
  if (missing.last > missing.first) pages += "-" + std::to_string(missing.last);
  std::fprintf(stderr, "quellix-cli: %s%s\n", Tr("The run is incomplete, these result pages are missing: "),
               pages.c_str());
  std::fprintf(stderr, "quellix-cli: %s\n",
               Tr("Run collect --resume to fetch the missing pages and the rest once the site answers again."));
}

// CLI11 writes into these fields while it parses, so the initial values are the defaults of the
// options. The std::optional fields tell an option that was not given from one that was, which
// lets RunCollect fall back to the profile. Values stay text here and are checked in RunCollect,
// with its own messages.
struct CollectOptions {
  std::vector<std::string> sets;
  std::optional<std::string> files;
  std::vector<std::string> exports;
  std::optional<std::string> source;  // api or pages; default from section OpenPlatform
  std::string secretFile;
  std::string logFile;
  std::string rows = "all";  // ticked or all
  bool onlyNew = false;
  bool resume = false;
  bool noHistory = false;
};

// The rows --rows ticked exports: a continued run's rows that were ticked
// when the run was left (the first ticks.size() rows), and every row the run
// added since, as the desktop program's list ticks a run's new rows.
std::vector<ItemRow> TickedRows(std::vector<ItemRow> rows, const std::vector<bool>& ticks) {
  // With ticks {true, false} and four rows, rows 0, 2 and 3 are kept: 0 was ticked, 2 and 3 lie
  // beyond the ticks. A new run has no ticks, so all its rows stay. This holds only while the
  // carried rows come first in rows, in the order of their ticks.
  std::vector<ItemRow> ticked;
  ticked.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i >= ticks.size() || ticks[i]) ticked.push_back(std::move(rows[i]));
  }
  return ticked;
}

// Everything that can be refused as a usage error is checked before history->BeginRun, so a
// mistyped command line leaves no new run in the history. Keep new checks ahead of that call. Once
// the run has ended, each exit status is chosen by a fixed precedence, with a failed run first.
int RunCollect(CliContext& context, const CollectOptions& options, const std::vector<std::string>& extras) {
  // The overrides go into a copy held in memory; the file is never written.
  ProfileFile profile = context.profile;
  // ApplySetOptions has already printed its error, so only the status is returned.
  if (!ApplySetOptions(options.sets, profile)) return kExitUsage;
  if (!extras.empty()) return UsageError(Tr("collect: unexpected argument ") + extras.front());
  // The stored conditions of the unfinished run are laid over the profile further down and would
  // compete with the overrides.
  if (options.resume && !options.sets.empty())
    return UsageError(Tr("--resume goes on with the conditions of the last run: no --set"));
  // Both options live on the history: --resume takes its run from it, and --only-new needs it to
  // know which items were seen.
  if (options.noHistory && (options.resume || options.onlyNew))
    return UsageError(Tr("--no-history goes with neither --resume nor --only-new"));
  if (options.rows != "ticked" && options.rows != "all") return UsageError(Tr("--rows wants ticked or all"));

  // The item history; a fault is reported once and the run goes on without it.
  std::optional<HistoryStore> history;
  std::optional<UnfinishedRun> unfinished;
  // Becomes true once a fault has been printed, and keeps the later checks from printing it again.
  bool historyFaultTold = false;
  // Declared at function level because the lock has to outlast the block that takes it.
  std::unique_ptr<platform::FileLock> continuing;
  if (!options.noHistory) {
    history.emplace(HistoryFilePath(context.paths), LoadHistoryOptions(context.profile));
    historyFaultTold = ReportHistoryFault(*history);
    if (options.resume) {
      // Held until the run ends: no second program continues the same run.
      bool busy = false;
      // The lock is taken before the unfinished run is read. In the reverse order two programs
      // could read the same run and both continue it.
      continuing = platform::FileLock::TryLock(platform::Utf8Path(ContinueLockPath(history->Path())), &busy);
      if (busy) {
        std::fprintf(stderr, "quellix-cli: %s\n",
                     Tr("Another program is continuing the last run already; wait until it ends, then try again."));
        return kExitNoData;
      }
      unfinished = history->LastUnfinishedRun();
      if (!unfinished && !history->RunNotice().empty()) {
        std::fprintf(stderr, "quellix-cli: warning: %s\n", ShownText(history->RunNotice()).c_str());
        return kExitNoData;
      }
      if (!unfinished) {
        // Reading the last run may itself have raised a fault, so the history is asked again. "No
        // unfinished run" is printed only if no fault explains the empty answer.
        if (!historyFaultTold && !ReportHistoryFault(*history)) {
          std::fprintf(stderr, "quellix-cli: %s\n", Tr("no unfinished run to go on with"));
        }
        return kExitNoData;
      }
      // Must come before the formats, platform settings and conditions are loaded, as they are all
      // read from this copy of the profile.
      ApplyRunConditions(profile, unfinished->conditions);
    }
  }

  FormatStore store;
  store.Load(profile);
  int fileCount = store.FileCount();
  // Without --files the count stored in the profile applies. With it, the number must lie between
  // 1 and kMaxFileCount.
  if (options.files) {
    const auto number = ParsePositiveIndex(*options.files);
    if (!number || *number > static_cast<std::size_t>(kMaxFileCount)) {
      return UsageError(Tr("--files wants a number from 1 to ") + std::to_string(kMaxFileCount));
    }
    fileCount = static_cast<int>(*number);
  }
  std::vector<ExportRequest> exports;
  std::string error;
  for (const std::string& typed : options.exports) {
    ExportRequest request;
    // If there is no colon, find gives npos and the whole text is compared, so a bare "poster"
    // also takes this branch.
    if (Lower(typed.substr(0, typed.find(':'))) == "poster") {
      // poster:DIR[:LAYOUT], read before the run so that a bad one costs no run.
      if (!CanDrawPosters(&error)) return UsageError(error);
      request.kind = ExportRequest::Kind::Poster;
      request.typed = typed;
      // std::min keeps the start of substr inside the text. A bare "poster" has 6 characters and
      // the prefix has 7, and a start beyond the end would throw; this way the target is simply
      // empty. "poster:out" gives "out".
      if (!ParsePosterTarget(typed.substr(std::min(typed.size(), std::string("poster:").size())), profile, context,
                             &request.poster, &error)) {
        return UsageError(error);
      }
      exports.push_back(std::move(request));
      continue;
    }
    if (!ParseExport(typed, store, &request, &error)) return UsageError(error);
    exports.push_back(std::move(request));
  }
  if (exports.empty()) return UsageError(Tr("collect needs at least one --export TYPE:FILE"));
  api::OpenPlatformSettings platform = api::LoadOpenPlatformSettings(profile);
  if (options.source) {
    const auto chosen = api::RowSourceFromName(*options.source);
    if (!chosen) return UsageError(Tr("--source wants api or pages"));
    platform.source = *chosen;
  }
  if (unfinished) {
    // A continued run keeps the source it began with.
    const api::RowSource began = IsPageRun(*unfinished) ? api::RowSource::Pages : api::RowSource::Api;
    // Only an explicit --source can conflict. A different default from the profile is silently
    // replaced by the source the run began with.
    if (options.source && platform.source != began) {
      return UsageError(Tr("--resume goes on with the source of the run it continues: leave out --source."));
    }
    platform.source = began;
  }

  Conditions conditions = LoadConditions(profile);
  const SearchQuery query = BuildSearchQuery(conditions);
  if (!query.ok()) return UsageError(query.error->control + ": " + Utf8FromGbk(query.error->message));
  const std::vector<ColumnHeader> columns = ColumnsForChoices(LoadFieldChoices(profile));
  // Built for API runs too: its columns, pid and pages serve the recorder, the history and the
  // exports whatever the source is.
  CollectionSetup setup = MakeCollectionSetup(conditions, query.query, columns, context.hosts);
  if (setup.pid.empty()) return UsageError(Tr("Enter a PID (--set m_pid=mm_A_B_C)."));
  const bool fromApi = platform.source == api::RowSource::Api;
  RecorderOptions recording =
      RecordingFor(setup.columns, options.onlyNew, fromApi ? ObservationSource::Api : ObservationSource::Pages);
  // The ticks of a continued run's rows, for --rows ticked.
  std::vector<bool> carriedTicks;
  // Copied now because *unfinished is moved from below. After that move the optional still tests
  // true, but its contents must not be used.
  if (unfinished) carriedTicks = unfinished->ticks;
  api::ApiSearchSetup apiSetup;
  if (fromApi) {
    if (!MakeApiSetup(context, platform, conditions, columns, options.secretFile, &apiSetup, &error)) {
      return UsageError(error);
    }
    if (unfinished && !api::ContinueApiRun(std::move(*unfinished), apiSetup, recording)) {
      std::fprintf(stderr, "quellix-cli: %s\n", Tr("The pages of the unfinished run do not line up; start a new run."));
      return kExitNoData;
    }
    // Checked after ContinueApiRun, so that the check sees the setup as the run will use it.
    if (!api::CheckApiSetup(apiSetup, &error)) return UsageError(Utf8FromGbk(error));
  } else if (unfinished) {
    ContinueRun(std::move(*unfinished), setup, recording);
  }
  // A new run still has id 0 and gets one here. A continued run goes on under the id it already
  // has, so no second entry is begun for it.
  if (history && recording.runId == 0) {
    RunConditions stored = RunConditionsOf(profile);
    if (fromApi) {
      const RunConditions record = api::ApiRunRecord(apiSetup);
      stored.insert(stored.end(), record.begin(), record.end());
    }
    recording.runId = history->BeginRun(stored, setup.pages, HistoryStore::NowSeconds());
  }

  std::vector<ItemRow> rows;
  api::ApiRunResult apiResult;
  RunLog log;
  RunOutcome outcome = RunOutcome::NoData;
  bool interrupted = false;  // Ctrl+C or SIGTERM stopped the run
  int itemsSeen = 0;         // items the run gave, also those --only-new kept out
  {
    // This block bounds the life of everything that works only during the run. flags comes first
    // because the control, the fetcher and the signal scope all refer to it; being destroyed in
    // reverse order, they are gone before it. Rows, result and log are declared outside, since the
    // reports and exports below need them.
    StopFlags flags;
    RunControl control(flags);
    control.ResetForRun();
    HttpFetcher fetcher(flags, LoadNetworkOptions(profile));
    TerminalProgress progress(context.stderrIsTerminal && !context.quiet, Tr("collect"));
    // The sink gets the log for an API run only. A page run receives the same log through
    // RunCollection, and counting in both places would count its items twice.
    TerminalCollectionSink sink(rows, progress, fromApi ? &log : nullptr);
    StopSignalScope signals(flags);
    CollectionSink* target = &sink;
    std::optional<HistoryRecorder> recorder;
    // With a history, the run hands its rows to the recorder, which stands in front of the sink
    // and, under --only-new, holds back items already seen. recording is moved from here and must
    // not be read afterwards.
    if (history) target = &recorder.emplace(sink, *history, control, std::move(recording));
    if (fromApi) {
      apiResult = api::RunApiCollection(
          apiSetup, [&fetcher](const std::string& url) { return fetcher.Fetch(url); }, *target, control,
          [](const std::string& notice) {
            std::fprintf(stderr, "quellix-cli: %s%s\n", Tr("warning: "), ShownText(notice).c_str());
          });
      outcome = apiResult.outcome;
    } else {
      outcome = RunCollection(setup, fetcher, *target, control, &log);
    }
    // RowsSeen and CountBroughtBack need a living recorder, so they come before reset(). The check
    // for a fault comes after it, because the last pending writes can fail as well.
    itemsSeen = recorder ? recorder->RowsSeen() : static_cast<int>(rows.size());
    if (recorder) recorder->CountBroughtBack(log);  // the summary counts the rows of a continued run too
    recorder.reset();                               // writes what is still pending
    // A fault raised since the store was opened (when the run began or while
    // rows were recorded) is told here, once.
    if (history && !historyFaultTold) ReportHistoryFault(*history);
    // Has to be read inside the block, while flags still exists.
    interrupted = flags.stopRequested.load();
  }
  if (fromApi) ReportApiRun(apiResult);
  // The API run's rows are counted in its log (by the sink) as the page run's items are.
  const bool logWritten = FinishRunLog(log, options.logFile);
  const bool failed = outcome == RunOutcome::Failed;
  if (failed) {
    // The error text of an API run is in its result, that of a page run in the log.
    const std::string text =
        ProgramErrorText(fromApi ? apiResult.error : log.ErrorText(), static_cast<int>(rows.size()));
    std::fprintf(stderr, "quellix-cli: %s\n", ShownText(text).c_str());
  }
  if (interrupted) {
    std::fprintf(stderr, "quellix-cli: %s\n",
                 Filled(Tr("Collecting was interrupted: the {1} rows collected so far are exported."),
                        {std::to_string(rows.size())})
                     .c_str());
  }

  const bool incomplete = outcome == RunOutcome::Incomplete;
  if (incomplete) TellIncompleteRun(log.Missing());

  // Without rows no export is run, so no empty files appear. The first matching cause sets the
  // status: failure, interruption, missing pages, nothing new, then refusal or no data. kExitOk is
  // not possible on this path.
  if (rows.empty()) {
    if (failed) return kExitRunFailed;
    if (interrupted) return kExitInterrupted;
    if (incomplete) return kExitIncomplete;
    // itemsSeen separates a search that found only known items from one that found nothing at all.
    if (options.onlyNew && itemsSeen > 0) {
      std::printf("%s\n", Filled(Tr("Nothing new was found: all {1} items collected were seen before."),
                                 {std::to_string(itemsSeen)})
                              .c_str());
      return kExitNoData;
    }
    std::printf("%s\n", Tr("No item was collected; we are sorry."));
    return apiResult.Refused() ? kExitRefused : kExitNoData;
  }
  if (!failed && !interrupted && !incomplete) std::printf("%s\n", Tr("The collection is complete."));
  std::printf("%s\n", Filled(Tr("{1} items collected."), {std::to_string(rows.size())}).c_str());
  if (options.rows == "ticked") {
    // The total printed above counts the rows before this selection. If no row is ticked, the
    // exports still run, with an empty list.
    rows = TickedRows(std::move(rows), carriedTicks);
    std::printf("%s\n",
                Filled(Tr("{1} of them are ticked; only those are exported."), {std::to_string(rows.size())}).c_str());
  }

  bool allWritten = true;
  for (const ExportRequest& request : exports) {
    // RunExport stands on the left of && so that it is called for every request. With the operands
    // swapped, the first failed export would skip all the later ones.
    allWritten = RunExport(request, rows, setup.columns, store, fileCount, setup.pid, context) && allWritten;
  }
  std::fflush(stdout);
  if (failed) return kExitRunFailed;
  // A file that could not be written, the log included, outranks interruption and missing pages:
  // an interrupted run with a failed export returns 3, not 130.
  if (!allWritten || !logWritten) return kExitFileError;
  if (interrupted) return kExitInterrupted;
  if (incomplete) return kExitIncomplete;
  return apiResult.Refused() ? kExitRefused : kExitOk;
}

}  // namespace

// The options are shared because CLI11 keeps references to the fields bound here and fills them
// when the line is parsed, after this function has returned. The returned runner holds them alive,
// so the caller must keep it until parsing is over.
CommandRunner AddCollectCommand(CLI::App& app) {
  auto options = std::make_shared<CollectOptions>();
  CLI::App* command = app.add_subcommand("collect", Tr("run the affiliate collection and export the rows"));
  // The help lists the options in three groups.
  const char* const kRun = Tr("Conditions and source");
  const char* const kHistory = Tr("History");
  const char* const kOutput = Tr("Output");
  // allow_extra_args(false) makes each --set take exactly one value. A vector option would
  // otherwise also swallow the words after it, so in "--set A=1 B=2" the second pair is left over,
  // and RunCollect refuses it. --export is bound in the same way.
  command
      ->add_option("--set", options->sets,
                   Tr("override one key of section Condition, Collection or Network (the keys are listed below)"))
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false)
      ->group(kRun);
  command->add_option("--files", options->files, Tr("split ordinary exports over K files"))
      ->type_name("K")
      ->group(kOutput);
  command
      ->add_flag("--only-new", options->onlyNew,
                 Tr("list and export only items the history has not seen (all are recorded)"))
      ->group(kHistory);
  command
      ->add_flag("--resume", options->resume,
                 Tr("go on with the last run that did not finish, from the page after its last one"))
      ->group(kHistory);
  command->add_flag("--no-history", options->noHistory, Tr("neither read nor write the item history"))->group(kHistory);
  command
      ->add_option("--export", options->exports,
                   Tr("TYPE is xml, csv, json, json8, jsonl, csv8, xlsx, a custom format's name, snippet[=CODE], "
                      "page[=N] or poster (FILE is then DIR[:LAYOUT], one picture a row); repeatable; xml, csv, json "
                      "and custom formats replace FILE's extension with their own (.xml, .csv, .js, the format's "
                      "name)"))
      ->type_name("TYPE:FILE")
      ->allow_extra_args(false)
      ->group(kOutput);
  command
      ->add_option("--rows", options->rows,
                   Tr("which rows the exports write: all (the default) or ticked, the rows of a resumed run that "
                      "were ticked in the desktop program's list and every row added since"))
      ->type_name("ticked|all")
      ->group(kOutput);
  command
      ->add_option("--source", options->source, Tr("where the rows come from: api or pages (default from config.ini)"))
      ->type_name("api|pages")
      ->group(kRun);
  command
      ->add_option("--app-secret-file", options->secretFile,
                   Tr("the app secret for --source api, on the first line of FILE (else QUELLIX_APP_SECRET)"))
      ->type_name("FILE")
      ->group(kRun);
  command
      ->add_option("--log", options->logFile, Tr("write what failed for which item, and the fallbacks used, to FILE"))
      ->type_name("FILE")
      ->group(kOutput);
  // The list of keys goes in front of whatever footer the command already has.
  command->footer(SetKeysHelp() + "\n" + command->get_footer());
  // remaining() is called when the runner runs, since the leftover words are known only after
  // parsing. command belongs to app, so the runner must not be used once app is gone.
  return [options, command](CliContext& context) { return RunCollect(context, *options, command->remaining()); };
}

}  // namespace quellix::cli
