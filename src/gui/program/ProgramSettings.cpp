/*
 * Reads the settings file into a profile and writes it back, turning each failure into a text for
 * the user.
 */
#include "gui/program/ProgramSettings.h"

#include <QFile>
#include <QFileInfo>

namespace quellix {

ProgramSettings ProgramSettings::Read(std::string path) {
  ProgramSettings settings(std::move(path));
  const QString name = QFile::decodeName(QByteArray::fromStdString(settings.profile_.Path()));
  const QFileInfo file(name);
  // A folder in its place opens but reads as nothing.
  settings.firstStart_ = !file.exists();
  const bool read = settings.profile_.Load() && !file.isDir();
  if (!read && file.exists()) {
    // Parsing empty content in place of the unreadable file lets this run go on with the defaults,
    // as the message says.
    settings.profile_.Parse({});
    settings.loadProblem_ = QString::fromUtf8("无法读取配置文件 %1，本次使用默认设置。").arg(name);
  }
  return settings;
}

QString ProgramSettings::Save() const {
  std::string error;
  if (profile_.Save(&error)) return {};
  return QString::fromUtf8("无法保存配置文件：%1").arg(QString::fromLocal8Bit(error.c_str()));
}

}  // namespace quellix
