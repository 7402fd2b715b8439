#pragma once

// quellix-cli's whole command line as one CLI11 app: the global options, one
// subcommand per command and the help that follows from them.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliContext.h"

namespace quellix::cli {

// The options that go before the command word.
struct GlobalOptions {
  std::string configFile;
  std::string appDir;
  std::vector<std::string> hosts;
  std::optional<std::string> allHosts;
  bool quiet = false;
  bool version = false;
};

// The exit statuses, the footer of the help, in the user's language.
const char* ExitStatusText();

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  ~CommandLine() = default;

  CLI::App& App() { return app_; }
  const CLI::App& App() const { return app_; }
  const GlobalOptions& Globals() const { return globals_; }
  // The runner of the command chosen by the parsed line; empty when none was.
  CommandRunner ChosenCommand() const;

  // After a parse: the help of the command chosen, or the program's overview
  // with every command and its options when no command was chosen.
  std::string Help() const;
  // The message of a CLI11 parse error, in this program's words where it has
  // its own.
  std::string ParseErrorMessage(const CLI::ParseError& error) const;

 private:
  CLI::App app_;
  GlobalOptions globals_;
  std::vector<CommandRunner> commands_;
};

}  // namespace quellix::cli
