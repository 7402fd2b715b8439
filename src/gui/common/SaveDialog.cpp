#include "gui/common/SaveDialog.h"

#include <QDir>
#include <QFileInfo>

#include "gui/common/ExportSupport.h"
#include "gui/common/MessageSeam.h"

namespace quellix {

SaveDialog::SaveDialog(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("m_savedlg"));
}

QString SaveDialog::Title() {
  return QString::fromUtf8("导出文件……");
}

void SaveDialog::SetFilter(const QString& filter) {
  filter_ = filter;
}

QStringList SaveDialog::NameFilters() const {
  QStringList types;
  const QStringList parts = filter_.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts.at(i);
    const QString& pattern = parts.at(i + 1);
    // The descriptions name their pattern in brackets already ("XML (*.XML)").
    types << (description.contains(QLatin1Char('(')) ? description
                                                     : QStringLiteral("%1 (%2)").arg(description, pattern));
  }
  return types;
}

QString SaveDialog::ReplaceQuestion(const QStringList& existing) {
  return QString::fromUtf8("以下文件已经存在，要替换吗？\n") + existing.join(QLatin1Char('\n'));
}

bool SaveDialog::Execute(QWidget* owner, const WrittenFiles& written) {
  SaveFileRequest request;
  request.title = Title();
  request.filters = NameFilters();
  request.defaultSuffix = defaultExt_;
  // The dialog would ask about the name typed, which is not always the name written.
  request.confirmOverwrite = false;
  QString fileName = fileName_;
  int filterIndex = filterIndex_;
  for (;;) {
    request.filterIndex = qBound(0, filterIndex - 1, qMax(0, static_cast<int>(request.filters.size()) - 1));
    request.fileName = fileName;
    const std::optional<SaveFileAnswer> answer = Messages().SaveFile(owner, request);
    if (!answer || answer->fileName.isEmpty()) return false;
    fileName = answer->fileName;
    filterIndex = answer->filterIndex + 1;
    QStringList existing;
    for (const std::string& name : written(fileName, filterIndex)) {
      const QFileInfo file(FromNativePath(name));
      // A dangling link is replaced as well; a folder is not (its write fails and says so).
      if (file.isSymLink() || (file.exists() && !file.isDir())) {
        existing << QDir::toNativeSeparators(file.filePath());
      }
    }
    if (existing.isEmpty() || Messages().Question(owner, Title(), ReplaceQuestion(existing))) break;
  }
  fileName_ = fileName;
  filterIndex_ = filterIndex;
  return true;
}

}  // namespace quellix
