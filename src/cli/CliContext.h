#pragma once

// What every quellix-cli command receives: the global options already taken
// out of the argument list, the profile file and the hosts.

#include <string>
#include <vector>

#include "core/settings/AppPaths.h"
#include "core/settings/Hosts.h"
#include "core/text/ProfileFile.h"

namespace quellix::cli {

// Exit statuses of quellix-cli.
enum ExitStatus : int {
  kExitOk = 0,          // rows collected (or the page fetched) and every file written
  kExitNoData = 1,      // no row collected, or an empty page
  kExitUsage = 2,       // unknown option, bad --set key, a bad value
  kExitFileError = 3,   // a file could not be written
  kExitRefused = 4,     // the open platform refused the work (permission, signature, key, ban)
};

struct CliContext {
  AppPaths paths;
  ProfileFile profile;  // read only; the CLI never writes it
  Hosts hosts;
  bool quiet = false;
  bool stderrIsTerminal = false;
};

// One command: its arguments after the command word. Prints its own errors.
using CommandFunction = int (*)(CliContext& context, std::vector<std::string>& args);

int RunFetchCommand(CliContext& context, std::vector<std::string>& args);
int RunQueryCommand(CliContext& context, std::vector<std::string>& args);
int RunCollectCommand(CliContext& context, std::vector<std::string>& args);
int RunTaobaoCommand(CliContext& context, std::vector<std::string>& args);

// Prints "quellix-cli: message" on standard error (UTF-8) and returns kExitUsage.
int UsageError(const std::string& messageUtf8);

}  // namespace quellix::cli
