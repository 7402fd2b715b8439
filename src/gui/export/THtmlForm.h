#pragma once

// The single-page wizard "单页HTML导出向导": the page's title, keywords and
// description, the choice of template, "预览示例" (the template's sample page
// in the browser) and "确定" (the page through the core, with the template's
// style folder copied beside it). Created at start-up and kept, so what the
// user typed stays until the program ends. Modal; it stays open after a page
// has been written.

#include <QDialog>

#include <cstddef>
#include <vector>

#include "core/export/PageExport.h"

class QLineEdit;
class QTableWidget;

namespace quellix {

class TCondForm;
class TForm1;

class THtmlForm : public QDialog {
  Q_OBJECT

 public:
  THtmlForm(TForm1* main, TCondForm* centre);

  // Shows the wizard modally for the rows at these list positions (the
  // ticked rows, at most 15, in display order).
  void Open(std::vector<std::size_t> positions);
  const std::vector<std::size_t>& Positions() const { return positions_; }

  // The selected template's number (its folder), 0 when none is selected.
  int TemplateNumber() const;
  // The page variables as the edits and the control centre's PID hold them.
  PageSettings Settings() const;

  // Handlers.
  void okClick();
  void Button1Click();

 private:
  TForm1* main_;
  TCondForm* centre_;
  std::vector<std::size_t> positions_;
  QLineEdit* title_ = nullptr;
  QLineEdit* keywords_ = nullptr;
  QLineEdit* desc_ = nullptr;
  QTableWidget* list_ = nullptr;
};

}  // namespace quellix
