#pragma once

// Where the desktop program keeps the open platform's app secret: in the
// desktop's secret store (QtKeychain), and where there is none (no secret
// service, no D-Bus), in a file of its own beside config.ini, created with
// mode 0600. The secret never goes into config.ini, a log or a message; the
// problems reported name the place, never the secret.
//
// Seam: SetSecretKeychainEnabled(false) leaves the keychain out, so that the
// window tests use the file deterministically.

#include <QString>

namespace quellix {

void SetSecretKeychainEnabled(bool enabled);

class SecretStore {
 public:
  // The fallback file lives at filePath (the user's configuration folder).
  explicit SecretStore(QString filePath);

  // The file beside config.ini.
  static QString FileBeside(const QString& configFile);

  // The stored secret, empty when there is none. *problem (may be null) is
  // set when a store exists and could not be read.
  QString Read(QString* problem) const;
  // Stores secret (an empty one removes it). False with *problem set when it
  // could be stored nowhere.
  bool Write(const QString& secret, QString* problem) const;

  const QString& FilePath() const { return filePath_; }
  // After a successful Write of a secret: it went to the file, the desktop
  // having no secret store that took it.
  bool InFile() const { return inFile_; }

 private:
  bool ReadFile(QString* secret, QString* problem) const;
  bool WriteFile(const QString& secret, QString* problem) const;
  bool RemoveFile(QString* problem) const;

  QString filePath_;
  mutable bool inFile_ = false;
};

}  // namespace quellix
