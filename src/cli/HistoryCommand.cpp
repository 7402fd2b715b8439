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
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/platform/Time.h"
#include "core/text/SafeFile.h"

namespace quellix::cli {

bool ReportHistoryFault(const HistoryStore& store) {
  if (store.Fault() == HistoryFault::None) return false;
  std::fprintf(stderr, "quellix-cli: warning: the item history is not used: %s (%s; %s)\n", FaultName(store.Fault()),
               store.Path().c_str(), store.Detail().c_str());
  if (!store.SetAsidePath().empty()) {
    std::fprintf(stderr, "quellix-cli: the damaged file was kept as %s; the next run starts a new one\n",
                 store.SetAsidePath().c_str());
  }
  return true;
}

namespace {

struct HistoryOptionsOfCommand {
  bool stats = false;
  std::optional<std::string> exportFile;
  std::optional<std::string> item;
  std::optional<std::string> forgetBefore;
};

std::string IsoDay(long long seconds) {
  return seconds <= 0 ? "-" : UtcText(seconds, "%Y-%m-%d %H:%M:%S UTC");
}

// YYYY-MM-DD as the first second of that day (UTC); nullopt when it is not a date.
std::optional<long long> DayStart(const std::string& text) {
  int year = 0;
  int month = 0;
  int day = 0;
  char tail = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3) {
    return std::nullopt;
  }
  if (year < 1970) return std::nullopt;
  return platform::UtcDayStart(year, month, day);
}

int RunHistory(CliContext& context, const HistoryOptionsOfCommand& options, const std::vector<std::string>& extras) {
  if (!extras.empty()) return UsageError("history: unexpected argument " + extras.front());
  const int chosen = (options.stats ? 1 : 0) + (options.exportFile ? 1 : 0) + (options.forgetBefore ? 1 : 0);
  if (chosen != 1) return UsageError("history needs one of --stats, --export FILE.csv, --forget-before DATE");
  if (options.item && !options.exportFile) return UsageError("--item goes with --export");
  std::optional<long long> before;
  if (options.forgetBefore) {
    before = DayStart(*options.forgetBefore);
    if (!before) return UsageError("--forget-before wants a date YYYY-MM-DD, got \"" + *options.forgetBefore + "\"");
  }

  HistoryStore store(HistoryFilePath(context.paths), LoadHistoryOptions(context.profile));
  if (ReportHistoryFault(store)) return kExitFileError;

  if (options.stats) {
    const HistoryStats stats = store.Stats();
    if (ReportHistoryFault(store)) return kExitFileError;
    std::printf("file: %s\n", store.Path().c_str());
    std::printf("items: %lld\n", stats.items);
    std::printf("observations: %lld\n", stats.observations);
    std::printf("runs: %lld (unfinished: %lld)\n", stats.runs, stats.unfinishedRuns);
    std::printf("oldest: %s\n", IsoDay(stats.oldest).c_str());
    std::printf("newest: %s\n", IsoDay(stats.newest).c_str());
    std::printf("size: %lld bytes\n", stats.fileBytes);
    return kExitOk;
  }
  if (options.exportFile) {
    std::ostringstream csv;
    if (!store.ExportCsv(csv, options.item.value_or(std::string()))) {
      ReportHistoryFault(store);
      return kExitFileError;
    }
    std::string error;
    if (!WriteFileSafely(*options.exportFile, csv.str(), &error)) {
      std::fprintf(stderr, "quellix-cli: cannot write %s\n", error.c_str());
      return kExitFileError;
    }
    std::printf("written: %s\n", options.exportFile->c_str());
    return kExitOk;
  }
  const long long forgotten = store.ForgetBefore(*before);
  if (forgotten < 0) {
    ReportHistoryFault(store);
    return kExitFileError;
  }
  std::printf("forgotten: %lld observations before %s\n", forgotten, options.forgetBefore->c_str());
  return kExitOk;
}

}  // namespace

CommandRunner AddHistoryCommand(CLI::App& app) {
  auto options = std::make_shared<HistoryOptionsOfCommand>();
  CLI::App* command = app.add_subcommand("history", "show, export or trim the history of collected items");
  command->add_flag("--stats", options->stats, "print what the history holds");
  command->add_option("--export", options->exportFile, "write the observations over time as CSV")
      ->type_name("FILE.csv");
  command->add_option("--item", options->item, "with --export: only this item's observations")->type_name("ID");
  command->add_option("--forget-before", options->forgetBefore, "drop the observations before this day (UTC)")
      ->type_name("YYYY-MM-DD");
  return [options, command](CliContext& context) { return RunHistory(context, *options, command->remaining()); };
}

}  // namespace quellix::cli
