// quellix-cli taobao: the Taobao Assistant file (and its picture folder) for
// a list of item addresses, one per line, read from a file or standard input.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/ApiSource.h"
#include "cli/CliContext.h"
#include "cli/StopSignal.h"
#include "cli/TerminalProgress.h"
#include "cli/Translate.h"
#include "core/collect/Conditions.h"
#include "core/fetch/HttpFetcher.h"
#include "core/platform/Utf8Path.h"
#include "core/taobao/TaobaoRun.h"
#include "core/text/Gbk.h"

namespace quellix::cli {
namespace {

// Passes the run's callbacks on to the progress bar, so the run itself needs no knowledge of a
// terminal.
class TerminalTaobaoSink final : public TaobaoRunSink {
 public:
  explicit TerminalTaobaoSink(TerminalProgress& progress) : progress_(progress) {}

  // The maximum is set before the first drawing because Show scales the bar by it; Show(0) then
  // puts up an empty bar before an item is done.
  void RunStarted(int total) override {
    progress_.SetMaximum(static_cast<std::size_t>(total));
    progress_.Show(0);
  }
  void Progress(int done, int) override { progress_.Show(static_cast<std::size_t>(done)); }
  // TerminalProgress also calls Finish from its destructor; whichever comes second finds nothing
  // drawn and does nothing.
  void RunFinished(const TaobaoRunResult&) override { progress_.Finish(); }

 private:
  TerminalProgress& progress_;
};

struct TaobaoOptions {
  std::string outFile;
  std::string province;
  std::string city;
  std::optional<std::string> addressFile;
  std::string logFile;
  std::string secretFile;
};

// The open platform's credentials when [OpenPlatform] names an app key and a
// secret is found as collect --source api finds it; none otherwise. False
// with *error (UTF-8) when the named secret file cannot be used.
bool FindApiCredentials(const CliContext& context, const std::string& secretFile,
                        std::optional<api::ApiCredentials>* credentials, std::string* error) {
  const api::OpenPlatformSettings platform = api::LoadOpenPlatformSettings(context.profile);
  if (platform.appKey.empty()) {
    if (!secretFile.empty())
      *error = Tr("--app-secret-file needs an app key in the section [OpenPlatform] of config.ini.");
    return secretFile.empty();
  }
  api::ApiSearchSetup setup;
  if (!MakeApiSetup(context, platform, Conditions{}, {}, secretFile, &setup, error)) return false;
  if (!setup.credentials.secret.empty()) *credentials = setup.credentials;
  return true;
}

int RunTaobao(CliContext& context, const TaobaoOptions& options, const std::vector<std::string>& extras) {
  for (const std::string& arg : extras) {
    if (arg.rfind("--", 0) == 0) return UsageError(Tr("taobao: unknown option ") + arg);
  }
  if (!extras.empty()) return UsageError(Tr("taobao: only one address file"));
  if (options.outFile.empty()) return UsageError(Tr("taobao needs --out FILE.csv"));
  const std::optional<std::string>& addressFile = options.addressFile;
  const std::string& outFile = options.outFile;

  std::string text;
  if (!addressFile || *addressFile == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(platform::Utf8Path(*addressFile), std::ios::binary);
    if (!in) return UsageError(Tr("cannot read ") + *addressFile);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }

  TaobaoRunInput input;
  input.addresses = SplitAddressLines(GbkFromUtf8(text));
  if (input.addresses.empty()) return UsageError(Tr("There are no item addresses to collect."));
  input.place.province = GbkFromUtf8(options.province);
  input.place.city = GbkFromUtf8(options.city);
  input.basePath = BasePathFromFileName(outFile);
  if (std::string error; !FindApiCredentials(context, options.secretFile, &input.api, &error)) {
    return UsageError(error);
  }

  input.pid = LoadConditions(context.profile).pid;

  TaobaoRunResult result;
  {
    StopFlags flags;
    HttpFetcher fetcher(flags);
    HttpFetcherOptions noRedirects;
    noRedirects.maxRedirects = 0;
    HttpFetcher links(flags, noRedirects);
    input.shortLinks = [&links](const std::string& url) { return links.Fetch(url); };
    TerminalProgress progress(context.stderrIsTerminal && !context.quiet, Tr("taobao"));
    TerminalTaobaoSink sink(progress);
    StopSignalScope signals(flags);
    result = RunTaobaoCollection(input, fetcher, context.hosts, flags, sink);
  }

  const bool logWritten = FinishRunLog(result.log, options.logFile);
  std::printf("%s\n",
              result.AnyRowAdded() ? Tr("The Taobao items are collected.") : Tr("No item was collected; sorry."));
  std::printf(
      "%s\n",
      Filled(Tr("{1} of {2} addresses"), {std::to_string(result.rows.size()), std::to_string(result.taken)}).c_str());
  if (result.fileError) {
    std::fprintf(stderr, "quellix-cli: %s%s: %s\n", Tr("cannot write "), result.fileError->path.c_str(),
                 result.fileError->reason.c_str());
    return kExitFileError;
  }
  std::printf("%s%s\n", Tr("written: "), result.csvPath.c_str());
  if (!logWritten) return kExitFileError;
  return result.AnyRowAdded() ? kExitOk : kExitNoData;
}

}  // namespace

CommandRunner AddTaobaoCommand(CLI::App& app) {
  auto options = std::make_shared<TaobaoOptions>();
  CLI::App* command =
      app.add_subcommand("taobao", Tr("write a Taobao Assistant file for a list of item addresses, one per line"));
  command->add_option("--out", options->outFile, Tr("the Taobao Assistant file to write"))->type_name("FILE.csv");
  command->add_option("--province", options->province, Tr("the province of the items' location"))->type_name("TEXT");
  command->add_option("--city", options->city, Tr("the city of the items' location"))->type_name("TEXT");
  command->add_option("address-file", options->addressFile, Tr("the addresses; - or none for standard input"))
      ->type_name("ADDRESS_FILE");
  command->add_option("--log", options->logFile, Tr("write what failed for which address to FILE"))->type_name("FILE");
  command
      ->add_option("--app-secret-file", options->secretFile,
                   Tr("the app secret, on the first line of FILE (else QUELLIX_APP_SECRET or the desktop's store); "
                      "with an app key in [OpenPlatform] the items come from the open platform's API"))
      ->type_name("FILE");
  return [options, command](CliContext& context) { return RunTaobao(context, *options, command->remaining()); };
}

}  // namespace quellix::cli
