// quellix-cli fetch URL [--out FILE]: one address fetched as the program
// fetches it (with the settings of section Network), the body bytes written
// to standard output or FILE.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/Translate.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/NetworkSettings.h"
#include "core/platform/Utf8Path.h"

namespace quellix::cli {
namespace {

// The flush belongs to the check: the bytes may still sit in the buffer after fwrite, and a full
// disk or closed pipe may show only when they are pushed out.
bool WriteAll(std::FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// outFile without a value means standard output; a value that is empty is a usage error.
struct FetchOptions {
  std::string url;
  std::optional<std::string> outFile;
};

int RunFetch(CliContext& context, const FetchOptions& options, const std::vector<std::string>& extras) {
  // Unknown options are looked for first so that the message names them: "fetch URL --foo x"
  // complains about --foo, not about a second address.
  for (const std::string& arg : extras) {
    if (arg.rfind("--", 0) == 0) return UsageError(Tr("fetch: unknown option ") + arg);
  }
  if (!extras.empty()) return UsageError(Tr("fetch takes one address"));
  if (options.url.empty()) return UsageError(Tr("fetch needs an address"));
  if (options.outFile && options.outFile->empty()) return UsageError(Tr("--out needs a file name"));
  const std::string& url = options.url;

  StopFlags flags;
  // The same patience and politeness as a run: section Network of the profile.
  HttpFetcher fetcher(flags, LoadNetworkOptions(context.profile));
  const FetchResult result = fetcher.Fetch(url);
  // Returns before the output file is opened, so a failed fetch does not truncate a file from an
  // earlier run. --quiet drops only the message, not the status.
  if (!result.Ok() || result.body.empty()) {
    // The same empty text as FetchPage gives; the reason goes to standard error only.
    if (!context.quiet) {
      // A transport error gives its own text and a 404 gives "HTTP status 404". A status below 400
      // without a transport error, such as 200 with an empty body, is reworded on the next line,
      // since its number would explain nothing.
      std::string reason = result.error == FetchError::None ? Tr("HTTP status ") + std::to_string(result.status)
                                                            : std::string(FetchErrorText(result.error));
      if (result.error == FetchError::None && result.status < 400) reason = Tr("the answer has no body");
      if (!result.detail.empty()) reason += ": " + result.detail;
      std::fprintf(stderr, "quellix-cli: %s\n", Filled(Tr("empty page ({1})"), {reason}).c_str());
    }
    return kExitNoData;
  }

  if (!options.outFile) {
    if (!WriteAll(stdout, result.body)) {
      std::fprintf(stderr, "quellix-cli: %s\n", Tr("cannot write to standard output"));
      return kExitFileError;
    }
    return kExitOk;
  }
  std::ofstream file(platform::Utf8Path(*options.outFile), std::ios::binary | std::ios::trunc);
  if (!file) {
    std::fprintf(stderr, "quellix-cli: %s%s\n", Tr("cannot write "), options.outFile->c_str());
    return kExitFileError;
  }
  file.write(result.body.data(), static_cast<std::streamsize>(result.body.size()));
  // Closing before the test writes out what is still buffered, so a late write error is seen too.
  file.close();
  if (!file) {
    std::fprintf(stderr, "quellix-cli: %s%s\n", Tr("cannot write "), options.outFile->c_str());
    return kExitFileError;
  }
  return kExitOk;
}

}  // namespace

CommandRunner AddFetchCommand(CLI::App& app) {
  auto options = std::make_shared<FetchOptions>();
  CLI::App* command = app.add_subcommand("fetch", Tr("fetch one address as the program does and write the body"));
  // Not marked as required, so a missing address reaches RunFetch and gets this program's own
  // message. A second address lands in the extras.
  command->add_option("url", options->url, Tr("the address to fetch"))->type_name("URL");
  command->add_option("--out", options->outFile, Tr("write the body to FILE (default: standard output)"))
      ->type_name("FILE");
  return [options, command](CliContext& context) { return RunFetch(context, *options, command->remaining()); };
}

}  // namespace quellix::cli
