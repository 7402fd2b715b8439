#pragma once

// What every quellix-cli command receives: the profile file and the hosts,
// already read with the global options of the command line applied.
//
// Each command adds itself to the command line (a CLI11 subcommand) with
// AddXxxCommand: one add_option/add_flag line per option, bound to a field of
// the command's own options struct, and gets back the function that runs it
// once the whole line is parsed. The command's --help comes from those lines.

#include <functional>
#include <string>
#include <vector>

#include "core/settings/AppPaths.h"
#include "core/settings/Hosts.h"
#include "core/text/ProfileFile.h"

namespace CLI {
class App;
}

namespace quellix::cli {

// Exit statuses of quellix-cli.
enum ExitStatus : int {
  kExitOk = 0,             // rows collected (or the page fetched) and every file written
  kExitNoData = 1,         // no row collected, or an empty page
  kExitUsage = 2,          // unknown option, bad --set key, a bad value
  kExitFileError = 3,      // a file could not be written
  kExitRefused = 4,        // the open platform refused the work (permission, signature, key, ban)
  kExitRunFailed = 5,      // a programming error ended the run (the rows before it are exported)
  kExitIncomplete = 6,     // the run is incomplete: pages that could not be read are missing
  kExitInterrupted = 130,  // Ctrl+C or SIGTERM: the run stopped, the rows so far are exported
};

struct CliContext {
  AppPaths paths;
  ProfileFile profile;  // read only; the CLI never writes it
  Hosts hosts;
  bool quiet = false;
  bool stderrIsTerminal = false;
};

// Runs a parsed command. Prints its own errors; returns the exit status.
using CommandRunner = std::function<int(CliContext& context)>;

CommandRunner AddQueryCommand(CLI::App& app);
CommandRunner AddCollectCommand(CLI::App& app);
CommandRunner AddTaobaoCommand(CLI::App& app);
CommandRunner AddFetchCommand(CLI::App& app);
CommandRunner AddHistoryCommand(CLI::App& app);
CommandRunner AddOrdersCommand(CLI::App& app);
CommandRunner AddConvertCommand(CLI::App& app);

// Applies every "--set KEY=VALUE" in order to profile (held in memory).
// Prints the first bad one as a usage error; false then.
bool ApplySetOptions(const std::vector<std::string>& keyValues, ProfileFile& profile);

}  // namespace quellix::cli

namespace quellix {
class HistoryStore;
}

namespace quellix::cli {

// Prints the item history's warning once it has a fault; true then.
bool ReportHistoryFault(const HistoryStore& store);

// Prints "quellix-cli: message" on standard error (UTF-8) and returns kExitUsage.
int UsageError(const std::string& messageUtf8);

}  // namespace quellix::cli
