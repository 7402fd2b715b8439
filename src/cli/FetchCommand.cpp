// quellix-cli fetch URL [--out FILE]: one address fetched as the program
// fetches it, the body bytes written to standard output or FILE.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "core/fetch/HttpFetcher.h"

namespace quellix::cli {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool WriteAll(std::FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

}  // namespace

int RunFetchCommand(CliContext& context, std::vector<std::string>& args) {
  std::string url;
  std::string outFile;
  bool haveOut = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--out") {
      if (i + 1 >= args.size()) return UsageError("--out needs a file name");
      outFile = args[++i];
      haveOut = true;
    } else if (arg.rfind("--out=", 0) == 0) {
      outFile = arg.substr(6);
      haveOut = true;
    } else if (arg.rfind("--", 0) == 0) {
      return UsageError("unknown option " + arg + " for fetch");
    } else if (url.empty()) {
      url = arg;
    } else {
      return UsageError("fetch takes one address");
    }
  }
  if (url.empty()) return UsageError("fetch needs an address");
  if (haveOut && outFile.empty()) return UsageError("--out needs a file name");

  StopFlags flags;
  HttpFetcher fetcher(flags);
  const FetchResult result = fetcher.Fetch(url);
  if (!result.Ok() || result.body.empty()) {
    // The same empty text as FetchPage gives; the reason goes to standard error only.
    if (!context.quiet) {
      std::string reason = result.error == FetchError::None ? "HTTP status " + std::to_string(result.status)
                                                            : std::string(FetchErrorText(result.error));
      if (result.error == FetchError::None && result.status < 400) reason = "the answer has no body";
      if (!result.detail.empty()) reason += ": " + result.detail;
      std::fprintf(stderr, "quellix-cli: empty page (%s)\n", reason.c_str());
    }
    return kExitNoData;
  }

  if (!haveOut) {
    if (!WriteAll(stdout, result.body)) {
      std::fprintf(stderr, "quellix-cli: cannot write to standard output\n");
      return kExitFileError;
    }
    return kExitOk;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(outFile.c_str(), "wb"));
  if (!file) {
    std::fprintf(stderr, "quellix-cli: cannot write %s\n", outFile.c_str());
    return kExitFileError;
  }
  const bool written = WriteAll(file.get(), result.body);
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "quellix-cli: cannot write %s\n", outFile.c_str());
    return kExitFileError;
  }
  return kExitOk;
}

}  // namespace quellix::cli
