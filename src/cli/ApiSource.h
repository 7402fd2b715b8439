#pragma once

// quellix-cli collect --source api: the setup of a run from the open
// platform's API (section [OpenPlatform], the gateway host, the secret from
// QUELLIX_APP_SECRET or --app-secret-file) and the report of its end.

#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "core/api/ApiSearch.h"
#include "core/api/OpenPlatformSettings.h"

namespace quellix::cli {

// The API setup for these conditions. The secret comes from secretFile when
// it is not empty, else from the environment, else from where the desktop
// program stored it (DesktopSecret.h). False with *error (UTF-8, never
// holding the secret) when the secret cannot be had.
bool MakeApiSetup(const CliContext& context, const api::OpenPlatformSettings& settings, const Conditions& conditions,
                  const std::vector<ColumnHeader>& columns, const std::string& secretFile, api::ApiSearchSetup* setup,
                  std::string* error);

// Prints why the run stopped on standard error: the platform's code and
// message when it refused, then what the user can do.
void ReportApiRun(const api::ApiRunResult& result);

}  // namespace quellix::cli
