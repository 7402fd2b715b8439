// quellix-cli: the collection jobs and exports of Quellix without windows.

#include <curl/curl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/StopSignal.h"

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
    "          [--only-new] [--no-history] --export TYPE:FILE [--export TYPE:FILE]...\n"
    "  collect --resume [--only-new] [--files K] --export TYPE:FILE...\n"
    "          run the affiliate collection and export the rows; --source api collects from the\n"
    "          open platform's API (section [OpenPlatform] of config.ini; the app secret comes from\n"
    "          FILE or from the environment variable QUELLIX_APP_SECRET); --only-new lists only items\n"
    "          the history has not seen, --resume goes on with the last run that did not finish\n"
    "  taobao  --out FILE.csv [--province TEXT] [--city TEXT] [ADDRESS_FILE | -]\n"
    "          write a Taobao Assistant file for a list of item addresses\n"
    "  fetch   URL [--out FILE]\n"
    "          fetch one address as the program does and write the body\n"
    "  history --stats | --export FILE.csv [--item ID] | --forget-before YYYY-MM-DD\n"
    "          what the history of collected items holds, its observations, or trim it\n"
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
    "  --help              print this help and exit (COMMAND --help: the options of one command)\n"
    "\n"
    "Exit status: 0 rows collected and every file written; 1 no row collected (or an empty page,\n"
    "or nothing new with --only-new);\n"
    "2 usage error; 3 a file could not be written (or the program was terminated during a write);\n"
    "4 the open platform refused (permission, signature, key, ban: its code and message on standard\n"
    "error; rows collected before are still exported); 130 interrupted (Ctrl+C) outside a run.\n";

struct GlobalOptions {
  std::string configFile;
  std::string appDir;
  std::vector<std::string> hosts;
  std::optional<std::string> allHosts;
  bool quiet = false;
  bool version = false;
};

// The message of a CLI11 parse error, in this program's words where it has its own.
std::string ParseErrorMessage(const CLI::App& app, const CLI::ParseError& error) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--name: 1 required TYPE missing": an option without its value.
    const std::string name = what.substr(0, what.find(':'));
    const CLI::App* command = app.get_subcommands().empty() ? &app : app.get_subcommands().front();
    if (const CLI::Option* option = command->get_option_no_throw(name)) {
      return name + " needs " + option->get_type_name();
    }
  }
  return what;
}

int Main(int argc, char** argv) {
  CLI::App app("the collection jobs and exports of Quellix without windows", "quellix-cli");
  // Every option given twice keeps its last value; --set, --host and --export collect theirs.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // One command at most; anything a command does not know is its own usage error.
  app.require_subcommand(0, 1);
  app.allow_extras();
  const CommandRunner commands[] = {AddQueryCommand(app), AddCollectCommand(app), AddTaobaoCommand(app),
                                    AddFetchCommand(app), AddHistoryCommand(app)};
  for (CLI::App* command : app.get_subcommands({})) command->allow_extras();

  GlobalOptions globals;
  app.add_option("--config", globals.configFile, "the profile file to read")->type_name("FILE");
  app.add_option("--appdir", globals.appDir, "look for config.ini and the templates in DIR")->type_name("DIR");
  app.add_option("--host", globals.hosts, "use VALUE as the host of KIND for this run")
      ->type_name("KIND=VALUE")
      ->allow_extra_args(false);
  app.add_option("--all-hosts", globals.allHosts, "use VALUE as every host")->type_name("VALUE");
  app.add_flag("--quiet", globals.quiet, "no progress on standard error");
  app.add_flag("--version", globals.version, "print the version and exit");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The program's own overview; each command's help comes from its options.
    if (app.get_subcommands().empty()) {
      std::fputs(kUsage, stdout);
    } else {
      std::fputs(app.help().c_str(), stdout);
    }
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    return UsageError(ParseErrorMessage(app, error));
  }
  if (globals.version) {
    std::printf("%s\n%s\n", ApplicationTitle(), LicenceLine());
    return kExitOk;
  }
  for (const std::string& arg : app.remaining()) {
    if (arg.rfind("-", 0) == 0) return UsageError("unknown option " + arg);
    return UsageError("unknown command " + arg + " (try --help)");
  }
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  if (chosen.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }

  CliContext context;
  context.quiet = globals.quiet;
  // The profile's own Hosts section first, then the command line over it.
  context.paths = globals.appDir.empty() ? AppPaths::Detect() : AppPaths::ForAppDir(globals.appDir);
  const std::string configFile = globals.configFile.empty() ? context.paths.configFile : globals.configFile;
  context.profile = ProfileFile(configFile);
  {
    // A profile that was named but is missing, a folder or unreadable is
    // reported; the run goes on with the defaults.
    std::error_code ec;
    const bool exists = std::filesystem::exists(configFile, ec);
    const char* problem = nullptr;
    if (!exists && !globals.configFile.empty()) {
      problem = "does not exist";
    } else if (exists && std::filesystem::is_directory(configFile, ec)) {
      problem = "is a folder";
    } else if (exists && !std::ifstream(configFile)) {
      problem = "cannot be read";
    }
    if (problem != nullptr) {
      std::fprintf(stderr, "quellix-cli: the profile %s %s; using the defaults\n", configFile.c_str(), problem);
    } else {
      context.profile.Load();
    }
  }
  context.hosts.Load(context.profile);
  std::string error;
  if (!ApplyHostOptions(globals.allHosts, globals.hosts, context.hosts, &error)) return UsageError(error);
  context.stderrIsTerminal = ::isatty(STDERR_FILENO) != 0;

  const std::vector<CLI::App*> all = app.get_subcommands({});
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == chosen.front()) return commands[i](context);
  }
  return kExitUsage;
}

}  // namespace

int UsageError(const std::string& messageUtf8) {
  std::fprintf(stderr, "quellix-cli: %s\n", messageUtf8.c_str());
  return kExitUsage;
}

}  // namespace quellix::cli

int main(int argc, char** argv) {
  quellix::cli::InstallExitSignalHandlers();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int status = quellix::cli::Main(argc, argv);
  curl_global_cleanup();
  return status;
}
