// quellix-cli history: what the item history holds (--stats), its
// observations as CSV (--export), and forgetting what is older than a date
// (--forget-before). Also the history's one warning for the collect command.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "cli/CliContext.h"
#include "cli/Translate.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/platform/Time.h"
#include "core/text/Gbk.h"
#include "core/text/SafeFile.h"

namespace quellix::cli {

// Returns true when there is a fault, after printing it, so callers can test and report in one
// step. It has to be asked again after work on the store, because a fault can also arise there and
// not just on opening.
bool ReportHistoryFault(const HistoryStore& store) {
  if (store.Fault() == HistoryFault::None) return false;
  // The core words the fault in both languages: the desktop program's
  // warning, or its English name with SQLite's own words (English only).
  if (MessagesTranslated()) {
    std::fprintf(stderr, "quellix-cli: %s%s (%s)\n", Tr("warning: "), Utf8FromGbk(store.Warning()).c_str(),
                 store.Path().c_str());
  } else {
    std::fprintf(stderr, "quellix-cli: %s%s (%s; %s)\n", Tr("warning: the item history is not used: "),
                 FaultName(store.Fault()), store.Path().c_str(), store.Detail().c_str());
  }
  if (!store.SetAsidePath().empty()) {
    std::fprintf(
        stderr, "quellix-cli: %s\n",
        Filled(Tr("the damaged file was kept as {1}; the next run starts a new one"), {store.SetAsidePath()}).c_str());
  }
  return true;
}

namespace {

// stats, exportFile and forgetBefore each ask for one action, and RunHistory accepts exactly one
// of them; item only narrows an export.
struct HistoryOptionsOfCommand {
  bool stats = false;
  std::optional<std::string> exportFile;
  std::optional<std::string> item;
  std::optional<std::string> forgetBefore;
};

// Gives the time as well as the day. Zero or less stands for no time and prints as "-"; 86400
// gives "1970-01-02 00:00:00 UTC".
std::string IsoDay(long long seconds) {
  return seconds <= 0 ? "-" : UtcText(seconds, "%Y-%m-%d %H:%M:%S UTC");
}

// YYYY-MM-DD as the first second of that day (UTC); nullopt when it is not a date.
std::optional<long long> DayStart(const std::string& text) {
  int year = 0;
  int month = 0;
  int day = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "2024-05-01" fills three values and passes, while
  // "2024-5-01x" also has ten characters but fills four and is refused. "2024-5-1" already fails
  // on its length.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3) {
    return std::nullopt;
  }
  // Earlier years would lie before second 0 of the Unix time.
  if (year < 1970) return std::nullopt;
  return platform::UtcDayStart(year, month, day);
}

int RunHistory(CliContext& context, const HistoryOptionsOfCommand& options, const std::vector<std::string>& extras) {
  if (!extras.empty()) return UsageError(Tr("history: unexpected argument ") + extras.front());
  // The arguments are checked completely, the date included, before the store is opened, so a
  // mistyped line never touches the history file.
  const int chosen = (options.stats ? 1 : 0) + (options.exportFile ? 1 : 0) + (options.forgetBefore ? 1 : 0);
  if (chosen != 1) return UsageError(Tr("history needs one of --stats, --export FILE.csv, --forget-before DATE"));
  if (options.item && !options.exportFile) return UsageError(Tr("--item goes with --export"));
  std::optional<long long> before;
  if (options.forgetBefore) {
    before = DayStart(*options.forgetBefore);
    if (!before) return UsageError(Tr("--forget-before wants a date YYYY-MM-DD, got: ") + *options.forgetBefore);
  }

  HistoryStore store(HistoryFilePath(context.paths), LoadHistoryOptions(context.profile));
  if (ReportHistoryFault(store)) return kExitFileError;

  if (options.stats) {
    // Reading the numbers can fail although opening went well, so the fault is asked for again
    // before anything is printed; zeros from a failed read are not shown as real counts.
    const HistoryStats stats = store.Stats();
    if (ReportHistoryFault(store)) return kExitFileError;
    std::printf("%s%s\n", Tr("file: "), store.Path().c_str());
    std::printf("%s%lld\n", Tr("items: "), stats.items);
    std::printf("%s%lld\n", Tr("observations: "), stats.observations);
    std::printf("%s\n", Filled(Tr("runs: {1} (unfinished: {2})"),
                               {std::to_string(stats.runs), std::to_string(stats.unfinishedRuns)})
                            .c_str());
    std::printf("%s%s\n", Tr("oldest: "), IsoDay(stats.oldest).c_str());
    std::printf("%s%s\n", Tr("newest: "), IsoDay(stats.newest).c_str());
    std::printf("%s\n", Filled(Tr("size: {1} bytes"), {std::to_string(stats.fileBytes)}).c_str());
    return kExitOk;
  }
  if (options.exportFile) {
    // The CSV is gathered in memory first and written only once it is complete, so an export that
    // fails halfway leaves an existing target file alone. The price is memory for the whole
    // export.
    std::ostringstream csv;
    if (!store.ExportCsv(csv, options.item.value_or(std::string()))) {
      // The result is not needed: the export has failed and the status is the same whether or not
      // a fault was printed.
      ReportHistoryFault(store);
      return kExitFileError;
    }
    std::string error;
    if (!WriteFileSafely(*options.exportFile, csv.str(), &error)) {
      std::fprintf(stderr, "quellix-cli: %s%s\n", Tr("cannot write "), error.c_str());
      return kExitFileError;
    }
    std::printf("%s%s\n", Tr("written: "), options.exportFile->c_str());
    return kExitOk;
  }
  // before holds a value here: exactly one action was chosen and the other two have returned
  // above. A negative count means failure, while 0 is a normal result when nothing is old enough.
  const long long forgotten = store.ForgetBefore(*before);
  if (forgotten < 0) {
    ReportHistoryFault(store);
    return kExitFileError;
  }
  std::printf(
      "%s\n",
      Filled(Tr("forgotten: {1} observations before {2}"), {std::to_string(forgotten), *options.forgetBefore}).c_str());
  return kExitOk;
}

}  // namespace

// The options are shared with the returned runner because the parse fills them only after this
// function has ended. None of them is required for CLI11; RunHistory enforces the combinations
// itself.
CommandRunner AddHistoryCommand(CLI::App& app) {
  auto options = std::make_shared<HistoryOptionsOfCommand>();
  CLI::App* command = app.add_subcommand("history", Tr("show, export or trim the history of collected items"));
  command->add_flag("--stats", options->stats, Tr("print what the history holds"));
  command->add_option("--export", options->exportFile, Tr("write the observations over time as CSV"))
      ->type_name("FILE.csv");
  command->add_option("--item", options->item, Tr("with --export: only this item's observations"))->type_name("ID");
  command->add_option("--forget-before", options->forgetBefore, Tr("drop the observations before this day (UTC)"))
      ->type_name("YYYY-MM-DD");
  return [options, command](CliContext& context) { return RunHistory(context, *options, command->remaining()); };
}

}  // namespace quellix::cli
