/*
 * Carries out what the control centre's export group asks for, using the rows of the main window's
 * list. A slot that exports rows first settles which rows take part, then passes them, or their
 * positions, to the part that writes, shows or copies them. Ordinary files go through the save
 * dialog into a job for the progress window, whose worker does the writing, while picture-text
 * code is written before its slot returns. Names and messages from the core are GBK and are
 * converted on the way to the screen; the share text is handled as UTF-8.
 */
#include "gui/export/ExportActions.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QToolTip>

#include "core/convert/ShareText.h"
#include "core/export/DataExport.h"
#include "core/export/OrdinaryExport.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/ExportSupport.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/SaveDialog.h"
#include "gui/export/ExportProgressDialog.h"
#include "gui/export/FormatManager.h"
#include "gui/export/PageExportWizard.h"
#include "gui/export/ShareFormatPage.h"
#include "gui/mainwindow/MainWindow.h"

namespace quellix {

// The five pointers are kept but not owned, so those windows must still exist whenever a slot
// runs.
ExportActions::ExportActions(MainWindow* main, ControlCentre* centre, FormatManager* formats,
                             ExportProgressDialog* progress, PageExportWizard* wizard)
    : QObject(centre), main_(main), centre_(centre), formats_(formats), progress_(progress), wizard_(wizard) {
  setObjectName(QStringLiteral("ExportButtons"));
  connect(centre, &ControlCentre::ordinaryExportWanted, this, &ExportActions::ExportOrdinary);
  connect(centre, &ControlCentre::pictureTextExportWanted, this, &ExportActions::ExportPictureText);
  connect(centre, &ControlCentre::pageExportWanted, this, &ExportActions::OpenPageWizard);
  connect(centre, &ControlCentre::formatManagerWanted, this, &ExportActions::OpenFormatManager);
  connect(centre, &ControlCentre::shareCopyWanted, this, &ExportActions::CopyShareText);
  connect(centre, &ControlCentre::posterWanted, this, &ExportActions::WantPosters);
}

void ExportActions::ExportOrdinary() {
  // Run() would drop a second job without a word, so the save dialog is not even opened while an
  // export is going on.
  if (progress_->Busy()) return;
  const std::vector<ExportFormat>& formats = formats_->Store().OrdinaryFormats();
  QStringList types;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // The type lists the extension the export writes (".xml", ".js", ...):
    // file systems that tell case apart show those files.
    const QString extension = FromGbk(ExtensionOfFormat(i, formats[i]));
    types << QStringLiteral("%1 (*%2)|*%2").arg(FromGbk(formats[i].name), extension);
  }
  // The formats for other programs follow the ordinary formats.
  const std::vector<DataFormat> data = AvailableDataFormats();
  for (DataFormat format : data) {
    const QString extension = FromGbk(DataExtension(format));
    types << QStringLiteral("%1 (*%2)|*%2").arg(FromGbk(DataFormatCaption(format)), extension);
  }
  // Filter indexes count from 1, with the ordinary formats first. With 4 ordinary formats, index 5
  // gives 5 - 4 - 1 = 0, the first data format; index 4 gives -1 and so no data format.
  const auto dataOf = [&formats, &data](int filterIndex) -> std::optional<DataFormat> {
    const int past = filterIndex - static_cast<int>(formats.size()) - 1;
    if (past < 0 || past >= static_cast<int>(data.size())) return std::nullopt;
    return data[static_cast<std::size_t>(past)];
  };
  SaveDialog* dialog = centre_->SaveDlg();
  dialog->SetFilter(types.join(QLatin1Char('|')));
  // Turns the 1-based filter index into a 0-based position and clamps it. With 4 formats, index 2
  // gives position 1, and index 5, which belongs to a data format, gives 3; dataOf has to be asked
  // as well to tell the two kinds apart.
  const auto positionOf = [&formats](int filterIndex) {
    return static_cast<std::size_t>(qBound(1, filterIndex, static_cast<int>(formats.size())) - 1);
  };
  // Settled before the save dialog opens, because the names computed below depend on how many rows
  // will be written.
  const bool tickedOnly = TickedRowsOnly();
  OrdinaryExportJob job;
  job.fileCount = formats_->FileCount();
  // The rows are taken with the choice: the question names the files these rows
  // make (a paused run may still add a row while a dialog is open).
  const auto written = [&](const QString& fileName, int filterIndex) {
    // Nothing else fills job.rows: the choice that ends the dialog has to pass through this
    // callback, or the job would carry no rows.
    job.rows = tickedOnly ? RowsAt(main_->Rows(), main_->TickedPositions()) : main_->Rows();
    if (const auto format = dataOf(filterIndex))
      return DataFileNames(job.rows.size(), *format, NativePath(fileName), job.fileCount);
    return OrdinaryFileNames(job.rows.size(), formats, positionOf(filterIndex), NativePath(fileName), job.fileCount);
  };
  if (!dialog->Execute(centre_, written)) return;

  // Taken before the dialog's name is cut down to its base name; read afterwards, it would lack
  // the extension.
  job.chosenName = NativePath(dialog->FileName());
  // The name without its extension is offered the next time.
  dialog->SetFileName(FromNativePath(BaseName(job.chosenName)));
  // For a data format the position is merely the clamped last ordinary format; job.data is then
  // set and marks the difference.
  job.position = positionOf(dialog->FilterIndex());
  job.data = dataOf(dialog->FilterIndex());
  job.columns = main_->Columns();
  job.formats = formats;
  progress_->Run(std::move(job));
}

// Ticks that leave no rows out return false before the stored setting is read, so the question
// does not come up then. Only the Ask setting leads to the question, and either answer is stored
// through SetExportRows.
bool ExportActions::TickedRowsOnly() {
  const std::size_t ticked = main_->TickedPositions().size();
  const std::size_t total = main_->Rows().size();
  if (!TicksLeaveRowsOut(ticked, total)) return false;
  ExportRows rows = formats_->Store().Rows();
  if (rows == ExportRows::Ask) {
    const bool yes = Messages().Question(centre_, ApplicationCaption(), FromGbk(ExportRowsQuestion(ticked, total)));
    rows = yes ? ExportRows::Ticked : ExportRows::All;
    formats_->SetExportRows(rows);
  }
  return rows == ExportRows::Ticked;
}

void ExportActions::ExportPictureText() {
  const TickedSelection selection = SelectTickedRows(main_->TickedPositions(), kSnippetRowLimit);
  // Going over the limit does not stop the export: after the message it goes on with the positions
  // the selection holds.
  if (selection.overLimit) Messages().Information(centre_, ApplicationCaption(), FromGbk(SnippetLimitMessage()));
  if (selection.positions.empty()) {
    Messages().Information(centre_, ApplicationCaption(), FromGbk(SnippetNoRowMessage()));
    return;
  }
  // Taken now: a paused run may still add the row it was working on while the dialog is open.
  const std::vector<ItemRow> chosen = RowsAt(main_->Rows(), selection.positions);

  const std::vector<ExportFormat>& codes = formats_->Store().PictureTextCodes();
  QStringList types;
  // Each code has the same pattern, so the filter index is the only thing that tells which code
  // was chosen.
  for (const ExportFormat& code : codes) types << QStringLiteral("%1 (*.htm)|*.htm").arg(FromGbk(code.name));
  SaveDialog* dialog = centre_->PictureTextDlg();
  dialog->SetFilter(types.join(QLatin1Char('|')));
  dialog->SetDefaultExt(QStringLiteral("htm"));
  const auto written = [](const QString& fileName, int) {
    return std::vector<std::string>{SnippetFileName(NativePath(fileName))};
  };
  // Without codes there is no valid position, and the bounds below would run from 1 to 0.
  if (!dialog->Execute(centre_, written) || codes.empty()) return;

  // Filter indexes count from 1: with 3 codes, index 2 gives position 1, and an index above 3
  // gives position 2.
  const std::size_t position =
      static_cast<std::size_t>(qBound(1, dialog->FilterIndex(), static_cast<int>(codes.size())) - 1);
  const ExportOutcome outcome = ExportSnippets(chosen, codes[position].templateText, NativePath(dialog->FileName()),
                                               main_->HostSettings(), EmptyCellsOf(formats_->Store()));
  // A file error carries a path in the system's encoding, other messages are GBK, so each needs
  // its own conversion.
  const QString text =
      outcome.status == ExportStatus::FileError ? FromNativePath(outcome.fileError) : FromGbk(outcome.message);
  // An empty text shows nothing, whatever the status.
  if (outcome.status == ExportStatus::Done && !text.isEmpty()) {
    TellExportDone(centre_, text, dialog->FileName());
  } else if (!text.isEmpty()) {
    Messages().Information(centre_, ApplicationCaption(), text);
  }
}

void ExportActions::OpenPageWizard() {
  const TickedSelection selection = SelectTickedRows(main_->TickedPositions(), kPageRowLimit);
  if (selection.overLimit) Messages().Information(centre_, ApplicationCaption(), FromGbk(PageLimitMessage()));
  if (selection.positions.empty()) {
    Messages().Information(centre_, ApplicationCaption(), FromGbk(PageNoRowMessage()));
    return;
  }
  // Read again at each opening, so a change to this setting reaches the wizard the next time it
  // opens.
  wizard_->SetEmptyCells(EmptyCellsOf(formats_->Store()));
  // The wizard gets row positions, not the rows themselves, unlike the picture-text export.
  wizard_->Open(selection.positions);
}

void ExportActions::CopyShareText() {
  const std::vector<std::size_t> ticked = main_->TickedPositions();
  if (ticked.empty()) {
    Messages().Information(centre_, ApplicationCaption(), U("请先在列表里勾选要分享的商品，再点“复制分享文案”。"));
    return;
  }
  // The format is the one chosen on the share page at this moment. There is no row limit here.
  const convert::ShareTemplate& format = formats_->SharePage().Chosen();
  const std::string text = convert::ShareTextOf(format.text, RowsAt(main_->Rows(), ticked));
  QApplication::clipboard()->setText(QString::fromStdString(text));
  QToolTip::showText(QCursor::pos(), U("已按“%1”复制 %2 个商品的分享文案，可以直接粘贴到群里。")
                                         .arg(QString::fromStdString(format.name))
                                         .arg(ticked.size()));
}

void ExportActions::OpenFormatManager() {
  formats_->OpenModal();
}

void ExportActions::WantPosters() {
  const std::vector<std::size_t> ticked = main_->TickedPositions();
  if (ticked.empty()) {
    Messages().Information(centre_, ApplicationCaption(),
                           U("没有勾选商品：请先在列表里勾选要做海报的商品，再点“生成海报”。"));
    return;
  }
  std::vector<poster::PosterContent> contents;
  // One content for each ticked row, built before the signal, so receivers need not read the list
  // themselves.
  for (const ItemRow& row : RowsAt(main_->Rows(), ticked)) contents.push_back(poster::PosterContentOfRow(row));
  Q_EMIT postersWanted(contents);
}

}  // namespace quellix
