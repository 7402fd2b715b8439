#include "gui/app/ProgramWindows.h"

#include <QWidget>

#include "gui/app/TForm1.h"
#include "gui/collect/TCondForm.h"

namespace quellix {

ProgramWindows::ProgramWindows(const StartupOptions& options) {
  form1_ = std::make_unique<TForm1>(options);
  condForm_ = std::make_unique<TCondForm>(form1_.get());
  // setSaveForm_, formatEdit1_, formatEdit2_, viewHtml_, saveProgs_, htmlForm_
  // and taobaoForm_ are created here, in this order, by the export windows
  // and the Taobao panel.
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
