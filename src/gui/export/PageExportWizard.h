#pragma once

// The single-page wizard "单页HTML导出向导": the page's title, keywords and
// description, the choice of template, "预览示例" (the template's sample page
// in the browser) and "确定" (the page through the core, with the template's
// style folder copied beside it). Created at start-up and kept, so what the
// user typed stays until the program ends. Modal; it stays open after a page
// has been written.

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/export/PageExport.h"

class QLineEdit;
class QTableWidget;

namespace quellix {

class MainWindow;
class SaveDialog;

class PageExportWizard : public QDialog {
  Q_OBJECT

 public:
  // The PID of the control centre's conditions (GBK), read when a page is written.
  using PidSource = std::function<std::string()>;
  // saveDialog: the exports' save dialog (not owned).
  PageExportWizard(MainWindow* main, SaveDialog* saveDialog, PidSource pid);

  // Shows the wizard modally for the rows at these list positions (the
  // ticked rows, at most 15, in display order).
  void Open(std::vector<std::size_t> positions);
  // What stands in for the empty cells of the page ([SetSave] fallbacks).
  // Title, keywords and description that still hold the defaults of the
  // other choice take those of this one; what the user typed stays.
  void SetEmptyCells(EmptyCells emptyCells);
  const std::vector<std::size_t>& Positions() const { return positions_; }

  // The selected template's number (its folder), 0 when none is selected.
  int TemplateNumber() const;
  // The page variables as the edits hold them, with the PID of the conditions
  // and the style folder's size limit.
  PageSettings Settings() const;
  // The size limit of the template's style folder (config.ini, [SinglePage] StyleLimitMB).
  void SetStyleLimitBytes(std::uintmax_t bytes) { styleLimitBytes_ = bytes; }

  // Handlers.
  void WritePage();
  void PreviewClicked();

 private:
  MainWindow* main_;
  SaveDialog* saveDialog_;
  std::vector<std::size_t> positions_;
  PidSource pid_;
  EmptyCells emptyCells_ = EmptyCells::Fallbacks;
  std::uintmax_t styleLimitBytes_ = PageSettings{}.styleLimitBytes;
  QLineEdit* title_ = nullptr;
  QLineEdit* keywords_ = nullptr;
  QLineEdit* desc_ = nullptr;
  QTableWidget* list_ = nullptr;
};

}  // namespace quellix
