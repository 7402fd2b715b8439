#pragma once

// A save dialog of the exports: each export (and the Taobao tab) has its own,
// so that one export never offers another's name or folder. Like one dialog
// object it keeps its settings between uses: its user sets the type list (and
// the picture-text export the default extension "htm"), the dialog offers the
// name it holds,
// and after a choice it holds the chosen name until a user puts another one
// back (the ordinary export and the Taobao tab put back the name without its
// extension). Title "导出文件……". The dialog itself is shown through the
// message seam. It does not ask about the name typed: the export writes
// names of its own (its extension, the split files), so the dialog asks,
// once, about those of them that exist already; No goes back to the dialog.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace quellix {

class SaveDialog : public QObject {
  Q_OBJECT

 public:
  explicit SaveDialog(QObject* parent = nullptr);

  static QString Title();  // "导出文件……"

  // The type list in the platform form "Description|*.ext|Description|*.ext".
  void SetFilter(const QString& filter);
  QString Filter() const { return filter_; }
  // The types as the dialog lists them ("Description (*.ext)").
  QStringList NameFilters() const;
  // Without a dot; empty: no extension is added.
  void SetDefaultExt(const QString& extension) { defaultExt_ = extension; }
  QString DefaultExt() const { return defaultExt_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  QString FileName() const { return fileName_; }
  // 1-based position of the chosen type.
  int FilterIndex() const { return filterIndex_; }

  // The files an export writes for a chosen name and 1-based type, as the
  // core names them (file-system encoding).
  using WrittenFiles = std::function<std::vector<std::string>(const QString& fileName, int filterIndex)>;

  // Shows the dialog owned by `owner`. True when a file was chosen and
  // nothing that `written` names exists, or the user agreed to replace what
  // does; FileName and FilterIndex then hold the choice.
  bool Execute(QWidget* owner, const WrittenFiles& written);

  // "以下文件已经存在，要替换吗？" with the existing files, one per line.
  static QString ReplaceQuestion(const QStringList& existing);

 private:
  QString filter_;
  QString defaultExt_;
  QString fileName_;
  int filterIndex_ = 1;
};

}  // namespace quellix
