#include "cli/ApiSource.h"

#include <cstdio>
#include <cstdlib>

#include "core/platform/Credentials.h"
#include "core/text/Gbk.h"

namespace quellix::cli {

bool MakeApiSetup(const CliContext& context, const api::OpenPlatformSettings& settings, const Conditions& conditions,
                  const std::vector<ColumnHeader>& columns, const std::string& secretFile, api::ApiSearchSetup* setup,
                  std::string* error) {
  *setup = api::MakeSearchSetup(settings, conditions, columns, context.hosts.Get(HostKind::Gateway), {});
  if (!secretFile.empty()) return api::ReadSecretFile(secretFile, &setup->credentials.secret, error);
  if (const char* secret = std::getenv(api::kAppSecretVariable)) {
    setup->credentials.secret = secret;
  } else {
    // Windows: the desktop program's entry in the Credential Manager.
    platform::ReadStoredSecret("quellix/open-platform-app-secret", &setup->credentials.secret);
  }
  return true;
}

void ReportApiRun(const api::ApiRunResult& result) {
  if (result.message.empty()) return;
  if (result.Refused()) {
    const api::PlatformError& p = result.platform;
    std::fprintf(stderr, "quellix-cli: the platform refused: code %s %s", p.code.c_str(), p.message.c_str());
    if (!p.subCode.empty() || !p.subMessage.empty()) {
      std::fprintf(stderr, " (%s: %s)", p.subCode.c_str(), p.subMessage.c_str());
    }
    std::fprintf(stderr, "\n");
  }
  std::fprintf(stderr, "quellix-cli: %s\n", Utf8FromGbk(result.message).c_str());
}

}  // namespace quellix::cli
