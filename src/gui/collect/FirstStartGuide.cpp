#include "gui/collect/FirstStartGuide.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "core/api/ApiSearch.h"
#include "core/api/Pid.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/run/RunController.h"

namespace quellix {
namespace {

QLabel* Explanation(const char* text, QWidget* parent) {
  auto* label = new QLabel(U(text), parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont small = label->font();
  small.setPointSizeF(small.pointSizeF() * 0.92);
  label->setFont(small);
  return label;
}

}  // namespace

FirstStartGuide::FirstStartGuide(ControlCentre* centre, RunController* runs)
    : QDialog(centre), centre_(centre), runs_(runs) {
  setObjectName(QStringLiteral("TFirstStart"));
  setWindowTitle(U("首次使用：连接淘宝开放平台"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(U("本程序用淘宝开放平台的 API 采集商品（旧版联盟网页已经不能用了）。"
                             "请填写下面三项，点“测试连接”，连接成功后点“完成”。"),
                           this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(3);
  int row = 0;
  auto addField = [&](const char* caption, QLineEdit* edit, const char* explanation) {
    grid->addWidget(new QLabel(U(caption), this), row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
    grid->addWidget(Explanation(explanation, this), row, 1);
    ++row;
  };
  appKey_ = new QLineEdit(this);
  appKey_->setObjectName(QStringLiteral("guideAppKey"));
  addField("App Key", appKey_,
           "在淘宝开放平台控制台（open.taobao.com）的“应用管理”里，打开你的应用，“应用信息”页上的 App Key。");
  secret_ = new QLineEdit(this);
  secret_->setObjectName(QStringLiteral("guideAppSecret"));
  secret_->setEchoMode(QLineEdit::Password);
  addField("App Secret", secret_,
           "同一页上的 App Secret（点“查看”后复制）。它不写入 config.ini：保存在系统的密钥库里，"
           "没有密钥库时保存在配置文件旁一个只有你能读的文件里。");
  pid_ = new QLineEdit(this);
  pid_->setObjectName(QStringLiteral("guidePid"));
  pid_->setPlaceholderText(QStringLiteral("mm_123_456_789"));
  addField("PID", pid_,
           "在淘宝联盟后台（pub.alimama.com）的“推广管理 > 推广位管理”里复制推广位的 PID，形如 "
           "mm_账户_网站_推广位；推广位须属于这个应用所在的网站。");
  for (QLineEdit* edit : {appKey_, secret_, pid_}) {
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
  }
  layout->addLayout(grid);

  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("guideResult"));
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  result_->setMinimumHeight(result_->fontMetrics().height() * 3);
  layout->addWidget(result_);

  auto* buttons = new QHBoxLayout();
  test_ = new QPushButton(U("测试连接"), this);
  test_->setObjectName(QStringLiteral("guideTest"));
  finish_ = new QPushButton(U("完成"), this);
  finish_->setObjectName(QStringLiteral("guideDone"));
  auto* later = new QPushButton(U("以后再说"), this);
  later->setObjectName(QStringLiteral("guideLater"));
  later->setAutoDefault(false);
  buttons->addWidget(test_);
  buttons->addStretch(1);
  buttons->addWidget(finish_);
  buttons->addWidget(later);
  layout->addLayout(buttons);
  connect(test_, &QPushButton::clicked, this, &FirstStartGuide::Test);
  connect(finish_, &QPushButton::clicked, this, &FirstStartGuide::Finish);
  connect(later, &QPushButton::clicked, this, &QDialog::reject);
  connect(runs_, &RunController::apiConnectionTested, this, &FirstStartGuide::TestAnswered);
  resize(560, sizeHint().height());
}

FirstStartGuide::Values FirstStartGuide::Typed() const {
  return {appKey_->text().trimmed(), secret_->text().trimmed(), pid_->text().trimmed()};
}

void FirstStartGuide::ShowResult(const QString& text) {
  result_->setText(text);
}

void FirstStartGuide::Test() {
  if (testing_) return;
  const Values values = Typed();
  trimNote_.clear();
  if (values.secret != secret_->text()) {
    // Copied with a blank or a line end: kept without them, and said so.
    secret_->setText(values.secret);
    trimNote_ = U("App Secret 前后的空格或换行已去掉。");
  }
  if (values.appKey.isEmpty()) {
    ShowResult(U("请填写 App Key：开放平台控制台里你的应用的“应用信息”页上有它。"));
    appKey_->setFocus();
    return;
  }
  if (values.secret.isEmpty()) {
    ShowResult(U("请填写 App Secret：开放平台控制台里你的应用的“应用信息”页上有它。"));
    secret_->setFocus();
    return;
  }
  std::string pidError;
  const auto pid = api::ParsePid(ToGbk(values.pid), &pidError);
  if (!pid) {
    ShowResult(FromGbk(pidError));
    pid_->setFocus();
    pid_->selectAll();
    return;
  }
  api::OpenPlatformSettings settings = centre_->PlatformSettings();
  settings.appKey = ToGbk(values.appKey);
  Conditions conditions = centre_->ReadConditions();
  conditions.pid = ToGbk(values.pid);
  api::ApiSearchSetup setup =
      api::MakeSearchSetup(settings, conditions, {}, runs_->GatewayAddress(), values.secret.toStdString());
  // One item of the search, with the PID's ad zone: the platform checks that
  // the PID's site and ad zone belong to this key.
  api::ApiParams params =
      api::SearchRequestParams(api::PlanSearch(setup.conditions, setup.materialId), pid->adZone, 1, 1);
  if (!runs_->TestApiConnection(std::move(setup.credentials), setup.method, std::move(params))) return;
  testing_ = true;
  asked_ = values;
  test_->setEnabled(false);
  test_->setText(U("正在测试…"));
  ShowResult(U("正在连接开放平台……"));
}

void FirstStartGuide::TestAnswered(bool ok, const QString& text) {
  if (!testing_) return;  // the control centre's own test
  testing_ = false;
  test_->setEnabled(true);
  test_->setText(U("测试连接"));
  passed_ = ok;
  passedValues_ = asked_;
  ShowResult(trimNote_.isEmpty() ? text : trimNote_ + QLatin1Char('\n') + text);
  if (ok) {
    finish_->setDefault(true);
    finish_->setFocus();
  }
}

void FirstStartGuide::Finish() {
  if (testing_) return;
  if (!passed_ || Typed() != passedValues_) {
    ShowResult(U("请先点“测试连接”，连接成功后再点“完成”。"));
    return;
  }
  const QString told = centre_->TakeFirstStart(passedValues_.appKey, passedValues_.secret, passedValues_.pid);
  if (!told.isEmpty()) Messages().Information(this, windowTitle(), told);
  accept();
}

}  // namespace quellix
