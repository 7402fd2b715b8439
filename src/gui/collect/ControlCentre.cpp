#include "gui/collect/ControlCentre.h"

#include "core/convert/Converter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

#include "core/api/ApiRows.h"
#include "core/api/ApiSearch.h"
#include "core/api/OpenPlatformSettings.h"
#include "core/api/Pid.h"
#include "core/collect/SearchQuery.h"
#include "core/history/HistoryRecorder.h"
#include "core/text/Trim.h"
#include "gui/collect/ConditionsForm.h"
#include "gui/collect/ExportButtons.h"
#include "gui/collect/FieldChoiceBox.h"
#include "gui/collect/OpenPlatformBox.h"
#include "gui/collect/RunButtons.h"
#include "gui/collect/SecretStore.h"
#include "gui/collect/WindowPlacement.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/SaveDialog.h"
#include "gui/run/RunController.h"

namespace quellix {

ControlCentre::ControlCentre(QWidget* owner, RunController* runs)
    // A tool window owned by the main window: it stays above it, has no
    // minimise or maximise button and keeps its fixed size.
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      runs_(runs) {
  setObjectName(QStringLiteral("TCondForm"));
  setWindowTitle(U("淘客采集控制中心"));
  saveDialog_ = new SaveDialog(this);
  pictureTextDialog_ = new SaveDialog(this);
  pictureTextDialog_->setObjectName(QStringLiteral("m_savedlg_code"));
  pageDialog_ = new SaveDialog(this);
  pageDialog_->setObjectName(QStringLiteral("m_savedlg_page"));

  conditions_ = new ConditionsForm(this);
  platform_ = new OpenPlatformBox(this);
  fields_ = new FieldChoiceBox(this);
  runButtons_ = new RunButtons(this);
  exports_ = new ExportButtons(this);
  toTray_ = new QCheckBox(U("缩小到系统托盘"), this);
  toTray_->setObjectName(QStringLiteral("toTray"));
  onlyNew_ = new QCheckBox(U("只显示新商品"), this);
  onlyNew_->setObjectName(QStringLiteral("onlyNew"));
  onlyNew_->setToolTip(U("采集历史里已有的商品照样记录，但不列出"));

  // Conditions and source on the left; fields, buttons and the two options on the right.
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(8);
  root->setSizeConstraint(QLayout::SetFixedSize);
  auto* left = new QVBoxLayout();
  left->setSpacing(6);
  left->addWidget(conditions_);
  left->addWidget(platform_);
  root->addLayout(left);
  auto* right = new QVBoxLayout();
  right->setSpacing(6);
  right->addWidget(fields_);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addWidget(runButtons_);
  buttons->addWidget(exports_, 1);
  right->addLayout(buttons);
  auto* options = new QHBoxLayout();
  options->addWidget(onlyNew_);
  options->addStretch(1);
  options->addWidget(toTray_);
  right->addLayout(options);
  right->addStretch(1);
  root->addLayout(right);

  conditions_->CentreNumberEdits();
  SetRunControlsEnabled(true);
  EnableExportButtons(false);
  ConnectParts();
  ConnectRuns();
}

void ControlCentre::ConnectParts() {
  connect(platform_, &OpenPlatformBox::testWanted, this, [this] { TestConnection(); });
  connect(fields_, &FieldChoiceBox::fieldBoxToggled, this, &ControlCentre::fieldBoxToggled);
  connect(runButtons_, &RunButtons::startWanted, this, [this] { StartRun(); });
  connect(runButtons_, &RunButtons::pauseWanted, this, [this] { PauseOrResume(); });
  connect(runButtons_, &RunButtons::stopWanted, this, [this] { StopRun(); });
  connect(runButtons_, &RunButtons::continueWanted, this, [this] { ContinueLastRun(); });
  connect(runButtons_, &RunButtons::clearHistoryWanted, this, [this] { ClearHistory(); });
  connect(exports_, &ExportButtons::ordinaryExportWanted, this, &ControlCentre::ordinaryExportWanted);
  connect(exports_, &ExportButtons::pictureTextExportWanted, this, &ControlCentre::pictureTextExportWanted);
  connect(exports_, &ExportButtons::pageExportWanted, this, &ControlCentre::pageExportWanted);
  connect(exports_, &ExportButtons::shareCopyWanted, this, &ControlCentre::shareCopyWanted);
  connect(exports_, &ExportButtons::posterWanted, this, &ControlCentre::posterWanted);
  connect(exports_, &ExportButtons::formatManagerWanted, this, &ControlCentre::formatManagerWanted);
  connect(toTray_, &QCheckBox::clicked, this, [this](bool checked) { ToTrayClicked(checked); });
}

void ControlCentre::LoadFrom(const ProfileFile& settings) {
  WriteConditions(LoadConditions(settings));
  WriteFieldChoices(LoadFieldChoices(settings));
  onlyNew_->setChecked(settings.ReadBool(kHistorySection, "OnlyNew", false));
  platform_->WriteSettings(api::LoadOpenPlatformSettings(settings));
  conditions_->CentreNumberEdits();
}

// The counterpart of LoadFrom. It writes the entries as they stand, without the checks that
// StartRun makes. The secret has a call of its own, StoreSecret.
void ControlCentre::StoreInto(ProfileFile& settings) const {
  SaveConditions(settings, ReadConditions());
  SaveFieldChoices(settings, ReadFieldChoices());
  settings.WriteBool(kHistorySection, "OnlyNew", onlyNew_->isChecked());
  api::SaveOpenPlatformSettings(settings, platform_->ReadSettings());
}

// The store is used at once and its pointer is kept, so it must not be null and must outlive its
// use here. The returned text is what the store reported as a problem, empty if nothing. The
// secret read is remembered so that StoreSecret can tell whether the user has changed it.
QString ControlCentre::UseSecretStore(const SecretStore* store) {
  secrets_ = store;
  QString problem;
  storedSecret_ = store->Read(&problem);
  platform_->SetSecret(storedSecret_);
  return problem;
}

QString ControlCentre::StoreSecret() {
  const QString secret = platform_->Secret();
  // Without a store, or with an unchanged secret, there is nothing to write, and that counts as
  // success.
  if (secrets_ == nullptr || secret == storedSecret_) return {};
  QString problem;
  // After a failure storedSecret_ keeps the old value, so the next call tries again.
  if (!secrets_->Write(secret, &problem)) return problem;
  storedSecret_ = secret;
  return {};
}

api::OpenPlatformSettings ControlCentre::PlatformSettings() const {
  return platform_->ReadSettings();
}

void ControlCentre::ChooseApiSource() {
  api::OpenPlatformSettings settings = platform_->ReadSettings();
  settings.source = api::RowSource::Api;
  platform_->WriteSettings(settings);
}

QString ControlCentre::TakeFirstStart(const QString& appKey, const QString& secret, const QString& pid) {
  ChooseApiSource();
  platform_->AppKeyEdit()->setText(appKey);
  platform_->SetSecret(secret);
  conditions_->PidEdit()->setText(pid);
  if (secrets_ == nullptr) return {};
  QString problem = StoreSecret();
  if (problem.isEmpty() && secrets_->InFile()) {
    problem = U("这台电脑没有可用的系统密钥库，App Secret 保存在只有你能读的文件 %1 里（不在 config.ini 里）。")
                  .arg(secrets_->FilePath());
  }
  return problem;
}

void ControlCentre::ShowAndActivate() {
  show();
  raise();
  activateWindow();
}

void ControlCentre::ReturnFromTray() {
  show();
  // Taking the tick off must not look like an action of the user, so the box is silent until this
  // method ends.
  const QSignalBlocker quiet(toTray_);
  toTray_->setChecked(false);
}

// ---- Conditions, choices and enabling ------------------------------------------------

Conditions ControlCentre::ReadConditions() const {
  return conditions_->Read();
}

void ControlCentre::WriteConditions(const Conditions& conditions) {
  conditions_->Write(conditions);
}

FieldChoices ControlCentre::ReadFieldChoices() const {
  return fields_->Read();
}

void ControlCentre::WriteFieldChoices(const FieldChoices& choices) {
  fields_->Write(choices);
}

void ControlCentre::EnableExportButtons(bool enabled) {
  // Only the buttons that export rows need rows; the format manager works
  // with an empty list too, just not while a run is adding rows.
  exports_->EnableButtons(enabled, enabled || !runs_->CollectionInProgress());
}

void ControlCentre::SetRunControlsEnabled(bool enabled) {
  fields_->EnableChoices(enabled);
  conditions_->EnableControls(enabled);
  EnableExportButtons(enabled);
  platform_->EnableControls(enabled);
  runButtons_->ShowIdle(enabled, canContinue_);
  onlyNew_->setEnabled(enabled);
}

// ---- The run ------------------------------------------------------------------------------

void ControlCentre::StartRun(std::optional<UnfinishedRun> continued) {
  if (runs_->CollectionInProgress()) return;

  QLineEdit* pidEdit = conditions_->PidEdit();
  const std::string pid = Trimmed(ToGbk(pidEdit->text()));
  pidEdit->setText(FromGbk(pid));
  if (pid.empty()) {
    Messages().Information(this, ApplicationCaption(), U("请输入PID"));
    pidEdit->setFocus();
    return;
  }
  // A PID of another form gives promotion links that earn nothing; the user
  // is warned and may still go on. The API source refuses such a PID itself
  // (the ad zone is its last part), with its own message.
  // A continued run keeps the source it began with, whichever is chosen now.
  const bool api = continued ? !IsPageRun(*continued) : platform_->ApiChosen();
  if (!api && !api::ParsePid(pid, nullptr) &&
      !Messages().Question(this, ApplicationCaption(),
                           U("PID“%1”不是 mm_数字_数字_数字 的形式，推广链接可能无法为你计佣。\n仍然开始采集吗？")
                               .arg(pidEdit->text()))) {
    pidEdit->setFocus();
    pidEdit->selectAll();
    return;
  }

  Conditions conditions = ReadConditions();
  const SearchQuery query = BuildSearchQuery(conditions);
  // The ranges are put in order in the window itself, also up to a field that did not convert.
  conditions_->WriteRanges(conditions);
  if (!query.ok()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(query.error->message));
    if (auto* field = findChild<QLineEdit*>(QString::fromStdString(query.error->control))) {
      field->setFocus();
      field->selectAll();
    }
    return;
  }

  runButtons_->ShowPaused(false);
  RunHistoryRequest history;
  history.onlyNew = onlyNew_->isChecked();
  ProfileFile stored;
  SaveConditions(stored, conditions);
  SaveFieldChoices(stored, ReadFieldChoices());
  history.conditions = RunConditionsOf(stored);
  history.continued = std::move(continued);
  if (api) {
    StartApiRun(conditions, std::move(history));
    return;
  }
  if (runs_->StartCollection(conditions, query.query, std::move(history))) SetRunControlsEnabled(false);
}

void ControlCentre::ContinueLastRun() {
  if (runs_->CollectionInProgress()) return;
  std::optional<UnfinishedRun> run = runs_->LastUnfinishedRun();
  // The button was out of date, so it is brought up to date and nothing else happens.
  if (!run) {
    UpdateContinueButton();
    return;
  }
  // The conditions and fields of that run; the field boxes switch the list's columns.
  ProfileFile profile;
  ApplyRunConditions(profile, run->conditions);
  // The stored conditions replace what the user has entered, because StartRun takes its input from
  // the widgets.
  WriteConditions(LoadConditions(profile));
  WriteFieldChoices(LoadFieldChoices(profile));
  StartRun(std::move(run));
}

void ControlCentre::ClearHistory() {
  // A Taobao run blocks this too, without a message.
  if (runs_->CollectionInProgress() || runs_->TaobaoInProgress()) return;
  if (!Messages().Question(this, ApplicationCaption(),
                           U("确定要清除采集历史吗？\n所有商品的首次采集时间、价格和佣金的记录，以及未完成的采集，"
                             "都将被删除，无法恢复。"))) {
    return;
  }
  if (runs_->ClearHistory()) Messages().Information(this, ApplicationCaption(), U("采集历史已清除。"));
  // Done after a failure as well, since the button depends on what the history now holds.
  UpdateContinueButton();
}

void ControlCentre::UpdateContinueButton() {
  // During a run the button is off anyway; its end looks again (the run is
  // over for the window before its worker has quite ended).
  if (!runButtons_->Idle()) return;
  canContinue_ = runs_->LastUnfinishedRun().has_value();
  runButtons_->SetContinueEnabled(canContinue_);
}

bool ControlCentre::CheckApiFields(std::string* adZone) {
  std::string pidError;
  QLineEdit* pidEdit = conditions_->PidEdit();
  const auto pid = api::ParsePid(ToGbk(pidEdit->text()), &pidError);
  if (!pid) {
    Messages().Information(this, ApplicationCaption(), FromGbk(pidError));
    pidEdit->setFocus();
    pidEdit->selectAll();
    return false;
  }
  if (platform_->ReadSettings().appKey.empty()) {
    Messages().Information(this, ApplicationCaption(), U("请输入开放平台应用的 App Key"));
    platform_->AppKeyEdit()->setFocus();
    return false;
  }
  if (platform_->Secret().isEmpty()) {
    Messages().Information(this, ApplicationCaption(), U("请输入开放平台应用的 App Secret"));
    platform_->SecretEdit()->setFocus();
    return false;
  }
  *adZone = pid->adZone;
  return true;
}

bool ControlCentre::ConversionSetup(convert::ConvertSetup* setup, QString* problem) const {
  const api::ApiSearchSetup api = api::MakeSearchSetup(platform_->ReadSettings(), ReadConditions(), {},
                                                       runs_->GatewayAddress(), platform_->Secret().toStdString());
  std::string error;
  if (!api::CheckApiSetup(api, &error)) {
    *problem = FromGbk(error) + U("（在控制中心的“数据来源”里填写 App Key 和 App Secret，PID 填在控制中心里。）");
    return false;
  }
  setup->credentials = api.credentials;
  setup->pid = api.conditions.pid;
  return true;
}

void ControlCentre::StartApiRun(const Conditions& conditions, RunHistoryRequest history) {
  std::string adZone;
  if (!CheckApiFields(&adZone)) return;
  api::ApiSearchSetup setup =
      api::MakeSearchSetup(platform_->ReadSettings(), conditions, ColumnsForChoices(ReadFieldChoices()),
                           runs_->GatewayAddress(), platform_->Secret().toStdString());
  std::string error;
  if (!api::CheckApiSetup(setup, &error)) {
    Messages().Information(this, ApplicationCaption(), FromGbk(error));
    return;
  }
  // Conditions the API cannot ask for, and columns its answers leave
  // empty, are named once, before the run; the run does not repeat them.
  if (const std::string warning = api::StartWarning(setup); !warning.empty()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(warning));
  }
  setup.startWarningShown = true;
  const bool continuing = history.continued.has_value();
  if (runs_->StartApiCollection(std::move(setup), std::move(history))) {
    SetRunControlsEnabled(false);
  } else if (continuing) {
    Messages().Information(this, ApplicationCaption(), U("上次的采集无法继续：请重新开始采集。"));
  }
}

bool ControlCentre::ReadApiCredentials(api::ApiCredentials* credentials, QString* problem) const {
  const api::OpenPlatformSettings settings = platform_->ReadSettings();
  credentials->gateway = runs_->GatewayAddress();
  credentials->appKey = settings.appKey;
  credentials->secret = platform_->Secret().toStdString();
  credentials->signMethod = settings.signMethod;
  if (credentials->appKey.empty() || credentials->secret.empty()) {
    *problem = U("请先在控制中心的“数据来源”里填写开放平台应用的 App Key 和 App Secret，再同步订单。");
    return false;
  }
  return true;
}

void ControlCentre::TestConnection() {
  std::string adZone;
  if (!CheckApiFields(&adZone)) return;
  api::ApiSearchSetup setup = api::MakeSearchSetup(platform_->ReadSettings(), ReadConditions(), {},
                                                   runs_->GatewayAddress(), platform_->Secret().toStdString());
  // One row of the search the conditions ask for.
  api::ApiParams params = api::SearchRequestParams(api::PlanSearch(setup.conditions, setup.materialId), adZone, 1, 1);
  if (runs_->TestApiConnection(std::move(setup.credentials), setup.method, std::move(params))) {
    testing_ = true;
    platform_->SetTesting(true);
  }
}

void ControlCentre::ConnectRuns() {
  // The end of a run (also one without data) opens the controls again.
  connect(runs_, &RunController::collectionEnded, this, [this] {
    SetRunControlsEnabled(true);
    UpdateContinueButton();
  });
  connect(runs_, &RunController::historyWarning, this,
          [this](const QString& text) { Messages().Information(this, ApplicationCaption(), text); });
  // API runs: why the run stopped comes before the end message.
  connect(runs_, &RunController::apiRunStopped, this, [this](const QString& reason) {
    if (!reason.isEmpty()) Messages().Information(this, ApplicationCaption(), reason);
  });
  connect(runs_, &RunController::apiNotice, this,
          [this](const QString& text) { Messages().Information(this, ApplicationCaption(), text); });
  connect(runs_, &RunController::apiConnectionTested, this, [this](bool, const QString& text) {
    if (!testing_) return;  // the first-start guide's test
    testing_ = false;
    platform_->SetTesting(false);
    Messages().Information(this, U("测试连接"), text);
  });
}

void ControlCentre::PauseOrResume() {
  if (!runs_->IsPaused()) {
    runs_->Pause();
    runButtons_->ShowPaused(true);
    EnableExportButtons(true);
  } else {
    runs_->Resume();
    runButtons_->ShowPaused(false);
    EnableExportButtons(false);
  }
}

void ControlCentre::StopRun() {
  if (!Messages().Question(this, U("(☆＿☆)"), U("确定要停止采集了么？"))) return;
  // The run may have ended while the question was open: nothing to stop.
  if (!runs_->CollectionInProgress()) return;
  if (runs_->IsPaused()) runButtons_->ShowPaused(false);
  runButtons_->ShowStopping();
  runs_->StopCollection();
}

void ControlCentre::ToTrayClicked(bool checked) {
  // Taking the tick off needs no action; the way back from the tray is ReturnFromTray.
  if (!checked) return;
  hide();
  Q_EMIT trayWanted();
}

// ---- Window events --------------------------------------------------------------------

void ControlCentre::closeEvent(QCloseEvent* event) {
  // Closed by the user: "显示控制中心" brings the window back.
  Q_EMIT closedByUser();
  event->accept();
}

void ControlCentre::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show places the window; after that it stays where the user has put it.
  if (placed_) return;
  placed_ = true;
  // The place is worked out from the window's size, so the size has to be settled first.
  adjustSize();
  PlaceBesideOwner();
}

void ControlCentre::PlaceAt(const QPoint& topLeft) {
  // Keeps the first showEvent from moving the window away from this position.
  placed_ = true;
  move(topLeft);
}

void ControlCentre::PlaceBesideOwner() {
  PlaceBeside(this, parentWidget());
}

void ControlCentre::keyPressEvent(QKeyEvent* event) {
  // "开始采集" is the window's default button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && runButtons_->Idle()) {
    StartRun();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quellix
