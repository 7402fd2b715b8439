// quellix-cli orders: sync the promoter's order lines from the open platform
// into the history file (sync), sum them by day, month, item, ad zone or
// relation id (report) and write them as CSV (export).

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "cli/CliContext.h"
#include "cli/StopSignal.h"
#include "cli/Translate.h"
#include "core/api/OpenPlatformSettings.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/NetworkSettings.h"
#include "core/history/HistoryPath.h"
#include "core/orders/OrderReport.h"
#include "core/orders/OrderSync.h"
#include "core/text/Gbk.h"
#include "core/text/SafeFile.h"

namespace quellix::cli {
namespace {

// One instance serves all three subcommands: report and export bind --from, --to and --csv to the
// same fields, which works because exactly one subcommand runs per call. An empty optional means
// the option was not given, so its default is worked out when the command runs.
struct OrdersOptions {
  std::optional<std::string> since;
  std::string secretFile;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::string by = "day";
  std::optional<std::string> csv;
};

// Returns the exit status after printing, so a caller can report and leave in one statement:
// return FileError(...).
int FileError(const std::string& message) {
  std::fprintf(stderr, "quellix-cli: %s\n", message.c_str());
  return kExitFileError;
}

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Null means failure, with the reason in *problem. The message is built before the reset because
// Problem() is asked of the store itself.
std::unique_ptr<orders::OrderStore> OpenStore(const CliContext& context, orders::OrderAccess access,
                                              std::string* problem) {
  auto store = std::make_unique<orders::OrderStore>(HistoryFilePath(context.paths), access);
  if (!store->Available()) {
    *problem = Tr("Cannot open the order table in the history file: ") + HistoryFilePath(context.paths) + " (" +
               store->Problem() + ")";
    store.reset();
  }
  return store;
}

// Settings are checked first, so a usage error returns before the history file is opened for
// writing or a fetcher exists.
int RunSync(CliContext& context, const OrdersOptions& options) {
  orders::OrderSyncSetup setup;
  // Without --since, setup.since keeps the default of OrderSyncSetup.
  if (options.since) {
    const auto since = orders::ChinaDayStart(*options.since);
    if (!since) return UsageError(Tr("--since needs a date written YYYY-MM-DD."));
    setup.since = *since;
  }
  const api::OpenPlatformSettings settings = api::LoadOpenPlatformSettings(context.profile);
  setup.credentials.gateway = context.hosts.Get(HostKind::Gateway);
  setup.credentials.appKey = settings.appKey;
  setup.credentials.signMethod = settings.signMethod;
  std::string error;
  // A secret file given on the command line wins over the environment variable. If it cannot be
  // read the command ends here; it does not fall back to the variable.
  if (!options.secretFile.empty()) {
    if (!api::ReadSecretFile(options.secretFile, &setup.credentials.secret, &error)) return UsageError(error);
  } else if (const char* secret = std::getenv(api::kAppSecretVariable)) {
    setup.credentials.secret = secret;
  }
  if (setup.credentials.appKey.empty()) {
    return UsageError(Tr("There is no app key: write app_key in section [OpenPlatform] of config.ini."));
  }
  // Catches a variable that is unset as well as one that is set but empty.
  if (setup.credentials.secret.empty()) {
    return UsageError(Tr("There is no app secret: set QUELLIX_APP_SECRET or give --app-secret-file FILE."));
  }
  const std::string& gateway = setup.credentials.gateway;
  if (gateway.rfind("http://", 0) != 0 && gateway.rfind("https://", 0) != 0) {
    return UsageError(Tr("The gateway address must start with https:// (http:// for a local test gateway)."));
  }
  auto store = OpenStore(context, orders::OrderAccess::Write, &error);
  if (!store) return FileError(error);

  // The flags are declared before the fetcher and the signal scope that take them. Locals are
  // destroyed in reverse order, so the flags outlive both; keep this order.
  StopFlags flags;
  const HttpFetcherOptions network = LoadNetworkOptions(context.profile);
  HttpFetcher fetcher(flags, network);
  setup.connections = fetcher.Concurrency();
  StopSignalScope signals(flags);
  // Progress rewrites one line with a carriage return, which would only clutter a redirected
  // stderr.
  const bool showProgress = context.stderrIsTerminal && !context.quiet;
  const orders::OrderSyncResult result =
      orders::SyncOrders(setup, orders::FetcherTransports(fetcher), *store, flags, [showProgress](int done, int total) {
        if (showProgress) std::fprintf(stderr, "\rorders: %d/%d", done, total);
      });
  if (showProgress) std::fprintf(stderr, "\n");

  // The counts come before the stop reason is looked at, so a sync that was stopped or refused
  // still tells how far it got.
  std::printf("%s%d\n", Tr("Windows read: "), result.windows);
  std::printf("%s%d\n", Tr("Pages read: "), result.pages);
  std::printf("%s%d\n", Tr("New order lines: "), result.newLines);
  std::printf("%s%d\n", Tr("Changed order lines: "), result.changedLines);
  if (result.Refused()) {
    const api::PlatformError& p = result.platform;
    std::fprintf(stderr, "quellix-cli: %s%s %s (%s: %s)\n", Tr("The platform refused: code "), p.code.c_str(),
                 p.message.c_str(), p.subCode.c_str(), p.subMessage.c_str());
  }
  if (!result.message.empty()) std::fprintf(stderr, "quellix-cli: %s\n", Utf8FromGbk(result.message).c_str());

  // The reason for stopping outranks the counts. 130 is the shell convention for an end by Ctrl+C:
  // 128 plus signal number 2.
  switch (result.stop) {
    case api::ApiStop::Stopped:
      return 130;
    case api::ApiStop::Refused:
    case api::ApiStop::RateLimited:
      return kExitRefused;
    // A failure has two possible sources: if the store is no longer available the history file is
    // to blame, otherwise the run itself.
    case api::ApiStop::Failed:
      return store->Available() ? kExitRunFailed : kExitFileError;
    case api::ApiStop::None:
      break;
    default:
      return kExitIncomplete;
  }
  // Missing windows outrank what was found: 500 lines read with one window missing still gives
  // kExitIncomplete, not kExitOk.
  if (result.windowsMissing > 0) return kExitIncomplete;
  return result.lines > 0 ? kExitOk : kExitNoData;
}

// The China-time range of --from/--to: both days included, by default the
// last 30 days up to today.
bool ReportRange(const OrdersOptions& options, std::string* fromTime, std::string* toTime) {
  // The clock is read once, so both defaults rest on the same moment even when midnight passes in
  // between. Going back 29 days and including today makes 30: on 30 June the range starts on 1
  // June.
  const long long now = NowSeconds();
  const std::string from = options.from.value_or(orders::ChinaDateBefore(now, 29));
  const std::string to = options.to.value_or(orders::ChinaDate(now));
  const auto start = orders::DayStartText(from);
  const auto end = orders::DayEndText(to);
  if (!start || !end) {
    UsageError(Tr("--from and --to need dates written YYYY-MM-DD."));
    return false;
  }
  // Giving the same day twice is allowed and selects that one day, since its start does not come
  // after its end.
  if (*start > *end) {
    UsageError(Tr("--from must not be later than --to."));
    return false;
  }
  *fromTime = *start;
  *toTime = *end;
  return true;
}

// What report and export read: the range of days and the order table.
struct OrdersRead {
  std::string fromTime;
  std::string toTime;
  // Stays null until Open succeeds; use it only after Open returned kExitOk.
  std::unique_ptr<orders::OrderStore> store;

  // kExitOk, or the exit status of what is wrong (told already).
  int Open(const CliContext& context, const OrdersOptions& options) {
    // ReportRange has printed the message but returns only a bool, so the status is supplied here.
    if (!ReportRange(options, &fromTime, &toTime)) return kExitUsage;
    std::string error;
    store = OpenStore(context, orders::OrderAccess::Read, &error);
    return store ? kExitOk : FileError(error);
  }
};

// The name given to --by is checked before the store is opened, so a misspelt one is told as a
// usage error whatever the state of the history file.
int RunReport(CliContext& context, const OrdersOptions& options) {
  const auto key = orders::ReportKeyFromName(options.by);
  if (!key) return UsageError(Tr("--by wants day, month, item, adzone or relation."));
  OrdersRead read;
  if (const int status = read.Open(context, options); status != kExitOk) return status;
  const auto rows = read.store->Report(*key, read.fromTime, read.toTime);
  if (!rows) return FileError(Tr("Cannot read the order table: ") + read.store->Problem());
  std::string error;
  // Without --csv the table goes to standard output; with it, nothing is printed on success.
  if (!options.csv) {
    std::fputs(orders::ReportTable(*rows).c_str(), stdout);
    return kExitOk;
  }
  if (!WriteFileSafely(*options.csv, orders::ReportCsv(*rows), &error)) {
    return FileError(Tr("Cannot write the file: ") + error);
  }
  return kExitOk;
}

int RunExport(CliContext& context, const OrdersOptions& options) {
  if (!options.csv) return UsageError(Tr("orders export needs --csv FILE."));
  OrdersRead read;
  if (const int status = read.Open(context, options); status != kExitOk) return status;
  // The whole export is gathered in memory and written only after every line was read. A read that
  // fails halfway therefore leaves no partial CSV behind, at the price of memory that grows with
  // the range.
  std::string text = orders::OrderExportHeader();
  if (!read.store->ForEachLine(read.fromTime, read.toTime,
                               [&text](const orders::OrderLine& line) { text += orders::OrderExportLine(line); })) {
    return FileError(Tr("Cannot read the order table: ") + read.store->Problem());
  }
  std::string error;
  if (!WriteFileSafely(*options.csv, text, &error)) return FileError(Tr("Cannot write the file: ") + error);
  return kExitOk;
}

// CLI11 keeps references to these fields and fills them while parsing, so the options object must
// still exist then.
void AddRangeOptions(CLI::App* command, OrdersOptions& options) {
  command->add_option("--from", options.from, "the first day, China time (default: 29 days before today)")
      ->type_name("YYYY-MM-DD");
  command->add_option("--to", options.to, "the last day, China time (default: today)")->type_name("YYYY-MM-DD");
}

}  // namespace

// Only declares the options; the work happens in the returned runner, to be called after parsing.
// The runner's copy of the shared pointer keeps alive the fields that CLI11 writes to, so it must
// be kept until parsing is over.
CommandRunner AddOrdersCommand(CLI::App& app) {
  auto options = std::make_shared<OrdersOptions>();
  CLI::App* command = app.add_subcommand("orders", "sync the promoter's orders, and report or export them");
  command->require_subcommand(1, 1);
  CLI::App* sync =
      command->add_subcommand("sync", "read the order lines changed since the last sync from the platform");
  sync->add_option("--since", options->since, "the first sync goes back to this day, China time (default: 30 days)")
      ->type_name("YYYY-MM-DD");
  sync->add_option("--app-secret-file", options->secretFile,
                   "the app secret, on the first line of FILE (else QUELLIX_APP_SECRET)")
      ->type_name("FILE");
  CLI::App* report = command->add_subcommand("report", "sum the order lines by day, month, item, ad zone or relation");
  AddRangeOptions(report, *options);
  report->add_option("--by", options->by, "what a line of the report sums over (default: day)")
      ->type_name("day|month|item|adzone|relation");
  report->add_option("--csv", options->csv, "write the report to FILE (UTF-8 CSV) instead of a table")
      ->type_name("FILE");
  CLI::App* exporter = command->add_subcommand("export", "write the order lines to a CSV file");
  AddRangeOptions(exporter, *options);
  exporter->add_option("--csv", options->csv, "the CSV file to write (UTF-8)")->type_name("FILE");
  // Stray arguments are let through the parser so that the runner below can refuse them with a
  // translated message and the usual usage status.
  for (CLI::App* sub : {sync, report, exporter}) sub->allow_extras();
  return [options, sync, report, exporter](CliContext& context) {
    for (CLI::App* sub : {sync, report, exporter}) {
      if (!sub->remaining().empty()) {
        return UsageError(Tr("orders: unexpected argument ") + sub->remaining().front());
      }
    }
    if (sync->parsed()) return RunSync(context, *options);
    if (report->parsed()) return RunReport(context, *options);
    // Exactly one subcommand is required above, so when it is neither sync nor report it is
    // export.
    return RunExport(context, *options);
  };
}

}  // namespace quellix::cli
