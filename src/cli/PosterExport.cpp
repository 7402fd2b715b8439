// The posters of quellix-cli, drawn by the render library.

#include "cli/PosterExport.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "cli/StopSignal.h"
#include "cli/TerminalProgress.h"
#include "cli/Translate.h"
#include "core/fetch/HttpFetcher.h"
#include "core/platform/Utf8Path.h"
#include "core/poster/PosterPictures.h"
#include "core/text/Gbk.h"
#include "core/text/PrintableText.h"
#include "render/PosterBatch.h"
#include "render/RenderApplication.h"

namespace quellix::cli {
namespace {

// Qt's own warnings while posters are drawn (a missing runtime folder, a
// damaged picture) are not the user's affair: each poster that lacks
// something says so itself.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

bool CanDrawPosters(std::string*) {
  return true;
}

bool WritePosters(const std::vector<poster::PosterContent>& contents, const PosterTarget& target,
                  const CliContext& context, bool* interrupted) {
  std::fflush(stdout);  // keep what was said so far ahead of the posters' notices
  // A row without a promotion link (an item of no promotion) has nothing to
  // put into a QR code: it is told and left out, not a failed poster.
  std::vector<poster::PosterContent> linked;
  linked.reserve(contents.size());
  for (const poster::PosterContent& content : contents) {
    if (!content.link.empty()) {
      linked.push_back(content);
      continue;
    }
    std::fprintf(
        stderr, "quellix-cli: %s%s\n", Tr("warning: "),
        Filled(Tr("{1} has no promotion link, so it gets no poster."), {PrintableText(content.itemId)}).c_str());
  }
  render::PosterBatchSetup setup;
  setup.layout = target.layout;
  setup.folder = platform::Utf8Path(target.folder);
  setup.type = target.jpeg ? render::PosterFileType::Jpeg : render::PosterFileType::Png;
  setup.pictures = target.pictures;

  render::PosterBatchResult result;
  {
    const QtMessageHandler previous = qInstallMessageHandler(QuietQtMessages);
    const render::RenderApplication application;
    StopFlags flags;
    HttpFetcher fetcher(flags, target.network);
    StopSignalScope signals(flags);
    TerminalProgress progress(context.stderrIsTerminal && !context.quiet, Tr("posters"));
    progress.SetMaximum(linked.size());
    result = render::MakePosters(
        linked, setup, fetcher, [&progress](int done, int) { progress.Show(static_cast<std::size_t>(done)); },
        &flags.stopRequested);
    *interrupted = flags.stopRequested.load();
    qInstallMessageHandler(previous);
  }
  if (!result.folderError.empty()) {
    // The message names the folder.
    std::fprintf(stderr, "quellix-cli: %s\n", PrintableText(Utf8FromGbk(result.folderError)).c_str());
    return false;
  }
  for (const render::PosterFile& poster : result.posters) {
    const std::string id = PrintableText(poster.itemId);
    for (const std::string& note : poster.notes) {
      std::fprintf(stderr, "quellix-cli: %s%s\n", Tr("warning: "),
                   Filled(Tr("The poster of {1}: {2}"), {id, PrintableText(Utf8FromGbk(note))}).c_str());
    }
    if (!poster.file.empty()) {
      std::printf("%s%s\n", Tr("written: "), platform::Utf8Text(poster.file).c_str());
    } else {
      std::fprintf(
          stderr, "quellix-cli: %s\n",
          Filled(Tr("No poster was made for {1}: {2}"), {id, PrintableText(Utf8FromGbk(poster.error))}).c_str());
    }
  }
  std::fflush(stdout);
  return result.written == static_cast<int>(linked.size());
}

}  // namespace quellix::cli
