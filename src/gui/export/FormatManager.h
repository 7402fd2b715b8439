#pragma once

// The format manager: the two lists of export formats (list1, the ordinary
// formats; list2, the picture-text codes) and the share formats
// (ShareFormatPage) on three pages chosen with three picture buttons, their add, edit and delete commands, the preview
// of a code and the file count m_size1 of an ordinary export. It holds the format store: the exports read the lists and
// the file count from here, and every change counts at once. The store is loaded from the program's settings at
// start-up and stored into them when the program saves them.
//
// The manager is modal. Its editors are its child windows: while one is open
// the manager takes no input, and the editor reports back through its
// finished signal, so no command waits in a loop of its own. The preview,
// also a child window of the manager, stays usable beside them.

#include <QDialog>

#include <cstddef>
#include <optional>
#include <string>

#include "core/export/FormatStore.h"
#include "core/text/ProfileFile.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace quellix {

class MainWindow;
class OrdinaryFormatEditor;
class CodeFormatEditor;
class SnippetPreview;
class ShareFormatPage;

class FormatManager : public QDialog {
  Q_OBJECT

 public:
  // With the built-in formats only.
  explicit FormatManager(MainWindow* main);
  // The user's formats and the file count from the settings, and back
  // (section "SetSave").
  void LoadFrom(const ProfileFile& settings);
  void StoreInto(ProfileFile& settings);

  // The editors and the preview, created after the manager.
  void SetEditors(OrdinaryFormatEditor* formatEditor, CodeFormatEditor* codeEditor, SnippetPreview* preview);

  const FormatStore& Store() const { return store_; }
  // The share formats: their folder (convert::ShareTemplateFolder) and the page.
  void SetShareFolder(std::string folder);
  const ShareFormatPage& SharePage() const { return *sharePage_; }
  // The answer to the ordinary export's question which rows to write, kept
  // with the formats.
  void SetExportRows(ExportRows rows) { store_.SetRows(rows); }
  // The file count of an ordinary export: the value of m_size1.
  int FileCount() const;

  // Opens the window modally: on the ordinary-format page the file count
  // is limited to the number of result rows (at least 1, at most 100) and
  // set to 1.
  void OpenModal();
  bool OrdinaryPageShown() const;

  // Handlers.
  void ShowFormatPage();
  void ShowCodePage();
  void ShowSharePage();
  void AddFormat();
  void EditFormat();
  void DeleteFormat();
  void AddCode();
  void EditCode();
  void DeleteCode();
  void PreviewCode();

  void done(int result) override;
  // One of the editors is open.
  bool EditorOpen() const;

 private:
  enum class Pending { None, AddFormat, EditFormat, AddCode, EditCode };

  QWidget* BuildOrdinaryPage();
  QWidget* BuildCodePage();
  void ShowPage(int page);
  void ShowStore();
  void FillList(QTableWidget* list, const std::vector<ExportFormat>& entries);
  static std::optional<std::size_t> Selected(const QTableWidget* list);
  void SelectRow(QTableWidget* list, std::optional<std::size_t> row);
  void UpdateDeleteButtons();
  void ShowEditor(QDialog* editor);
  void FormatEditorFinished(int result);
  void CodeEditorFinished(int result);
  QString FilledCode(std::string_view gbkTemplate) const;

  MainWindow* main_;
  FormatStore store_;
  OrdinaryFormatEditor* formatEditor_ = nullptr;
  CodeFormatEditor* codeEditor_ = nullptr;
  SnippetPreview* preview_ = nullptr;
  Pending pending_ = Pending::None;
  std::size_t pendingRow_ = 0;

  QWidget* content_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QToolButton* formatPageButton_ = nullptr;
  QToolButton* codePageButton_ = nullptr;
  QToolButton* sharePageButton_ = nullptr;
  ShareFormatPage* sharePage_ = nullptr;
  QTableWidget* formatList_ = nullptr;
  QTableWidget* codeList_ = nullptr;
  QPushButton* deleteFormat_ = nullptr;
  QPushButton* deleteCode_ = nullptr;
  QSpinBox* fileCount_ = nullptr;
};

}  // namespace quellix
