#pragma once

// Everything through which a window reaches the user or the desktop outside
// its own controls: information boxes, Yes/No questions, the system beep,
// the shell's "open" of an address, the save-file and the folder dialog. Windows call Messages(); the program uses
// the desktop implementation, tests install one that records what was shown
// and gives the answers they choose.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace quellix {

// What a save-file dialog is asked to show.
struct SaveFileRequest {
  QString title;
  QStringList filters;    // the file types, as "Name (*.ext)"
  int filterIndex = 0;    // the type selected when the dialog opens
  QString defaultSuffix;  // added to a name typed without extension; empty: none
  QString fileName;       // the name offered (a path, or empty)
  bool confirmOverwrite = true;
};

// The user's choice.
struct SaveFileAnswer {
  QString fileName;     // the chosen path
  int filterIndex = 0;  // the position of the chosen type in the request's filters
};

class MessageSeam {
 public:
  virtual ~MessageSeam() = default;

  // A modal information box with one button.
  virtual void Information(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A modal question box with a question icon and the buttons Yes and No.
  // Returns true for Yes.
  virtual bool Question(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A modal information box with the button OK and a second button named
  // `choice`. Returns true when the user took the choice.
  virtual bool InformationWithChoice(QWidget* parent, const QString& caption, const QString& text,
                                     const QString& choice) = 0;
  // The default system beep.
  virtual void Beep() = 0;
  // Hands an address to the desktop (web browser, help viewer, file manager).
  // False when the desktop could not open it.
  virtual bool OpenUrl(const QUrl& url) = 0;
  // A modal save-file dialog; nothing when the user cancels.
  virtual std::optional<SaveFileAnswer> SaveFile(QWidget* parent, const SaveFileRequest& request) = 0;
  // A modal dialog that chooses a folder, opened at `folder`; nothing when
  // the user cancels.
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
};

// The seam in use: the one installed last, else the desktop implementation.
MessageSeam& Messages();
// Installs a seam (not owned); nullptr goes back to the desktop implementation.
void InstallMessageSeam(MessageSeam* seam);

// The caption of the program's information boxes: the application title.
QString ApplicationCaption();

// Hands an address to the desktop; when the desktop cannot open it, the user
// is told so (with parent as the message's owner).
void OpenOnDesktop(QWidget* parent, const QUrl& url);

// The end message of an export that wrote writtenFile, with the choice
// "打开所在文件夹", which opens the file's folder on the desktop.
void TellExportDone(QWidget* parent, const QString& text, const QString& writtenFile);

}  // namespace quellix
