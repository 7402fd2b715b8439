#include "gui/common/ExportSupport.h"

#include <QFile>

#include "gui/common/GbkText.h"

namespace quellix {

std::string NativePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString FromNativePath(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

QString TemplateForEditor(std::string_view gbkTemplate) {
  QString text = FromGbk(gbkTemplate);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

std::string TemplateFromEditor(const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return ToGbk(lines);
}

QString TemplateForList(std::string_view gbkTemplate) {
  QString text = FromGbk(gbkTemplate);
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

}  // namespace quellix
