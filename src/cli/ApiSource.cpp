#include "cli/ApiSource.h"

#include <cstdio>
#include <cstdlib>

#include "core/text/Gbk.h"
#include "core/text/PrintableText.h"

namespace quellix::cli {

bool MakeApiSetup(const CliContext& context, const api::OpenPlatformSettings& settings, const Conditions& conditions,
                  const std::vector<ColumnHeader>& columns, const std::string& secretFile, api::ApiSearchSetup* setup,
                  std::string* error) {
  *setup = api::MakeSearchSetup(settings, conditions, columns, context.hosts.Get(HostKind::Gateway), {});
  if (!secretFile.empty()) return api::ReadSecretFile(secretFile, &setup->credentials.secret, error);
  if (const char* secret = std::getenv(api::kAppSecretVariable)) setup->credentials.secret = secret;
  return true;
}

void ReportApiRun(const api::ApiRunResult& result) {
  if (result.message.empty()) return;
  if (result.Refused()) {
    // The platform's words never reach the terminal with its control characters.
    const api::PlatformError& p = result.platform;
    std::fprintf(stderr, "quellix-cli: the platform refused: code %s %s", PrintableText(p.code).c_str(),
                 PrintableText(p.message).c_str());
    if (!p.subCode.empty() || !p.subMessage.empty()) {
      std::fprintf(stderr, " (%s: %s)", PrintableText(p.subCode).c_str(), PrintableText(p.subMessage).c_str());
    }
    std::fprintf(stderr, "\n");
  }
  std::fprintf(stderr, "quellix-cli: %s\n", PrintableText(Utf8FromGbk(result.message), LineFeeds::Keep).c_str());
}

}  // namespace quellix::cli
