/*
 * Keeps the filter, file name and filter index between calls and asks for a file through the
 * message seam. A cancelled dialog leaves the stored name and index untouched.
 */
#include "gui/export/SaveDialog.h"

#include "gui/app/MessageSeam.h"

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
  // Entries come in pairs, description then pattern: "XML|*.xml" gives "XML (*.xml)". A last
  // description without a pattern is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts.at(i);
    const QString& pattern = parts.at(i + 1);
    // The descriptions name their pattern in brackets already ("XML (*.XML)").
    types << (description.contains(QLatin1Char('(')) ? description
                                                     : QStringLiteral("%1 (%2)").arg(description, pattern));
  }
  return types;
}

bool SaveDialog::Execute(QWidget* owner) {
  SaveFileRequest request;
  request.title = Title();
  request.filters = NameFilters();
  // The stored index counts from 1, the request's from 0. With 3 filters, 3 becomes 2 and 9 is
  // held at 2.
  request.filterIndex = qBound(0, filterIndex_ - 1, qMax(0, static_cast<int>(request.filters.size()) - 1));
  request.defaultSuffix = defaultExt_;
  request.fileName = fileName_;
  request.confirmOverwrite = true;
  const std::optional<SaveFileAnswer> answer = Messages().SaveFile(owner, request);
  if (!answer || answer->fileName.isEmpty()) return false;
  fileName_ = answer->fileName;
  filterIndex_ = answer->filterIndex + 1;
  return true;
}

}  // namespace quellix
