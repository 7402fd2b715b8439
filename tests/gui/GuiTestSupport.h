#pragma once

// Support for the window tests: a message seam that records what the windows
// show and answers questions as told, a temporary program folder with its own
// config.ini, and the program's windows created in it.

#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fields/ItemFields.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/Startup.h"
#include "gui/program/ProgramWindows.h"
#include "gui/run/RunController.h"

class QWidget;

namespace quellix {

class MainWindow;
class ControlCentre;

struct ShownMessage {
  enum class Kind { Information, Question } kind;
  QString caption;
  QString text;
};

class RecordingMessages final : public MessageSeam {
 public:
  RecordingMessages() { InstallMessageSeam(this); }
  ~RecordingMessages() override { InstallMessageSeam(nullptr); }
  Q_DISABLE_COPY_MOVE(RecordingMessages)

  void Information(QWidget* parent, const QString& caption, const QString& text) override;
  bool Question(QWidget* parent, const QString& caption, const QString& text) override;
  // Recorded as an information box; takes the next of choiceAnswers (none left: OK).
  bool InformationWithChoice(QWidget* parent, const QString& caption, const QString& text,
                             const QString& choice) override;
  void Beep() override { ++beeps; }
  // Recorded; the desktop fails to open it when openFails is set.
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url);
    return !openFails;
  }
  // Records the request and gives the next chosen file; cancels when none is left.
  std::optional<SaveFileAnswer> SaveFile(QWidget* parent, const SaveFileRequest& request) override;
  // Records the title and gives the next chosen folder; cancels when none is left.
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& folder) override;

  // Answers of the next questions, in order; No when none is left.
  void AnswerNext(bool yes) { answers.push_back(yes); }
  // The next save dialog chooses this file (and type); Cancel() cancels it.
  void ChooseFileNext(const QString& fileName, int filterIndex = 0) {
    files.push_back(SaveFileAnswer{fileName, filterIndex});
  }
  void CancelFileNext() { files.push_back(std::nullopt); }
  // The next folder dialog chooses this folder.
  void ChooseFolderNext(const QString& folder) { folders.push_back(folder); }
  QStringList Texts() const;
  // Called with each message as it is shown (before any answer is taken).
  std::function<void(const ShownMessage&)> onShown;

  std::vector<ShownMessage> shown;
  std::deque<bool> answers;
  // The second buttons offered with information boxes, in order.
  QStringList choices;
  std::deque<bool> choiceAnswers;
  bool openFails = false;
  int beeps = 0;
  std::vector<QUrl> opened;
  std::deque<std::optional<SaveFileAnswer>> files;
  std::vector<SaveFileRequest> dialogs;
  std::deque<QString> folders;
  QStringList folderDialogs;  // the titles of the folder dialogs shown
};

// A program folder: holds "template/" (so config.ini lives beside the
// program) and, once the windows are gone, config.ini.
class TempProgramDir {
 public:
  TempProgramDir();
  bool IsValid() const { return dir_.isValid(); }
  QString Path() const { return dir_.path(); }
  QString ConfigFile() const { return dir_.filePath(QStringLiteral("config.ini")); }
  // Options for windows in this folder, with every host set to hostValue
  // (by default a closed port on the loopback address, so nothing leaves the
  // machine and the notice strip stays blank).
  StartupOptions Options(const std::string& hostValue = "127.0.0.1:9") const;
  // Writes config.ini (UTF-8 text is turned into GBK, lines end in CR LF).
  void WriteConfig(const QString& utf8Text) const;
  // config.ini turned into QString.
  QString ReadConfig() const;

 private:
  QTemporaryDir dir_;
};

// The program's windows in a folder, created as at start-up, with the main
// window shown.
struct Program {
  explicit Program(const StartupOptions& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  MainWindow* main() const { return windows->Main(); }
  ControlCentre* centre() const { return windows->Centre(); }
  RunController* runs() const { return windows->Runs(); }
  std::unique_ptr<ProgramWindows> windows;
};

// The child of root with this objectName (a warning when there is none).
template <class T>
T* Find(QObject* root, const char* name) {
  T* found = root->findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) qWarning("no child named %s", name);
  return found;
}

// A row of the result list and its tick, as a test puts it in.
struct ListRow {
  ItemRow row;
  bool ticked = false;
};
// A row with the given cells (UTF-8 text, empty strings stay empty).
ListRow MakeRow(const std::vector<std::pair<ItemField, const char*>>& cells, bool ticked = false);

// Sets up the browser engine's environment and the application's look before
// QApplication exists, as the program does.
void PrepareTestApplication();

// The first line of each message: an end message as it always read, without
// the summary of what failed that a run's log adds under it (the sample site
// leaves some items unpromoted, so its runs fall back to search links).
inline QStringList EndLines(const QStringList& texts) {
  QStringList lines;
  for (const QString& text : texts) lines << text.section(QLatin1Char('\n'), 0, 0);
  return lines;
}

// With QUELLIX_SCREENSHOT_DIR set, saves the window as a picture of that name
// there (to look at the windows as a user sees them, and for the manual).
inline void SaveScreenshot(QWidget* window, const char* name) {
  const QString dir = qEnvironmentVariable("QUELLIX_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  window->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name));
}

}  // namespace quellix

// A main() for a Qt Test class that needs the program's environment.
#define QUELLIX_GUI_TEST_MAIN(TestClass)            \
  int main(int argc, char** argv) {                 \
    quellix::PrepareTestApplication();              \
    QApplication app(argc, argv);                   \
    QApplication::setQuitOnLastWindowClosed(false); \
    quellix::ApplyProgramLook();                    \
    TestClass test;                                 \
    return QTest::qExec(&test, argc, argv);         \
  }
