#include "gui/collect/OpenPlatformBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

#include "core/api/ApiSearch.h"
#include "gui/common/GbkText.h"

namespace quellix {
namespace {

// The order is also that of the entries in signMethod_: the constructor fills the list from this
// array, and ReadSettings uses the selected index to find the value here.
constexpr api::SignMethod kSignMethods[] = {api::SignMethod::Md5, api::SignMethod::Hmac, api::SignMethod::HmacSha256};

QString Latin(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

OpenPlatformBox::OpenPlatformBox(QWidget* parent) : QGroupBox(U("数据来源"), parent) {
  setObjectName(QStringLiteral("OpenPlatform"));
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(5);
  int row = 0;
  auto addRow = [&](const char* label, QWidget* field) {
    grid->addWidget(new QLabel(U(label), this), row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };

  source_ = new QComboBox(this);
  source_->setObjectName(QStringLiteral("m_source"));
  source_->addItem(U("网页（旧版联盟页面）"));
  source_->addItem(U("开放平台 API"));
  source_->setToolTip(U("网页：从淘客网页采集；开放平台 API：用你的应用的 App Key 调用开放平台"));
  addRow("采集来源", source_);

  method_ = new QComboBox(this);
  method_->setObjectName(QStringLiteral("m_method"));
  method_->addItem(Latin(api::kUpgradeMethod));
  method_->addItem(Latin(api::kOlderMethod));
  addRow("接口", method_);

  signMethod_ = new QComboBox(this);
  signMethod_->setObjectName(QStringLiteral("m_signmethod"));
  for (api::SignMethod sign : kSignMethods) signMethod_->addItem(Latin(api::SignMethodName(sign)));
  addRow("签名方法", signMethod_);

  materialId_ = new QLineEdit(this);
  materialId_->setObjectName(QStringLiteral("m_materialid"));
  materialId_->setPlaceholderText(U("可不填"));
  addRow("物料 ID", materialId_);

  appKey_ = new QLineEdit(this);
  appKey_->setObjectName(QStringLiteral("m_appkey"));
  addRow("App Key", appKey_);

  auto* secretLine = new QHBoxLayout();
  secretLine->setSpacing(4);
  secret_ = new QLineEdit(this);
  secret_->setObjectName(QStringLiteral("m_appsecret"));
  secret_->setEchoMode(QLineEdit::Password);
  secret_->setToolTip(
      U("App Secret 不写入 config.ini：保存在系统的密钥库里，没有密钥库时保存在配置文件旁一个只有你能读的文件里"));
  test_ = new QPushButton(U("测试连接"), this);
  test_->setObjectName(QStringLiteral("m_testapi"));
  connect(test_, &QPushButton::clicked, this, &OpenPlatformBox::testWanted);
  secretLine->addWidget(secret_, 1);
  secretLine->addWidget(test_);
  grid->addWidget(new QLabel(U("App Secret"), this), row, 0);
  grid->addLayout(secretLine, row, 1);

  for (QLineEdit* edit : {materialId_, appKey_, secret_}) {
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
  }
  connect(source_, &QComboBox::currentIndexChanged, this, [this] { FollowSource(); });
  FollowSource();
}

bool OpenPlatformBox::ApiChosen() const {
  // Index 1 is the second entry added in the constructor; WriteSettings relies on the same order.
  return source_->currentIndex() == 1;
}

api::OpenPlatformSettings OpenPlatformBox::ReadSettings() const {
  api::OpenPlatformSettings settings;
  settings.source = ApiChosen() ? api::RowSource::Api : api::RowSource::Pages;
  settings.method = method_->currentText().toStdString();
  // currentIndex is -1 when nothing is selected. max turns that into 0, so the array is not read
  // out of range and the first sign method is used.
  settings.signMethod = kSignMethods[std::max(0, signMethod_->currentIndex())];
  settings.materialId = ToGbk(materialId_->text().trimmed());
  settings.appKey = ToGbk(appKey_->text().trimmed());
  return settings;
}

void OpenPlatformBox::WriteSettings(const api::OpenPlatformSettings& settings) {
  source_->setCurrentIndex(settings.source == api::RowSource::Api ? 1 : 0);
  const QString method = FromGbk(settings.method);
  // A method of config.ini that the list does not hold is kept as it is.
  if (method_->findText(method) < 0) method_->addItem(method);
  method_->setCurrentIndex(method_->findText(method));
  // findText gives -1 for a name the list does not hold, which clears the selection; ReadSettings
  // would then return Md5.
  signMethod_->setCurrentIndex(signMethod_->findText(Latin(api::SignMethodName(settings.signMethod))));
  materialId_->setText(FromGbk(settings.materialId));
  appKey_->setText(FromGbk(settings.appKey));
}

QString OpenPlatformBox::Secret() const {
  return secret_->text().trimmed();
}

void OpenPlatformBox::SetSecret(const QString& secret) {
  secret_->setText(secret);
}

void OpenPlatformBox::EnableControls(bool enabled) {
  enabled_ = enabled;
  FollowSource();
}

void OpenPlatformBox::SetTesting(bool testing) {
  testing_ = testing;
  test_->setText(testing ? U("正在测试…") : U("测试连接"));
  FollowSource();
}

void OpenPlatformBox::FollowSource() {
  source_->setEnabled(enabled_);
  // During a test with the API chosen, the five controls stay usable and only the test button is
  // disabled. With the pages chosen, or enabled_ false, all six are disabled.
  const bool api = enabled_ && ApiChosen();
  for (QWidget* control : std::initializer_list<QWidget*>{method_, signMethod_, materialId_, appKey_, secret_}) {
    control->setEnabled(api);
  }
  test_->setEnabled(api && !testing_);
}

}  // namespace quellix
