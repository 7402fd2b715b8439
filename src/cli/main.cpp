// quellix-cli: the collection jobs and exports of Quellix without windows.

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CliContext.h"

namespace quellix::cli {
namespace {

const char* const kUsage =
    "Usage: quellix-cli [--config FILE] [--appdir DIR] [--host KIND=VALUE]... [--all-hosts VALUE] [--quiet]\n"
    "                   COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  query   [--set KEY=VALUE]...\n"
    "          print the search query that the conditions give\n"
    "  collect [--set KEY=VALUE]... [--files K] [--source api|pages] [--app-secret-file FILE]\n"
    "          --export TYPE:FILE [--export TYPE:FILE]...\n"
    "          run the affiliate collection and export the rows; --source api collects from the\n"
    "          open platform's API (section [OpenPlatform] of config.ini; the app secret comes from\n"
    "          FILE or from the environment variable QUELLIX_APP_SECRET)\n"
    "  taobao  --out FILE.csv [--province TEXT] [--city TEXT] [ADDRESS_FILE | -]\n"
    "          write a Taobao Assistant file for a list of item addresses\n"
    "  fetch   URL [--out FILE]\n"
    "          fetch one address as the program does and write the body\n"
    "\n"
    "Options:\n"
    "  --config FILE       the profile file to read (default: the desktop program's config.ini);\n"
    "                      it is never written\n"
    "  --appdir DIR        look for config.ini and the templates in DIR\n"
    "  --host KIND=VALUE   use VALUE as the host of KIND for this run; KIND is one of affiliate,\n"
    "                      search, rating, description, rankicon, asset, image, apitool, notice,\n"
    "                      gateway (the gateway takes a whole address: https://HOST/router/rest)\n"
    "  --all-hosts VALUE   use VALUE as every host (for example the sample site, 127.0.0.1:8765);\n"
    "                      the gateway becomes http://VALUE/router/rest\n"
    "  --quiet             no progress on standard error\n"
    "  --version           print the version and exit\n"
    "  --help              print this help and exit\n"
    "\n"
    "Exit status: 0 rows collected and every file written; 1 no row collected (or an empty page);\n"
    "2 usage error; 3 a file could not be written; 4 the open platform refused (permission, signature,\n"
    "key, ban: its code and message on standard error; rows collected before are still exported).\n";

struct Command {
  const char* name;
  CommandFunction run;
};

constexpr Command kCommands[] = {
    {"query", RunQueryCommand},
    {"collect", RunCollectCommand},
    {"taobao", RunTaobaoCommand},
    {"fetch", RunFetchCommand},
};

// Takes "--name VALUE" or "--name=VALUE" at position i of args. Returns true
// when the option was found; *ok is false when its value is missing.
bool TakeOption(std::vector<std::string>& args, std::size_t i, const char* name, std::string* value, bool* ok) {
  const std::string& arg = args[i];
  const std::size_t n = std::strlen(name);
  if (arg == name) {
    if (i + 1 >= args.size()) {
      *ok = false;
      return true;
    }
    *value = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  if (arg.size() > n && arg.compare(0, n, name) == 0 && arg[n] == '=') {
    *value = arg.substr(n + 1);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

int Main(std::vector<std::string> args) {
  CliContext context;
  std::string configFile;
  std::string appDir;

  // Global options come before the command word.
  std::vector<std::string> globals;
  std::size_t commandAt = 0;
  while (commandAt < args.size() && args[commandAt].rfind("--", 0) == 0) {
    const std::string& arg = args[commandAt];
    if (arg == "--version") {
      std::printf("%s\n", ApplicationTitle());
      return kExitOk;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    globals.push_back(arg);
    const bool takesValue = arg == "--config" || arg == "--appdir" || arg == "--host" || arg == "--all-hosts";
    if (takesValue && commandAt + 1 < args.size()) globals.push_back(args[++commandAt]);
    ++commandAt;
  }
  if (commandAt >= args.size()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string commandName = args[commandAt];
  std::vector<std::string> commandArgs(args.begin() + static_cast<std::ptrdiff_t>(commandAt) + 1, args.end());

  std::string error;
  for (std::size_t i = 0; i < globals.size();) {
    std::string value;
    bool ok = true;
    if (TakeOption(globals, i, "--config", &value, &ok)) {
      if (!ok) return UsageError("--config needs a file name");
      configFile = value;
    } else if (TakeOption(globals, i, "--appdir", &value, &ok)) {
      if (!ok) return UsageError("--appdir needs a folder");
      appDir = value;
    } else if (globals[i] == "--quiet") {
      context.quiet = true;
      globals.erase(globals.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // The profile's own Hosts section first, then the command line over it.
  context.paths = appDir.empty() ? AppPaths::Detect() : AppPaths::ForAppDir(appDir);
  context.profile = ProfileFile(configFile.empty() ? context.paths.configFile : configFile);
  context.profile.Load();
  context.hosts.Load(context.profile);
  if (!TakeHostArguments(globals, context.hosts, &error)) return UsageError(error);
  if (!globals.empty()) return UsageError("unknown option " + globals.front());
  context.stderrIsTerminal = ::isatty(STDERR_FILENO) != 0;

  for (const Command& command : kCommands) {
    if (commandName == command.name) return command.run(context, commandArgs);
  }
  return UsageError("unknown command " + commandName + " (try --help)");
}

}  // namespace

int UsageError(const std::string& messageUtf8) {
  std::fprintf(stderr, "quellix-cli: %s\n", messageUtf8.c_str());
  return kExitUsage;
}

}  // namespace quellix::cli

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int status = quellix::cli::Main(std::vector<std::string>(argv + 1, argv + argc));
  curl_global_cleanup();
  return status;
}
