/*
 * Supplies the app secret for an API run and words the end of such a run on standard error.
 * MakeApiSetup builds the search setup first, then fills credentials.secret from the first source
 * that applies: the named file, the environment variable, the secret stored by the desktop
 * program. A named file that yields no secret is the one case that fails the call. ReportApiRun
 * works on the finished result and puts the platform's refusal, if there was one, ahead of the
 * run's own message.
 */
#include "cli/ApiSource.h"

#include <cstdio>
#include <cstdlib>

#include "cli/DesktopSecret.h"
#include "cli/Translate.h"
#include "core/platform/PrivateFile.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/PrintableText.h"

namespace quellix::cli {

namespace {

// The secret of --app-secret-file: a regular file of the user's own that
// nobody else may read or write, never reached through a link.
bool ReadOwnSecretFile(const std::string& path, std::string* secret, std::string* error) {
  std::string content;
  switch (platform::ReadPrivateFile(platform::Utf8Path(path), api::kMaxSecretFileBytes, &content)) {
    case platform::PrivateFileProblem::None:
      break;
    case platform::PrivateFileProblem::Unreadable:
      *error = Tr("cannot read the secret file: ") + path;
      return false;
    case platform::PrivateFileProblem::TooLarge:
      *error = Tr("The secret file is too large to hold an app secret: ") + path;
      return false;
    case platform::PrivateFileProblem::Link:
      *error = Tr("The secret file is a symbolic link; name the file itself, not a link to it: ") + path;
      return false;
    case platform::PrivateFileProblem::NotRegular:
      *error = Tr("The secret file is not a regular file (a FIFO, a device or a folder); put the secret in a file "
                  "and run chmod 600 on it: ") +
               path;
      return false;
    case platform::PrivateFileProblem::OtherOwner:
      *error =
          Tr("The secret file belongs to another user; copy it to a file of your own and run chmod 600 on it: ") + path;
      return false;
    case platform::PrivateFileProblem::OpenToOthers:
      *error = Tr("Others than its owner may read or write the secret file; run chmod 600 on it: ") + path;
      return false;
  }
  *secret = api::SecretOfFileText(content);
  // A file that passed every check above can still give no secret, so the text taken from it is
  // tested separately.
  if (secret->empty()) {
    *error = "the secret file " + path + " holds no secret on its first line";
    return false;
  }
  return true;
}

}  // namespace

bool MakeApiSetup(const CliContext& context, const api::OpenPlatformSettings& settings, const Conditions& conditions,
                  const std::vector<ColumnHeader>& columns, const std::string& secretFile, api::ApiSearchSetup* setup,
                  std::string* error) {
  *setup = api::MakeSearchSetup(settings, conditions, columns, context.hosts.Get(HostKind::Gateway), {});
  // A named file is final: if it fails, the call fails, and neither the environment nor the
  // desktop's secret is tried in its place.
  if (!secretFile.empty()) return ReadOwnSecretFile(secretFile, &setup->credentials.secret, error);
  // A variable that is set but empty counts as not set, and the search goes on.
  if (const char* secret = std::getenv(api::kAppSecretVariable); secret != nullptr && *secret != '\0') {
    setup->credentials.secret = secret;
    return true;
  }
  // Neither named: the secret the desktop program stored. One taken from the
  // desktop's file (it had no secret store) is told once, with the file.
  std::string fromFile;
  setup->credentials.secret = FindDesktopSecret(context.paths.configFile, &fromFile);
  // Static, so the notice appears once per process however many setups are made.
  static bool told = false;
  if (!fromFile.empty() && !told) {
    told = true;
    std::fprintf(
        stderr, "quellix-cli: %s\n",
        PrintableText(Tr("The App Secret comes from the desktop program's file, not from a secret store: ") + fromFile)
            .c_str());
  }
  return true;
}

void ReportApiRun(const api::ApiRunResult& result) {
  // The message decides whether anything is printed at all: without one, the refusal's code stays
  // unprinted too.
  if (result.message.empty()) return;
  if (result.Refused()) {
    // The platform's words never reach the terminal with its control characters.
    const api::PlatformError& p = result.platform;
    std::fprintf(stderr, "quellix-cli: %s%s %s", Tr("the platform refused: code "), PrintableText(p.code).c_str(),
                 PrintableText(p.message).c_str());
    // The sub-code and its message share one pair of parentheses on the same line, shown as soon
    // as either is present.
    if (!p.subCode.empty() || !p.subMessage.empty()) {
      std::fprintf(stderr, " (%s: %s)", PrintableText(p.subCode).c_str(), PrintableText(p.subMessage).c_str());
    }
    std::fprintf(stderr, "\n");
  }
  // The core's message is GBK, so it is converted before PrintableText looks at it.
  std::fprintf(stderr, "quellix-cli: %s\n", PrintableText(Utf8FromGbk(result.message), LineFeeds::Keep).c_str());
}

}  // namespace quellix::cli
