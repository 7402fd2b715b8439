#include "gui/collect/SecretStore.h"

#include <qt6keychain/keychain.h>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/OpenPlatformSettings.h"
#include "core/platform/Files.h"
#include "core/platform/Utf8Path.h"

namespace quellix {
namespace {

bool keychainEnabled = true;

const QString kService = QString::fromLatin1(api::kSecretService);
const QString kEntry = QString::fromLatin1(api::kSecretEntry);
// A secret service that does not answer in this time counts as none.
constexpr int kKeychainWaitMs = 5000;

// Runs a keychain job (made with new; it deletes itself once finished) and
// waits for its end. False when it did not end in time or ended in an error
// other than `allowed`; onDone reads the job's result before it goes.
bool RunJob(QKeychain::Job* job, QKeychain::Error allowed = QKeychain::NoError,
            const std::function<void(QKeychain::Job*)>& onDone = {}) {
  QEventLoop loop;
  auto result = std::make_shared<std::optional<bool>>();
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&, result](QKeychain::Job* done) {
    *result = done->error() == QKeychain::NoError || done->error() == allowed;
    if (*result && onDone) onDone(done);
    loop.quit();
  });
  QTimer::singleShot(kKeychainWaitMs, &loop, &QEventLoop::quit);
  job->start();
  if (!result->has_value()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return result->value_or(false);
}

}  // namespace

void SetSecretKeychainEnabled(bool enabled) {
  keychainEnabled = enabled;
}

SecretStore::SecretStore(QString filePath) : filePath_(std::move(filePath)) {}

QString SecretStore::FileBeside(const QString& configFile) {
  return QFileInfo(configFile).absoluteDir().filePath(QString::fromLatin1(api::kSecretFileName));
}

QString SecretStore::Read(QString* problem) const {
  if (keychainEnabled) {
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(kEntry);
    QString secret;
    if (RunJob(
            job, QKeychain::NoError,
            [&secret](QKeychain::Job* done) { secret = static_cast<QKeychain::ReadPasswordJob*>(done)->textData(); }) &&
        !secret.isEmpty()) {
      return secret;
    }
    // Without a secret service, or without an entry in it: the file, if any.
  }
  QString secret;
  QString fileProblem;
  if (!ReadFile(&secret, &fileProblem) && problem != nullptr) *problem = fileProblem;
  return secret;
}

bool SecretStore::Write(const QString& secret, QString* problem) const {
  if (keychainEnabled) {
    bool stored = false;
    if (secret.isEmpty()) {
      auto* job = new QKeychain::DeletePasswordJob(kService);
      job->setKey(kEntry);
      stored = RunJob(job, QKeychain::EntryNotFound);
    } else {
      auto* job = new QKeychain::WritePasswordJob(kService);
      job->setKey(kEntry);
      job->setTextData(secret);
      stored = RunJob(job);
    }
    // Kept in the secret store: no copy stays in a file.
    if (stored) {
      inFile_ = false;
      return RemoveFile(problem);
    }
  }
  if (secret.isEmpty()) return RemoveFile(problem);
  inFile_ = WriteFile(secret, problem);
  return inFile_;
}

bool SecretStore::ReadFile(QString* secret, QString* problem) const {
  if (!QFileInfo::exists(filePath_)) return true;
  std::string text;
  std::string error;
  if (!api::ReadSecretFile(QFile::encodeName(filePath_).toStdString(), &text, &error)) {
    // A file without a secret is no secret, not a problem.
    if (QFileInfo(filePath_).size() == 0) return true;
    *problem = QString::fromUtf8("无法读取 App Secret 文件 %1").arg(filePath_);
    return false;
  }
  *secret = QString::fromUtf8(text.c_str());
  return true;
}

bool SecretStore::WriteFile(const QString& secret, QString* problem) const {
  // Written to a new file that only the owner may read and put in place in
  // one step, so that the secret is never readable by others, not even for a
  // moment.
  const QByteArray data = secret.toUtf8() + '\n';
  const std::string shownName = filePath_.toStdString();
  std::string error;
  const bool written = platform::ReplaceFile(
      platform::Utf8Path(shownName), shownName,
      [&data](std::ostream& out, std::string*) {
        out.write(data.constData(), static_cast<std::streamsize>(data.size()));
        return true;
      },
      platform::NewFileAccess::OwnerOnly, &error);
  if (written) return true;
  if (problem != nullptr) {
    // The failure text is "file name: the system's reason".
    const std::string reason = error.substr(std::min(error.size(), shownName.size() + 2));
    *problem = QString::fromUtf8("无法保存 App Secret 到 %1：%2").arg(filePath_, QString::fromLocal8Bit(reason));
  }
  return false;
}

bool SecretStore::RemoveFile(QString* problem) const {
  if (!QFileInfo::exists(filePath_) || QFile::remove(filePath_)) return true;
  if (problem != nullptr) *problem = QString::fromUtf8("无法删除 App Secret 文件 %1").arg(filePath_);
  return false;
}

}  // namespace quellix
