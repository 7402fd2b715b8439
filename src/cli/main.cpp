// quellix-cli: the collection jobs and exports of Quellix without windows.

#include <curl/curl.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/CommandLine.h"
#include "cli/StopSignal.h"
#include "cli/Translate.h"
#include "core/platform/Process.h"
#include "core/platform/Utf8Path.h"
#include "core/text/MessageLanguage.h"

namespace quellix::cli {
namespace {

int Main(int argc, char** argv) {
  CommandLine commandLine;
  CLI::App& app = commandLine.App();
  const GlobalOptions& globals = commandLine.Globals();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(commandLine.Help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    return UsageError(commandLine.ParseErrorMessage(error));
  }
  if (globals.version) {
    std::printf("%s\n%s\n", ApplicationTitle(), LicenceLine());
    return kExitOk;
  }
  for (const std::string& arg : app.remaining()) {
    if (arg.rfind('-', 0) == 0) return UsageError(Tr("unknown option ") + arg);
    return UsageError(Filled(Tr("unknown command {1} (try --help)"), {arg}));
  }
  const CommandRunner command = commandLine.ChosenCommand();
  if (!command) {
    std::fputs(commandLine.Help().c_str(), stderr);
    return kExitUsage;
  }

  CliContext context;
  context.quiet = globals.quiet;
  // The profile's own Hosts section first, then the command line over it.
  context.paths = globals.appDir.empty() ? AppPaths::Detect() : AppPaths::InFolder(globals.appDir);
  const std::string configFile = globals.configFile.empty() ? context.paths.configFile : globals.configFile;
  context.profile = ProfileFile(configFile);
  {
    // A profile that was named but is missing, a folder or unreadable is
    // reported; the run goes on with the defaults.
    std::error_code ec;
    const std::filesystem::path configPath = platform::Utf8Path(configFile);
    const bool exists = std::filesystem::exists(configPath, ec);
    const char* problem = nullptr;
    if (!exists && !globals.configFile.empty()) {
      problem = Tr("the profile {1} does not exist; using the defaults");
    } else if (exists && std::filesystem::is_directory(configPath, ec)) {
      problem = Tr("the profile {1} is a folder; using the defaults");
    } else if (exists && !std::ifstream(configPath)) {
      problem = Tr("the profile {1} cannot be read; using the defaults");
    }
    if (problem != nullptr) {
      std::fprintf(stderr, "quellix-cli: %s\n", Filled(problem, {configFile}).c_str());
    } else {
      context.profile.Load();
    }
  }
  context.hosts.Load(context.profile);
  std::string error;
  if (!ApplyHostOptions(globals.allHosts, globals.hosts, context.hosts, &error)) return UsageError(error);
  context.stderrIsTerminal = platform::StandardErrorIsTerminal();

  return command(context);
}

}  // namespace

}  // namespace quellix::cli

int main(int argc, char** argv) {
  quellix::platform::PrepareConsole();
  std::vector<std::string> arguments = quellix::platform::Utf8Arguments(argc, argv);
  std::vector<char*> utf8Argv;
  utf8Argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
  utf8Argv.push_back(nullptr);
  // The core's texts follow the language of the command line's messages.
  quellix::SetMessageLanguage(quellix::cli::UseMessageCatalogue() ? quellix::MessageLanguage::Chinese
                                                                  : quellix::MessageLanguage::English);
  quellix::cli::InstallExitSignalHandlers();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int status = quellix::cli::Main(static_cast<int>(arguments.size()), utf8Argv.data());
  curl_global_cleanup();
  return status;
}
