/*
 * Connects the control centre's four export buttons to their work. The ordinary export shows the
 * save dialog first, then fills a job from the main window and the format store and passes it to
 * the progress window. Picture-text code is written before its click handler returns, from rows
 * copied ahead of the dialog. Both file exports share one save dialog, so each sets its own filter
 * before showing it.
 */
#include "gui/export/ExportButtons.h"

#include <QPushButton>

#include "core/export/OrdinaryExport.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "gui/app/GbkText.h"
#include "gui/app/MessageSeam.h"
#include "gui/app/TForm1.h"
#include "gui/collect/TCondForm.h"
#include "gui/export/ExportSupport.h"
#include "gui/export/SaveDialog.h"
#include "gui/export/THtmlForm.h"
#include "gui/export/TSetSaveForm.h"
#include "gui/export/Tsaveprogs.h"

namespace quellix {

ExportButtons::ExportButtons(TForm1* main, TCondForm* centre, TSetSaveForm* formats, Tsaveprogs* progress,
                             THtmlForm* wizard)
    : QObject(centre), main_(main), centre_(centre), formats_(formats), progress_(progress), wizard_(wizard) {
  setObjectName(QStringLiteral("ExportButtons"));
  connect(centre->SaveButton(), &QPushButton::clicked, this, [this] { saveClick(); });
  connect(centre->SavePicHtmlButton(), &QPushButton::clicked, this, [this] { SavePicHTMLClick(); });
  connect(centre->SaveHtmlButton(), &QPushButton::clicked, this, [this] { SaveHTMLClick(); });
  connect(centre->AddFormatButton(), &QPushButton::clicked, this, [this] { addformatClick(); });
}

void ExportButtons::saveClick() {
  // While an export is running the click does nothing, not even open the dialog.
  if (progress_->Busy()) return;
  const std::vector<ExportFormat>& formats = formats_->Store().OrdinaryFormats();
  QStringList types;
  for (const ExportFormat& format : formats) {
    const QString name = FromGbk(format.name);
    // %1 is replaced at all three places, so the format's name also serves as its extension: a
    // format named xml gives "xml (*.xml)|*.xml".
    types << QStringLiteral("%1 (*.%1)|*.%1").arg(name);
  }
  SaveDialog* dialog = centre_->SaveDlg();
  dialog->SetFilter(types.join(QLatin1Char('|')));
  if (!dialog->Execute(centre_)) return;

  OrdinaryExportJob job;
  // Taken from the dialog before its name is overwritten with the shortened one.
  job.chosenName = NativePath(dialog->FileName());
  // The name without its extension is offered the next time.
  dialog->SetFileName(FromNativePath(BaseName(job.chosenName)));
  // Filter indexes start at 1. With four formats, index 3 becomes position 2; anything under 1
  // becomes 0 and anything over 4 becomes 3.
  job.position = static_cast<std::size_t>(qBound(1, dialog->FilterIndex(), static_cast<int>(formats.size())) - 1);
  // Read after the dialog closes, so rows added while it was open are exported too.
  job.rows = main_->Rows();
  job.columns = main_->Columns();
  job.formats = formats;
  job.fileCount = formats_->FileCount();
  progress_->Run(std::move(job));
}

void ExportButtons::SavePicHTMLClick() {
  const TickedSelection selection = SelectTickedRows(main_->Rows(), kSnippetRowLimit);
  // The notice about too many ticked rows does not end the export; only an empty selection does.
  if (selection.overLimit) Messages().Information(centre_, ApplicationCaption(), FromGbk(SnippetLimitMessage()));
  if (selection.positions.empty()) {
    Messages().Information(centre_, ApplicationCaption(), FromGbk(SnippetNoRowMessage()));
    return;
  }
  // Taken now: a paused run may still add the row it was working on while the dialog is open.
  const std::vector<ItemRow> chosen = RowsAt(main_->Rows(), selection.positions);

  const std::vector<ExportFormat>& codes = formats_->Store().PictureTextCodes();
  QStringList types;
  for (const ExportFormat& code : codes) types << QStringLiteral("%1 (*.htm)|*.htm").arg(FromGbk(code.name));
  SaveDialog* dialog = centre_->SaveDlg();
  dialog->SetFilter(types.join(QLatin1Char('|')));
  dialog->SetDefaultExt(QStringLiteral("htm"));
  // With no codes the dialog's answer is not used, since there is no template to index.
  if (!dialog->Execute(centre_) || codes.empty()) return;

  const std::size_t position =
      static_cast<std::size_t>(qBound(1, dialog->FilterIndex(), static_cast<int>(codes.size())) - 1);
  const ExportOutcome outcome =
      ExportSnippets(chosen, codes[position].templateText, NativePath(dialog->FileName()), main_->HostSettings());
  const QString text =
      outcome.status == ExportStatus::FileError ? FromNativePath(outcome.fileError) : FromGbk(outcome.message);
  // An empty text means no message at all, whatever the status.
  if (!text.isEmpty()) Messages().Information(centre_, ApplicationCaption(), text);
}

void ExportButtons::SaveHTMLClick() {
  const TickedSelection selection = SelectTickedRows(main_->Rows(), kPageRowLimit);
  if (selection.overLimit) Messages().Information(centre_, ApplicationCaption(), FromGbk(PageLimitMessage()));
  if (selection.positions.empty()) {
    Messages().Information(centre_, ApplicationCaption(), FromGbk(PageNoRowMessage()));
    return;
  }
  wizard_->Open(selection.positions);
}

void ExportButtons::addformatClick() {
  formats_->Open();
}

}  // namespace quellix
