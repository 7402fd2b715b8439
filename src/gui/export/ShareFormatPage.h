#pragma once

// The format manager's page "分享文案": the share formats (list3) — the two
// built-in ones, which can be looked at but not changed or removed, then the
// user's files NAME.txt of the folder "share-templates" beside config.ini —
// with "新增" (add3), "编辑" (edit3) and "删除" (del3), and the line ends of
// share-text files (m_shareLineEnd). The format selected when the manager
// closes is the one "复制分享文案" uses. Every change is written to the
// folder at once; the list is read from it again each time the page is
// shown, so files the user put there meanwhile appear.

#include <QDialog>
#include <QIcon>
#include <QWidget>

#include <cstddef>
#include <string>
#include <vector>

#include "core/convert/ShareText.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quellix {

class ProfileFile;

// A button of the format manager's pages and editors, never the default one
// (caption UTF-8).
QPushButton* MakeFormatButton(QWidget* parent, const char* name, const char* caption);

// The picture of the page's button: a speech bubble.
QIcon ShareFormatPicture();

// The editor of one share format (TShareEdit): its name (m_shareName), its
// text (m_shareFormatText), the variables it may hold, "确定" (Button1) and
// "取消" (Button2). Read-only for a built-in format.
class ShareFormatEditor : public QDialog {
  Q_OBJECT

 public:
  explicit ShareFormatEditor(QWidget* owner);
  void Fill(const convert::ShareTemplate& format, bool readOnly);
  convert::ShareTemplate Format() const;

 private:
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* ok_ = nullptr;
};

class ShareFormatPage : public QWidget {
  Q_OBJECT

 public:
  explicit ShareFormatPage(QWidget* parent);

  // The folder of the user's formats (convert::ShareTemplateFolder); read at once.
  void SetFolder(std::string folder);
  // Reads the folder again, keeping the selection by name.
  void Reload();
  // The line ends and the chosen format of section "SetSave"
  // (share_line_end, share_format), and back.
  void LoadFrom(const ProfileFile& settings);
  void StoreInto(ProfileFile& settings) const;

  const std::vector<convert::ShareTemplate>& Formats() const { return formats_; }
  // The chosen format: the one selected, else the first one.
  const convert::ShareTemplate& Chosen() const;
  convert::LineEnd LineEnd() const;
  bool EditorOpen() const;

  void AddFormat();
  void EditFormat();
  void DeleteFormat();

 Q_SIGNALS:
  // An editor opened or closed: the manager takes no input meanwhile.
  void editorShown(bool shown);

 private:
  void Fill(const std::string& selectName);
  ShareFormatEditor* Editor();  // created on first use
  void ShowEditor();
  void EditorFinished(int result);
  std::size_t SelectedRow() const;
  void UpdateButtons();

  std::string folder_;
  std::vector<convert::ShareTemplate> formats_;
  std::string chosenName_;  // kept while the list is read again
  QTableWidget* list_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
  QComboBox* lineEnd_ = nullptr;
  ShareFormatEditor* editor_ = nullptr;
  bool adding_ = false;
  std::string editedName_;
};

}  // namespace quellix
