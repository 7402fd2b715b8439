#pragma once

// The format manager: the two lists of export formats (list1, the ordinary
// formats; list2, the picture-text codes) on two pages chosen with two
// picture buttons, their add, edit and delete commands, the preview of a
// code and the file count m_size1 of an ordinary export. It holds the
// format store: the exports read the lists and the file count from here,
// and every change counts at once. The store is loaded from the control
// centre's config.ini when the window is created and written back into it
// when the window is destroyed (before the control centre saves the file).
//
// The manager is modal. Its editors are its child windows: while one is open
// the manager takes no input, and the editor reports back through its
// finished signal, so no command waits in a loop of its own. The preview,
// also a child window of the manager, stays usable beside them.

#include <QDialog>

#include <cstddef>
#include <optional>

#include "core/export/FormatStore.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace quellix {

class TCondForm;
class TForm1;
class TFormatEdit1;
class TFormatEdit2;
class TViewHTML;

class TSetSaveForm : public QDialog {
  Q_OBJECT

 public:
  // FormCreate: the built-in formats, then the store from config.ini.
  TSetSaveForm(TForm1* main, TCondForm* centre);
  // FormDestroy: the store into config.ini (section "SetSave").
  ~TSetSaveForm() override;

  // The editors and the preview, created after the manager.
  void SetEditors(TFormatEdit1* edit1, TFormatEdit2* edit2, TViewHTML* preview);

  const FormatStore& Store() const { return store_; }
  // The file count of an ordinary export: the value of m_size1.
  int FileCount() const;

  // Opens the window modally: on the ordinary-format page the file count
  // is limited to the number of result rows (at least 1, at most 100) and
  // set to 1.
  void Open();
  bool OrdinaryPageShown() const;

  // Handlers.
  void left0Click();
  void left1Click();
  void add1Click();
  void edit1Click();
  void del1Click();
  void add2Click();
  void edit2Click();
  void del2Click();
  void view2Click();

  void done(int result) override;
  // One of the editors is open.
  bool EditorOpen() const;

 private:
  enum class Pending { None, AddFormat, EditFormat, AddCode, EditCode };

  QWidget* BuildOrdinaryPage();
  QWidget* BuildCodePage();
  void ShowPage(int page);
  void FillList(QTableWidget* list, const std::vector<ExportFormat>& entries);
  static std::optional<std::size_t> Selected(const QTableWidget* list);
  void SelectRow(QTableWidget* list, std::optional<std::size_t> row);
  void UpdateDeleteButtons();
  void ShowEditor(QDialog* editor);
  void Edit1Finished(int result);
  void Edit2Finished(int result);
  QString FilledCode(std::string_view gbkTemplate) const;

  TForm1* main_;
  TCondForm* centre_;
  FormatStore store_;
  TFormatEdit1* edit1_ = nullptr;
  TFormatEdit2* edit2_ = nullptr;
  TViewHTML* preview_ = nullptr;
  Pending pending_ = Pending::None;
  std::size_t pendingRow_ = 0;

  QWidget* content_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QToolButton* left0_ = nullptr;
  QToolButton* left1_ = nullptr;
  QTableWidget* list1_ = nullptr;
  QTableWidget* list2_ = nullptr;
  QPushButton* del1_ = nullptr;
  QPushButton* del2_ = nullptr;
  QSpinBox* m_size1_ = nullptr;
};

}  // namespace quellix
