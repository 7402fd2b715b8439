#pragma once

// The control centre's group "数据来源": where the rows come from (the
// affiliate pages or the open platform's API), and for the API the search
// method, the sign method, the material id, the app key, the app secret
// (masked) and "测试连接". The settings go to section OpenPlatform of
// config.ini; the secret only to the SecretStore.

#include <QGroupBox>

#include "core/api/OpenPlatformSettings.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quellix {

class OpenPlatformBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit OpenPlatformBox(QWidget* parent);

  api::OpenPlatformSettings ReadSettings() const;
  void WriteSettings(const api::OpenPlatformSettings& settings);
  bool ApiChosen() const;

  QString Secret() const;
  void SetSecret(const QString& secret);

  // The controls of the API follow the source choice; enabled false
  // disables everything (during a run).
  void EnableControls(bool enabled);
  void SetTesting(bool testing);

  QLineEdit* AppKeyEdit() const { return appKey_; }
  QLineEdit* SecretEdit() const { return secret_; }

 Q_SIGNALS:
  void testWanted();

 private:
  void FollowSource();

  bool enabled_ = true;
  bool testing_ = false;
  QComboBox* source_ = nullptr;
  QComboBox* method_ = nullptr;
  QComboBox* signMethod_ = nullptr;
  QLineEdit* materialId_ = nullptr;
  QLineEdit* appKey_ = nullptr;
  QLineEdit* secret_ = nullptr;
  QPushButton* test_ = nullptr;
};

}  // namespace quellix
