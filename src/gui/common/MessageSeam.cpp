#include "gui/common/MessageSeam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "core/settings/AppPaths.h"

namespace quellix {
namespace {

class DesktopMessages final : public MessageSeam {
 public:
  void Information(QWidget* parent, const QString& caption, const QString& text) override {
    QMessageBox::information(parent, caption, text);
  }
  bool Question(QWidget* parent, const QString& caption, const QString& text) override {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  }
  bool InformationWithChoice(QWidget* parent, const QString& caption, const QString& text,
                             const QString& choice) override {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    QPushButton* chosen = box.addButton(choice, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == chosen;
  }
  void Beep() override { QApplication::beep(); }
  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
  std::optional<SaveFileAnswer> SaveFile(QWidget* parent, const SaveFileRequest& request) override {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setNameFilters(request.filters);
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size()) {
      dialog.selectNameFilter(request.filters.at(request.filterIndex));
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    SaveFileAnswer answer;
    answer.fileName = dialog.selectedFiles().constFirst();
    answer.filterIndex = static_cast<int>(qMax<qsizetype>(0, request.filters.indexOf(dialog.selectedNameFilter())));
    return answer;
  }
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& folder) override {
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
  }
};

MessageSeam* installed = nullptr;

}  // namespace

MessageSeam& Messages() {
  static DesktopMessages desktop;
  return installed != nullptr ? *installed : desktop;
}

void InstallMessageSeam(MessageSeam* seam) {
  installed = seam;
}

QString ApplicationCaption() {
  return QString::fromUtf8(ApplicationTitle());
}

void OpenOnDesktop(QWidget* parent, const QUrl& url) {
  if (Messages().OpenUrl(url)) return;
  Messages().Information(
      parent, ApplicationCaption(),
      QString::fromUtf8("无法打开“%1”：桌面上没有能打开它的程序。").arg(url.toDisplayString(QUrl::PreferLocalFile)));
}

void TellExportDone(QWidget* parent, const QString& text, const QString& writtenFile) {
  if (Messages().InformationWithChoice(parent, ApplicationCaption(), text, QString::fromUtf8("打开所在文件夹"))) {
    OpenOnDesktop(parent, QUrl::fromLocalFile(QFileInfo(writtenFile).absolutePath()));
  }
}

}  // namespace quellix
