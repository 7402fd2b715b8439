// quellix-cli query: prints the search query that the conditions of the
// profile give, after the --set overrides of this call.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/CliContext.h"
#include "cli/Translate.h"
#include "core/collect/ConditionOverrides.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"

namespace quellix::cli {

bool ApplySetOptions(const std::vector<std::string>& keyValues, ProfileFile& profile) {
  std::string error;
  for (const std::string& keyValue : keyValues) {
    if (!ApplyConditionOverride(profile, keyValue, &error)) {
      UsageError(error);
      return false;
    }
  }
  return true;
}

namespace {

struct QueryOptions {
  std::vector<std::string> sets;
};

int RunQuery(CliContext& context, const QueryOptions& options, const std::vector<std::string>& extras) {
  // The overrides go into a copy held in memory; the file is never written.
  ProfileFile profile = context.profile;
  if (!ApplySetOptions(options.sets, profile)) return kExitUsage;
  if (!extras.empty()) return UsageError(Tr("query: unexpected argument ") + extras.front());

  Conditions conditions = LoadConditions(profile);
  const SearchQuery query = BuildSearchQuery(conditions);
  if (!query.ok()) return UsageError(query.error->control + ": " + Utf8FromGbk(query.error->message));
  std::printf("%s\n", Utf8FromGbk(query.query).c_str());
  return kExitOk;
}

}  // namespace

CommandRunner AddQueryCommand(CLI::App& app) {
  auto options = std::make_shared<QueryOptions>();
  CLI::App* command = app.add_subcommand("query", Tr("print the search query that the conditions give"));
  command->add_option("--set", options->sets, Tr("override one key of section Condition or Collection"))
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  return [options, command](CliContext& context) { return RunQuery(context, *options, command->remaining()); };
}

}  // namespace quellix::cli
