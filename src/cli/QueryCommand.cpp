// quellix-cli query: prints the search query that the conditions of the
// profile give, after the --set overrides of this call.

#include <cstdio>

#include "cli/CliContext.h"
#include "core/collect/ConditionOverrides.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"

namespace quellix::cli {

int RunQueryCommand(CliContext& context, std::vector<std::string>& args) {
  // The overrides go into a copy held in memory; the file is never written.
  ProfileFile profile = context.profile;
  std::string error;
  if (!TakeSetArguments(args, profile, &error)) return UsageError(error);
  if (!args.empty()) return UsageError("query: unexpected argument " + args.front());

  Conditions conditions = LoadConditions(profile);
  const SearchQuery query = BuildSearchQuery(conditions);
  if (!query.ok()) return UsageError(query.error->control + ": " + Utf8FromGbk(query.error->message));
  std::printf("%s\n", Utf8FromGbk(query.query).c_str());
  return kExitOk;
}

}  // namespace quellix::cli
