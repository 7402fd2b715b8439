// Commands whose engines have not been wired in yet. Each moves to its own
// file (FetchCommand.cpp, QueryCommand.cpp, ...) when it is built.

#include "cli/CliContext.h"

namespace quellix::cli {

int RunFetchCommand(CliContext&, std::vector<std::string>&) { return UsageError("fetch is not available yet"); }
int RunQueryCommand(CliContext&, std::vector<std::string>&) { return UsageError("query is not available yet"); }
int RunCollectCommand(CliContext&, std::vector<std::string>&) { return UsageError("collect is not available yet"); }
int RunTaobaoCommand(CliContext&, std::vector<std::string>&) { return UsageError("taobao is not available yet"); }

}  // namespace quellix::cli
