#include "gui/app/ProgramWindows.h"

#include <QWidget>

#include "gui/app/TForm1.h"
#include "gui/collect/TCondForm.h"
#include "gui/export/ExportButtons.h"
#include "gui/export/TFormatEdit1.h"
#include "gui/export/TFormatEdit2.h"
#include "gui/export/THtmlForm.h"
#include "gui/export/TSetSaveForm.h"
#include "gui/export/TViewHTML.h"
#include "gui/export/Tsaveprogs.h"
#include "gui/taobao/TTaobaoForm.h"

namespace quellix {

ProgramWindows::ProgramWindows(const StartupOptions& options) {
  form1_ = std::make_unique<TForm1>(options);
  condForm_ = std::make_unique<TCondForm>(form1_.get());
  setSaveForm_ = std::make_unique<TSetSaveForm>(form1_.get(), condForm_.get());  // loads the export formats
  // The editors and the preview belong to the format manager's windows.
  formatEdit1_ = std::make_unique<TFormatEdit1>(setSaveForm_.get());
  formatEdit2_ = std::make_unique<TFormatEdit2>(setSaveForm_.get());
  viewHtml_ = std::make_unique<TViewHTML>(setSaveForm_.get());
  saveProgs_ = std::make_unique<Tsaveprogs>(form1_.get());
  htmlForm_ = std::make_unique<THtmlForm>(form1_.get(), condForm_.get());
  taobaoForm_ = std::make_unique<TTaobaoForm>(form1_.get(), condForm_.get());  // places itself into the second tab

  setSaveForm_->SetEditors(formatEdit1_.get(), formatEdit2_.get(), viewHtml_.get());
  new ExportButtons(form1_.get(), condForm_.get(), setSaveForm_.get(), saveProgs_.get(), htmlForm_.get());
}

ProgramWindows::~ProgramWindows() {
  taobaoForm_.reset();
  htmlForm_.reset();
  saveProgs_.reset();
  viewHtml_.reset();
  formatEdit2_.reset();
  formatEdit1_.reset();
  setSaveForm_.reset();  // writes the export formats into the control centre's config.ini
  condForm_.reset();     // writes the conditions and field choices, then config.ini
  form1_.reset();
}

}  // namespace quellix
