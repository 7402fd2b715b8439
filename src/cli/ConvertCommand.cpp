// quellix-cli convert: every material of a text (a file or standard input)
// becomes the promoter's own link and 淘口令; the text with them, or one JSON
// object a line per material, goes to standard output.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ApiSource.h"
#include "cli/CliContext.h"
#include "cli/PosterExport.h"
#include "cli/ShareFormats.h"
#include "cli/StopSignal.h"
#include "cli/Translate.h"
#include "core/api/ApiAnswer.h"
#include "core/api/OpenPlatformSettings.h"
#include "core/api/Pid.h"
#include "core/collect/Conditions.h"
#include "core/convert/Converter.h"
#include "core/convert/KeptConversions.h"
#include "core/convert/ShareText.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/NetworkSettings.h"
#include "core/history/ConversionStore.h"
#include "core/history/HistoryPath.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"

namespace quellix::cli {
namespace {

using convert::Conversion;
using convert::ConvertStatus;
using convert::Material;

// Filled by CLI11 during the parse and read only when the command runs. An optional keeps "not
// given" apart from "given but empty", and RunConvert refuses an empty --template by this.
struct ConvertOptions {
  std::vector<std::string> sets;
  std::string secretFile;
  bool json = false;
  std::optional<std::string> shareFormat;  // --template
  std::optional<std::string> poster;       // DIR[:LAYOUT]
};

// Reads the whole input at once; an empty name or "-" means standard input. Empty input is a
// success with an empty text: inserting an empty stream buffer marks only the local stream as
// failed, not std::cin, and only std::cin is asked.
bool ReadInput(const std::string& name, std::string* text) {
  if (name.empty() || name == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    *text = all.str();
    return !std::cin.bad();
  }
  // Binary mode keeps the file's bytes and line ends as they are on every system.
  std::ifstream in(platform::Utf8Path(name), std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Both values affect the exit status only when every material was converted.
struct PosterOutcome {
  bool allWritten = false;
  bool interrupted = false;
};

// Share texts and posters show each item's title and picture, which the
// conversion method does not give: they are asked for by id.
void AskItemDetails(std::vector<Conversion>& conversions, const convert::ConvertSetup& setup,
                    const HttpFetcherOptions& network) {
  // The flags are declared first because the fetcher and the signal scope are both given them;
  // destruction runs the other way round, so the flags go last.
  StopFlags flags;
  HttpFetcher gateway(flags, network);
  StopSignalScope signals(flags);
  convert::FillItemDetails(
      conversions, setup, [&gateway](const std::string& url) { return gateway.Fetch(url); }, &flags.stopRequested);
}

// One poster per converted item (each item once); a converted shop or event
// page has no item and no poster.
PosterOutcome WriteConversionPosters(const std::vector<Material>& materials, const std::vector<Conversion>& conversions,
                                     const PosterTarget& target, const CliContext& context) {
  // materials and conversions are parallel lists: index i means the same material in both.
  std::vector<poster::PosterContent> contents;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < conversions.size(); ++i) {
    const Conversion& c = conversions[i];
    // Failed conversions are skipped silently here because RunConvert has already reported them.
    if (c.status != ConvertStatus::Ok) continue;
    if (c.itemId.empty()) {
      std::fprintf(stderr, "quellix-cli: %s\n",
                   Filled(Tr("{1} is not an item and gets no poster."), {materials[i].text}).c_str());
      continue;
    }
    // Ids are compared with SameItem, not as plain strings, and the first conversion of an item
    // wins. For item A, a shop page and A again, there is one poster and one message about the
    // shop.
    if (std::any_of(items.begin(), items.end(),
                    [&c](const std::string& id) { return convert::SameItem(id, c.itemId); }))
      continue;
    items.push_back(c.itemId);
    contents.push_back(poster::PosterContentOfConversion(c));
  }
  PosterOutcome outcome;
  outcome.allWritten = WritePosters(contents, target, context, &outcome.interrupted);
  return outcome;
}

int RunConvert(CliContext& context, const ConvertOptions& options, const std::vector<std::string>& extras) {
  // A copy, so that the --set values apply to this run and leave the context's profile as it was.
  // Everything below that is configurable must read this copy, not context.profile.
  ProfileFile profile = context.profile;
  if (!ApplySetOptions(options.sets, profile)) return kExitUsage;
  if (extras.size() > 1) return UsageError(Tr("convert takes one input file at most."));
  const std::string inputName = extras.empty() ? std::string("-") : extras.front();
  std::string shareText;
  // All options are checked before the input is read and before any request is sent, so a usage
  // error leaves standard output empty.
  if (options.shareFormat) {
    if (options.json) return UsageError(Tr("--template and --json cannot be used together."));
    const std::vector<convert::ShareTemplate> formats = LoadShareFormats(context);
    std::size_t position = 0;
    std::string unknown;
    // When the choice fails without an explanation in unknown, as with an empty name, the general
    // message is used instead.
    if (options.shareFormat->empty() || !ChooseShareFormat(formats, *options.shareFormat, &position, &unknown)) {
      return UsageError(unknown.empty() ? Tr("--template wants the name of a share format.") : unknown);
    }
    shareText = formats[position].text;
  }
  // The drawing check runs only when --poster was given, so a system that cannot draw can still
  // convert.
  if (std::string why; options.poster && !CanDrawPosters(&why)) return UsageError(why);

  const api::OpenPlatformSettings platform = api::LoadOpenPlatformSettings(profile);
  convert::ConvertSetup setup;
  setup.pid = LoadConditions(profile).pid;
  setup.credentials.gateway = context.hosts.Get(HostKind::Gateway);
  setup.credentials.appKey = platform.appKey;
  setup.credentials.signMethod = platform.signMethod;
  setup.shortLinkHost = context.hosts.Get(HostKind::ShortLink);
  const std::string section(api::kOpenPlatformSection);
  setup.params.relationId = profile.ReadString(section, "relation_id", "");
  setup.params.specialId = profile.ReadString(section, "special_id", "");
  setup.params.bizSceneId = profile.ReadString(section, "biz_scene_id", "");
  setup.params.promotionType = profile.ReadString(section, "promotion_type", "");
  std::string error;
  // The file goes before the environment variable. Once a file is named, failing to read it ends
  // the run; the variable is not tried as a substitute.
  if (!options.secretFile.empty()) {
    if (!api::ReadSecretFile(options.secretFile, &setup.credentials.secret, &error)) return UsageError(error);
  } else if (const char* secret = std::getenv(api::kAppSecretVariable)) {
    setup.credentials.secret = secret;
  }
  // Borrows the API search's check with a throwaway setup that holds only the two things convert
  // shares with it, the pid and the credentials. Its error text is GBK, unlike the one from
  // ParsePosterTarget below.
  api::ApiSearchSetup check;
  check.conditions.pid = setup.pid;
  check.credentials = setup.credentials;
  if (!api::CheckApiSetup(check, &error)) return UsageError(Utf8FromGbk(error));
  std::optional<PosterTarget> posters;
  // emplace runs only when --poster was given, so from here on posters holds a value exactly when
  // posters are wanted.
  if (options.poster && !ParsePosterTarget(*options.poster, profile, context, &posters.emplace(), &error)) {
    return UsageError(error);
  }

  std::string raw;
  if (!ReadInput(inputName, &raw)) return UsageError(Tr("Cannot read the file: ") + inputName);
  // The materials are found in this text, not in raw, so RewriteText below must be given the same
  // text.
  const std::string text = convert::ConversionText(raw);
  const std::vector<Material> materials = convert::FindMaterials(text);
  if (materials.empty()) {
    std::fprintf(stderr, "quellix-cli: %s\n", Tr("No link, share password or item id was found in the text."));
    // Plain mode passes the text through even when there is nothing to convert, so a pipe does not
    // lose it. The JSON and share text modes print nothing.
    if (!options.json && !options.shareFormat) std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitNoData;
  }

  ConversionStore store(HistoryFilePath(context.paths));
  const long long now = ConversionStore::NowSeconds();
  const HttpFetcherOptions network = LoadNetworkOptions(profile);
  // A setting of 0 or less still gives one connection.
  setup.connections = std::max(1, network.connections);
  convert::ConvertResult result;
  {
    // The block ends the signal scope and both fetchers before AskItemDetails sets up its own.
    // Both fetchers share one set of flags, so a stop request reaches either; the second follows
    // no redirects and serves only the links callback.
    StopFlags flags;
    HttpFetcher gateway(flags, network);
    HttpFetcherOptions noRedirects = network;
    noRedirects.maxRedirects = 0;
    HttpFetcher links(flags, noRedirects);
    StopSignalScope signals(flags);
    // Every run converts anew; what it converts is kept in the history file.
    result = convert::ConvertKeeping(
        materials, setup, store, true, now, [&gateway](const std::string& url) { return gateway.Fetch(url); },
        [&links](const std::string& url) { return links.Fetch(url); }, &flags.stopRequested);
  }
  for (const std::string& notice : result.notices) {
    std::fprintf(stderr, "quellix-cli: %s\n", Utf8FromGbk(notice).c_str());
  }

  // Relies on one conversion per material, in the same order. Failures go to standard error, so
  // standard output carries nothing but results.
  std::size_t converted = 0;
  bool refused = false;
  for (std::size_t i = 0; i < materials.size(); ++i) {
    const Conversion& c = result.conversions[i];
    if (c.status == ConvertStatus::Ok) {
      ++converted;
      continue;
    }
    refused = refused || c.status == ConvertStatus::Refused;
    std::fprintf(stderr, "quellix-cli: %s%s: %s\n", Tr("Not converted: "), materials[i].text.c_str(),
                 Utf8FromGbk(convert::MessageInLanguage(c)).c_str());
  }
  // Costs further requests, so it is done only when a share text or poster will use the details
  // and something was converted. It fills the conversions in place and so has to come before the
  // output and the posters.
  if ((options.shareFormat || posters) && converted > 0) AskItemDetails(result.conversions, setup, network);
  if (options.json) {
    for (std::size_t i = 0; i < materials.size(); ++i) {
      std::printf("%s\n", convert::ConversionRecord(materials[i], result.conversions[i]).c_str());
    }
  } else if (options.shareFormat) {
    std::vector<Conversion> done;
    for (const Conversion& c : result.conversions) {
      if (c.status == ConvertStatus::Ok) done.push_back(c);
    }
    // With nothing converted the output is really empty, without even the final line end.
    const std::string out = done.empty() ? std::string()
                                         : convert::WithLineEnds(convert::ShareTextOf(shareText, done) + "\n",
                                                                 convert::ShareLineEnd(profile));
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    const std::string out = convert::RewriteText(text, materials, result.conversions);
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  // Hands the results over before the posters are drawn, so a reader of the pipe does not wait for
  // the pictures.
  std::fflush(stdout);
  // A history fault is only a warning: the conversions have been printed and the exit status stays
  // as it is.
  if (store.Fault())
    std::fprintf(stderr, "quellix-cli: %s\n", Tr("The conversions could not be kept in the history file."));
  // materials is not empty here, so equal counts mean real success. Of three materials, 3
  // converted gives kExitOk and 2 gives kExitRunFailed; 0 gives kExitRefused if at least one was
  // refused, else kExitRunFailed.
  const int status = converted == materials.size() ? kExitOk
                     : converted == 0 && refused   ? kExitRefused
                                                   : kExitRunFailed;
  // Posters are also drawn after a partial conversion, but then the conversion's status is
  // returned and the poster outcome is not. Only after a full conversion do an interruption and
  // then an unwritten file count.
  if (!posters || converted == 0) return status;
  const PosterOutcome made = WriteConversionPosters(materials, result.conversions, *posters, context);
  if (status != kExitOk) return status;
  if (made.interrupted) return kExitInterrupted;
  return made.allWritten ? kExitOk : kExitFileError;
}

}  // namespace

CommandRunner AddConvertCommand(CLI::App& app) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = app.add_subcommand(
      "convert",
      Tr("turn every link, share password and item id of a text (FILE or standard input) into your own links"));
  // Without allow_extra_args(false) the list would also take the words after its value, so in
  // "convert --set a=b text.txt" the file name would become a second KEY=VALUE.
  command->add_option("--set", options->sets, Tr("override one key of config.ini for this run"))
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  command
      ->add_option("--app-secret-file", options->secretFile,
                   Tr("the app secret, on the first line of FILE (else QUELLIX_APP_SECRET)"))
      ->type_name("FILE");
  command->add_flag("--json", options->json, Tr("print one JSON object a line per material instead of the text"));
  command
      ->add_option("--template", options->shareFormat,
                   Tr("print the share texts of the converted items in the share format FORMAT instead of the text"))
      ->type_name("FORMAT");
  command
      ->add_option("--poster", options->poster,
                   Tr("also draw one poster picture per converted item into the folder DIR, in the layout LAYOUT "
                      "(tall, square, wide or a folder of template/poster; default tall)"))
      ->type_name("DIR[:LAYOUT]");
  // The input file is not declared as an option; it arrives among the extras, which RunConvert
  // counts.
  command->allow_extras();
  // The runner shares ownership of the options, which the parse fills after this function has
  // returned. command belongs to the app, so the runner may be called only while the app lives,
  // and remaining() is read at that call, after the parse.
  return [options, command](CliContext& context) { return RunConvert(context, *options, command->remaining()); };
}

}  // namespace quellix::cli
