/*
 * Stands in for the user and the disk in window tests. Message boxes and file dialogs become
 * entries in lists, and their answers come from queues that a test fills beforehand, so no call
 * waits for input. Each answer is taken from the front of its queue, so answers must be queued in
 * the order the windows ask. Config text passes through GBK in both directions, and the program's
 * windows are built on options that point into the temporary folder.
 */
#include "GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "core/text/Gbk.h"
#include "gui/collect/SecretStore.h"
#include "gui/common/GbkText.h"
#include "gui/mainwindow/MainWindow.h"

namespace quellix {

void RecordingMessages::Information(QWidget*, const QString& caption, const QString& text) {
  shown.push_back({ShownMessage::Kind::Information, caption, text});
  // The reference points into the vector, so it holds only until the next message is recorded; a
  // callback that keeps the message longer must copy it.
  if (onShown) onShown(shown.back());
}

bool RecordingMessages::Question(QWidget*, const QString& caption, const QString& text) {
  shown.push_back({ShownMessage::Kind::Question, caption, text});
  // Runs before the queue is looked at, so a callback can still queue the answer to this very
  // question.
  if (onShown) onShown(shown.back());
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

bool RecordingMessages::InformationWithChoice(QWidget* parent, const QString& caption, const QString& text,
                                              const QString& choice) {
  Information(parent, caption, text);
  choices.push_back(choice);
  if (choiceAnswers.empty()) return false;
  const bool taken = choiceAnswers.front();
  choiceAnswers.pop_front();
  return taken;
}

std::optional<SaveFileAnswer> RecordingMessages::SaveFile(QWidget*, const SaveFileRequest& request) {
  dialogs.push_back(request);
  if (files.empty()) return std::nullopt;
  // A queued cancel is an empty entry and uses up one dialog: file, cancel, file answers three
  // dialogs in that order.
  std::optional<SaveFileAnswer> answer = files.front();
  files.pop_front();
  return answer;
}

std::optional<QString> RecordingMessages::ChooseFolder(QWidget*, const QString& title, const QString&) {
  folderDialogs << title;
  if (folders.empty()) return std::nullopt;
  QString folder = folders.front();
  folders.pop_front();
  return folder;
}

QStringList RecordingMessages::Texts() const {
  QStringList texts;
  for (const ShownMessage& message : shown) texts << message.text;
  return texts;
}

TempProgramDir::TempProgramDir() {
  QDir(dir_.path()).mkpath(QStringLiteral("template"));
}

StartupOptions TempProgramDir::Options(const std::string& hostValue) const {
  StartupOptions options;
  options.paths = AppPaths::ForAppDir(dir_.path().toStdString());
  options.hosts.SetAll(hostValue);
  // Started as with a config.ini of 2.1: the page source, no first-start guide.
  options.firstStartGuide = false;
  return options;
}

void TempProgramDir::WriteConfig(const QString& utf8Text) const {
  QString text = utf8Text;
  // Pairs are first reduced to a bare LF, or text that already has CR LF would end in CR CR LF:
  // "a\r\nb\n" becomes "a\nb\n", then "a\r\nb\r\n".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const std::string gbk = ToGbk(text);
  QFile file(ConfigFile());
  if (file.open(QIODevice::WriteOnly)) file.write(gbk.data(), static_cast<qint64>(gbk.size()));
}

QString TempProgramDir::ReadConfig() const {
  QFile file(ConfigFile());
  // A missing file reads as empty text, just like an empty one. Otherwise the CR LF line ends stay
  // in the result.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return FromGbk(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Program::Program(const StartupOptions& options) : windows(std::make_unique<ProgramWindows>(options)) {
  windows->Main()->show();
}

Program::~Program() = default;

ListRow MakeRow(const std::vector<std::pair<ItemField, const char*>>& cells, bool ticked) {
  ListRow listed;
  listed.ticked = ticked;
  for (const auto& [field, text] : cells) listed.row.cells[field] = Gbk(text);
  return listed;
}

void PrepareTestApplication() {
  PrepareBrowserEnvironment();
  InitialiseNetwork();
  // The app secret goes to its file, never to the desktop's secret store.
  SetSecretKeychainEnabled(false);
}

}  // namespace quellix
