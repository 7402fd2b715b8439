/*
 * Builds the parser for the program's whole command line and answers questions about it once a
 * line has been parsed. The constructor sets the shared defaults, lets each command's own function
 * add itself and hand back a runner, then binds the global options to globals_. After the parse,
 * ChosenCommand turns CLI11's chosen subcommand into its runner, and Help and ParseErrorMessage
 * also look at which command was chosen. The runners are matched to the subcommands purely by
 * position, so the order in which commands are added must not change in one place alone.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/Translate.h"

namespace quellix::cli {
namespace {

// The overview's formatter: each command on one line with what it does
// ("  collect  run the ..."), its options indented below it.
class OverviewFormatter final : public CLI::Formatter {
 public:
  // CLI11 comes here for each command when help is asked for in mode All, as CommandLine::Help
  // does when no command was chosen.
  std::string make_expanded(const CLI::App* sub) const override { return Expanded(sub, "  "); }

 private:
  // A command with its options, then each command of its own ("orders sync") indented further.
  std::string Expanded(const CLI::App* sub, const std::string& indent) const {
    std::string text = indent + sub->get_display_name() + "  " + sub->get_description() + "\n";
    // Mode Sub leaves out the command's own help flag, which would otherwise be repeated under
    // every command.
    const std::string options = make_positionals(sub) + make_groups(sub, CLI::AppFormatMode::Sub);
    std::size_t start = 0;
    // Indents the block line by line and drops empty lines. With "a\n\nb", end is 1, then 2 (equal
    // to start, so skipped), then the size 4 because find gives npos; start becomes 5 and the loop
    // ends.
    while (start < options.size()) {
      const std::size_t end = std::min(options.find('\n', start), options.size());
      if (end > start) text += indent + "  " + options.substr(start, end - start) + "\n";
      start = end + 1;
    }
    for (const CLI::App* nested : sub->get_subcommands({})) text += Expanded(nested, indent + "  ");
    return text;
  }
};

}  // namespace

// This text is not derived from the exit constants, so a changed status has to be changed here
// too. convert has a line of its own because it uses some of the numbers with a narrower meaning.
const char* ExitStatusText() {
  return Tr(
      "Exit status: 0 rows collected and every file written; 1 no row collected (or an empty page,\n"
      "or nothing new with --only-new);\n"
      "2 usage error; 3 a file could not be written;\n"
      "4 the open platform refused (permission, signature, key, ban: its code and message on standard\n"
      "error; rows collected before are still exported); 5 a programming error ended the run (rows\n"
      "collected before are still exported);\n"
      "6 the run is incomplete: result pages could not be fetched after three tries (rows collected\n"
      "before are still exported; collect --resume fetches the missing pages and the rest), or orders\n"
      "sync is incomplete (the next sync goes on with them);\n"
      "130 interrupted by Ctrl+C or SIGTERM (during a collect run the rows collected so far are still\n"
      "exported).\n"
      "convert: 0 every material converted; 1 none found; 4 refused, nothing converted; 5 some not converted.\n");
}

CommandLine::CommandLine() : app_(Tr("the collection jobs and exports of Quellix without windows"), "quellix-cli") {
  // CLI11's own words of the help, in the user's language too.
  auto formatter = std::make_shared<OverviewFormatter>();
  formatter->label("Usage", Tr("Usage"));
  formatter->label("OPTIONS", Tr("OPTIONS"));
  formatter->label("SUBCOMMAND", Tr("COMMAND"));
  formatter->label("SUBCOMMANDS", Tr("COMMANDS"));
  formatter->label("Positionals", Tr("Arguments"));
  formatter->label("REQUIRED", Tr("REQUIRED"));
  // A subcommand copies option defaults, help flag, footer and formatter from its parent when it
  // is created. All of them must therefore be set before the Add...Command calls below.
  app_.option_defaults()->group(Tr("Options"));
  app_.set_help_flag("-h,--help", Tr("print this help and exit"));
  // Every option given twice keeps its last value; --set, --host and --export collect theirs.
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // One command at most; anything a command does not know is its own usage error.
  app_.require_subcommand(0, 1);
  app_.allow_extras();
  app_.footer(ExitStatusText());
  app_.formatter(formatter);
  // The braces are evaluated from left to right, so commands_ ends up in the order the subcommands
  // were added; ChosenCommand relies on that.
  commands_ = {AddQueryCommand(app_),   AddCollectCommand(app_), AddTaobaoCommand(app_), AddFetchCommand(app_),
               AddHistoryCommand(app_), AddOrdersCommand(app_),  AddConvertCommand(app_)};
  for (CLI::App* command : app_.get_subcommands({})) {
    command->allow_extras();
    // The help flag is placed by hand so that it stands under the same translated heading as the
    // command's other options.
    command->get_help_ptr()->group(Tr("Options"));
    command->group(Tr("Commands"));
  }

  const std::string globalGroup = Tr("Global options (before COMMAND)");
  // The program's own help flag was made with the default group above and is moved to join the
  // other global options.
  app_.get_help_ptr()->group(globalGroup);
  // The parse writes straight into globals_, so app_ and globals_ must stay in place together;
  // this is one reason a CommandLine cannot be copied.
  app_.add_option("--config", globals_.configFile,
                  Tr("the profile file to read (default: the desktop program's config.ini); it is never written"))
      ->type_name("FILE")
      ->group(globalGroup);
  app_.add_option("--appdir", globals_.appDir, Tr("look for config.ini and the templates in DIR"))
      ->type_name("DIR")
      ->group(globalGroup);
  app_.add_option("--host", globals_.hosts,
                  Tr("use VALUE as the host of KIND for this run; KIND is one of affiliate, search, rating, "
                     "description, rankicon, asset, image, apitool, notice, gateway, shortlink (the gateway takes a "
                     "whole address: https://HOST/router/rest)"))
      ->type_name("KIND=VALUE")
      ->allow_extra_args(false)
      ->group(globalGroup);
  app_.add_option("--all-hosts", globals_.allHosts,
                  Tr("use VALUE as every host (for example the sample site, 127.0.0.1:8765); the gateway becomes "
                     "http://VALUE/router/rest"))
      ->type_name("VALUE")
      ->group(globalGroup);
  app_.add_flag("--quiet", globals_.quiet, Tr("no progress on standard error"))->group(globalGroup);
  app_.add_flag("--version", globals_.version, Tr("print the version and exit"))->group(globalGroup);
}

// Finds the chosen subcommand's position among all direct subcommands and returns the runner at
// the same index. If it is the fourth one added, i is 3 and commands_[3] is returned. This needs
// each Add...Command to add exactly one command directly to app_.
CommandRunner CommandLine::ChosenCommand() const {
  const auto chosen = app_.get_subcommands();
  if (chosen.empty()) return {};
  const auto all = app_.get_subcommands({});
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == chosen.front()) return commands_[i];
  }
  return {};
}

std::string CommandLine::Help() const {
  // With a command chosen, CLI11 passes the request on to that command, so this gives the
  // command's help and not the program's.
  if (!app_.get_subcommands().empty()) return app_.help();
  return app_.help("", CLI::AppFormatMode::All);
}

std::string CommandLine::ParseErrorMessage(const CLI::ParseError& error) const {
  std::string what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--name: 1 required TYPE missing": an option without its value.
    const std::string name = what.substr(0, what.find(':'));
    // The option is looked up in the chosen command, or among the global options when none was
    // reached. If it is not found, the general message at the end is used. For "fetch URL --out"
    // the result is "--out needs FILE".
    const CLI::App* command = app_.get_subcommands().empty() ? &app_ : app_.get_subcommands().front();
    if (const CLI::Option* option = command->get_option_no_throw(name)) {
      return Filled(Tr("{1} needs {2}"), {name, option->get_type_name()});
    }
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // "Could not convert: --name = value": a flag given a value it cannot take.
    const std::size_t colon = what.find(": ");
    // Cuts off CLI11's own opening words: in "Could not convert: --json = x" the colon is at 17,
    // so the text from 19 on, "--json = x", is kept.
    if (colon != std::string::npos) return Tr("an option has a value it cannot take: ") + what.substr(colon + 2);
  }
  // CLI11's other words stay as it wrote them, after a sentence of this program.
  return Tr("the command line cannot be read: ") + what;
}

// Returns the status so that callers can write "return UsageError(...)". The message must already
// be UTF-8; GBK texts from the core are converted before they come here.
int UsageError(const std::string& messageUtf8) {
  std::fprintf(stderr, "quellix-cli: %s\n", messageUtf8.c_str());
  return kExitUsage;
}

}  // namespace quellix::cli
