#include "gui/collect/ControlCentre.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

#include "core/api/ApiRows.h"
#include "core/api/ApiSearch.h"
#include "core/api/OpenPlatformSettings.h"
#include "core/api/Pid.h"
#include "core/collect/KeyFilter.h"
#include "core/collect/SearchQuery.h"
#include "core/history/HistoryRecorder.h"
#include "gui/collect/CreditPictures.h"
#include "gui/collect/OpenPlatformBox.h"
#include "gui/collect/SecretStore.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/SaveDialog.h"
#include "gui/run/RunController.h"

namespace quellix {
namespace {

constexpr int kRangeEditWidth = 58;
constexpr int kListWidth = 176;

const char* const kDecimalFilter = "EditPress";
const char* const kWholeFilter = "m_TotalPress";

QComboBox* MakeList(QWidget* parent, const char* name, int visibleRows) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setEditable(false);
  list->setMaxVisibleItems(visibleRows);
  // The Fusion style would open the list as a menu as high as the screen,
  // ignoring the row count; the list popup keeps to it.
  list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  return list;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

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

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(8);
  root->setSizeConstraint(QLayout::SetFixedSize);
  auto* left = new QVBoxLayout();
  left->setSpacing(6);
  left->addWidget(BuildConditionGroup());
  platform_ = new OpenPlatformBox(this);
  connect(platform_, &OpenPlatformBox::testWanted, this, [this] { TestConnection(); });
  left->addWidget(platform_);
  root->addLayout(left);

  auto* right = new QVBoxLayout();
  right->setSpacing(6);
  right->addWidget(BuildFieldGroup());
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addWidget(BuildRunGroup());
  buttons->addWidget(BuildExportGroup(), 1);
  right->addLayout(buttons);
  toTray_ = new QCheckBox(U("缩小到系统托盘"), this);
  toTray_->setObjectName(QStringLiteral("toTray"));
  connect(toTray_, &QCheckBox::clicked, this, [this](bool checked) { ToTrayClicked(checked); });
  onlyNew_ = new QCheckBox(U("只显示新商品"), this);
  onlyNew_->setObjectName(QStringLiteral("onlyNew"));
  onlyNew_->setToolTip(U("采集历史里已有的商品照样记录，但不列出"));
  auto* options = new QHBoxLayout();
  options->addWidget(onlyNew_);
  options->addStretch(1);
  options->addWidget(toTray_);
  right->addLayout(options);
  right->addStretch(1);
  root->addLayout(right);

  CentreNumberEdits();
  SetRunControlsEnabled(true);
  EnableExportButtons(false);
  ConnectRuns();
}

void ControlCentre::LoadFrom(const ProfileFile& settings) {
  WriteConditions(LoadConditions(settings));
  WriteFieldChoices(LoadFieldChoices(settings));
  onlyNew_->setChecked(settings.ReadBool(kHistorySection, "OnlyNew", false));
  platform_->WriteSettings(api::LoadOpenPlatformSettings(settings));
  CentreNumberEdits();
}

void ControlCentre::StoreInto(ProfileFile& settings) const {
  SaveConditions(settings, ReadConditions());
  SaveFieldChoices(settings, ReadFieldChoices());
  settings.WriteBool(kHistorySection, "OnlyNew", onlyNew_->isChecked());
  api::SaveOpenPlatformSettings(settings, platform_->ReadSettings());
}

QString ControlCentre::UseSecretStore(const SecretStore* store) {
  secrets_ = store;
  QString problem;
  storedSecret_ = store->Read(&problem);
  platform_->SetSecret(storedSecret_);
  return problem;
}

QString ControlCentre::StoreSecret() {
  const QString secret = platform_->Secret();
  if (secrets_ == nullptr || secret == storedSecret_) return {};
  QString problem;
  if (!secrets_->Write(secret, &problem)) return problem;
  storedSecret_ = secret;
  return {};
}

void ControlCentre::ShowAndActivate() {
  show();
  raise();
  activateWindow();
}

void ControlCentre::ReturnFromTray() {
  show();
  const QSignalBlocker quiet(toTray_);
  toTray_->setChecked(false);
}

// ---- Building ------------------------------------------------------------------------

QGroupBox* ControlCentre::BuildConditionGroup() {
  conditionGroup_ = new QGroupBox(U("商品筛选条件"), this);
  conditionGroup_->setObjectName(QStringLiteral("Condition"));
  auto* grid = new QGridLayout(conditionGroup_);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(5);
  int row = 0;
  auto addRow = [&](const char* label, QWidget* field) {
    grid->addWidget(new QLabel(U(label), conditionGroup_), row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  auto addRowLayout = [&](const char* label, QLayout* fields) {
    grid->addWidget(new QLabel(U(label), conditionGroup_), row, 0);
    grid->addLayout(fields, row, 1);
    ++row;
  };

  keyword_ = new QLineEdit(conditionGroup_);
  keyword_->setObjectName(QStringLiteral("m_key"));
  addRow("关键字", keyword_);

  category_ = MakeList(conditionGroup_, "m_cid", 20);
  categoryId_ = MakeList(conditionGroup_, "m_cid2", 20);
  categoryId_->hide();
  for (const Category& category : Categories()) {
    category_->addItem(FromGbk(category.caption));
    categoryId_->addItem(FromGbk(category.id));
  }
  connect(category_, &QComboBox::currentIndexChanged, categoryId_, &QComboBox::setCurrentIndex);
  addRow("商品类目", category_);

  sortOrder_ = MakeList(conditionGroup_, "m_sort", 10);
  for (const std::string& sort : SortOrders()) sortOrder_->addItem(FromGbk(sort));
  addRow("排序方式", sortOrder_);

  minCredit_ = MakeList(conditionGroup_, "m_sc", 10);
  maxCredit_ = MakeList(conditionGroup_, "m_ec", 10);
  for (QComboBox* credit : {minCredit_, maxCredit_}) {
    credit->setIconSize(QSize(kCreditPictureWidth, kCreditPictureHeight));
    for (int i = 0; i < kCreditLevelCount; ++i) credit->addItem(QIcon(CreditLevelPicture(i)), QString());
  }
  addRow("最低信用", minCredit_);
  addRow("最高信用", maxCredit_);

  auto rangeRow = [&](const char* label, QLineEdit*& from, const char* fromName, QLineEdit*& to, const char* toName,
                      const char* unit, bool decimal) {
    auto* line = new QHBoxLayout();
    line->setSpacing(4);
    from = new QLineEdit(conditionGroup_);
    to = new QLineEdit(conditionGroup_);
    from->setObjectName(QString::fromLatin1(fromName));
    to->setObjectName(QString::fromLatin1(toName));
    for (QLineEdit* edit : {from, to}) {
      edit->setFixedWidth(kRangeEditWidth);
      edit->setProperty("keyFilter", QString::fromLatin1(decimal ? kDecimalFilter : kWholeFilter));
      edit->installEventFilter(this);
    }
    line->addWidget(from);
    line->addWidget(new QLabel(QStringLiteral("-"), conditionGroup_));
    line->addWidget(to);
    line->addWidget(new QLabel(U(unit), conditionGroup_));
    line->addStretch(1);
    addRowLayout(label, line);
  };
  rangeRow("佣金比率", minCommission_, "m_scom", maxCommission_, "m_ecom", "%", true);
  rangeRow("30天推广", minPromotion_, "m_st", maxPromotion_, "m_et", "件", false);
  rangeRow("价格范围", minPrice_, "m_sp", maxPrice_, "m_ep", "元", true);

  auto* pidLine = new QHBoxLayout();
  pidLine->setSpacing(4);
  pid_ = new QLineEdit(conditionGroup_);
  pid_->setObjectName(QStringLiteral("m_pid"));
  auto* pidButton = new QPushButton(U("…"), conditionGroup_);
  pidButton->setObjectName(QStringLiteral("m_pidbut"));
  pidButton->setFixedWidth(28);
  connect(pidButton, &QPushButton::clicked, this, [this] { ExplainPid(); });
  // Wide enough for a whole PID (mm_ and three numbers of up to nine digits).
  pid_->setMinimumWidth(pid_->fontMetrics().horizontalAdvance(QStringLiteral("mm_000000000_000000000_000000000")) +
                        2 * pid_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12);
  pidLine->addWidget(pid_, 1);
  pidLine->addWidget(pidButton);
  addRowLayout("淘 客 PID", pidLine);

  // Half-width input: no input method in the number fields and the PID.
  for (QLineEdit* edit : {minCommission_, maxCommission_, minPromotion_, maxPromotion_, minPrice_, maxPrice_, pid_}) {
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  }

  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  for (const ServiceFlag& flag : flags) {
    auto* box = new QCheckBox(FromGbk(flag.caption), conditionGroup_);
    box->setObjectName(QString::fromLatin1(flag.name.data(), static_cast<qsizetype>(flag.name.size())));
    serviceBoxes_.push_back(box);
  }
  auto boxNamed = [this](const char* name) -> QCheckBox* {
    for (QCheckBox* box : serviceBoxes_) {
      if (box->objectName() == QLatin1String(name)) return box;
    }
    return nullptr;
  };

  auto* locLine = new QHBoxLayout();
  locLine->setSpacing(8);
  location_ = MakeList(conditionGroup_, "m_loc", 16);
  for (const std::string& location : Locations()) location_->addItem(FromGbk(location));
  locLine->addWidget(location_, 1);
  locLine->addWidget(boxNamed("m_7days"));
  addRowLayout("所在地区", locLine);

  auto* pageLine = new QHBoxLayout();
  pageLine->setSpacing(8);
  pageCount_ = MakeList(conditionGroup_, "m_pagesize", 14);
  for (int i = 0; i < kPageCountChoices; ++i) pageCount_->addItem(FromGbk(PageCountCaption(i)));
  auto* idleButton = new QPushButton(U("打酱油路过"), conditionGroup_);
  idleButton->setObjectName(QStringLiteral("m_jiangyou"));
  idleButton->setToolTip(U("酱油按钮，为了使界面看起来整齐些而使用的"));
  connect(idleButton, &QPushButton::clicked, this, [this] { IdleButtonClicked(); });
  pageLine->addWidget(pageCount_, 1);
  pageLine->addWidget(idleButton);
  addRowLayout("采集数量", pageLine);

  auto* services = new QGridLayout();
  services->setHorizontalSpacing(10);
  services->setVerticalSpacing(4);
  const char* const serviceOrder[2][3] = {{"m_overseas", "m_mall", "m_vip"}, {"m_real", "m_30day", "m_cash"}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) services->addWidget(boxNamed(serviceOrder[r][c]), r, c);
  }
  grid->addLayout(services, row++, 0, 1, 2);
  grid->setRowStretch(row, 1);

  for (QComboBox* list : {category_, sortOrder_, minCredit_, maxCredit_}) list->setMinimumWidth(kListWidth);
  return conditionGroup_;
}

QGroupBox* ControlCentre::BuildFieldGroup() {
  auto* group = new QGroupBox(U("需要采集的数据"), this);
  group->setObjectName(QStringLiteral("Collection"));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(5);
  const struct {
    ItemField field;
    const char* hint;
  } hints[] = {{ItemField::ItemUrl, "非推广链接，而是普通的商品地址"},
               {ItemField::ShopUrl, "这是普通的店铺地址，不是推广链接"},
               {ItemField::PromotionLink, "商品推广链接"},
               {ItemField::ShopPromotionLink, "店铺推广链接"}};
  for (const FieldInfo& info : FieldCatalogue()) {
    auto* box = new QCheckBox(FromGbk(info.boxCaption), group);
    box->setObjectName(QString::fromStdString(info.boxName));
    box->setProperty("field", static_cast<int>(Index(info.index)));
    for (const auto& hint : hints) {
      if (hint.field == info.index) box->setToolTip(U(hint.hint));
    }
    if (info.fixed) {
      box->setChecked(true);
      box->setEnabled(false);
    } else {
      connect(box, &QCheckBox::toggled, this, [this, box](bool checked) { FieldBoxChanged(box, checked); });
    }
    grid->addWidget(box, static_cast<int>(Index(info.index) / 3), static_cast<int>(Index(info.index) % 3));
    fieldBoxes_.push_back(box);
  }
  return group;
}

QGroupBox* ControlCentre::BuildRunGroup() {
  auto* group = new QGroupBox(U("控制操作"), this);
  group->setObjectName(QStringLiteral("RunGroup"));
  auto* column = new QVBoxLayout(group);
  column->setSpacing(5);
  start_ = new QPushButton(U("开始采集"), group);
  start_->setObjectName(QStringLiteral("start"));
  start_->setDefault(true);
  pause_ = new QPushButton(U("暂停采集"), group);
  pause_->setObjectName(QStringLiteral("Time_out"));
  stop_ = new QPushButton(U("停止采集"), group);
  stop_->setObjectName(QStringLiteral("Stop"));
  continue_ = new QPushButton(U("继续上次采集"), group);
  continue_->setObjectName(QStringLiteral("continueRun"));
  continue_->setToolTip(U("用上次未完成的采集的条件，从它停下的下一页接着采集"));
  clearHistory_ = new QPushButton(U("清除历史"), group);
  clearHistory_->setObjectName(QStringLiteral("clearHistory"));
  connect(start_, &QPushButton::clicked, this, [this] { StartRun(); });
  connect(pause_, &QPushButton::clicked, this, [this] { PauseOrResume(); });
  connect(stop_, &QPushButton::clicked, this, [this] { StopRun(); });
  connect(continue_, &QPushButton::clicked, this, [this] { ContinueLastRun(); });
  connect(clearHistory_, &QPushButton::clicked, this, [this] { ClearHistory(); });
  for (QPushButton* button : {start_, pause_, stop_, continue_, clearHistory_}) {
    button->setMinimumWidth(96);
    column->addWidget(button);
  }
  return group;
}

QGroupBox* ControlCentre::BuildExportGroup() {
  exportGroup_ = new QGroupBox(U("导出操作"), this);
  exportGroup_->setObjectName(QStringLiteral("ExportGroup"));
  auto* column = new QVBoxLayout(exportGroup_);
  column->setSpacing(5);
  auto make = [this, column](const char* name, const char* caption) {
    auto* button = new QPushButton(U(caption), exportGroup_);
    button->setObjectName(QString::fromLatin1(name));
    column->addWidget(button);
    return button;
  };
  save_ = make("save", "导出为普通文件");
  savePicHtml_ = make("SavePicHTML", "导出为图文代码");
  saveHtml_ = make("SaveHTML", "导出为单页HTML");
  addFormat_ = make("addformat", "添加新的格式");
  addFormat_->setToolTip(U("设置文件导出数、新增数据格式或者图文代码"));
  connect(save_, &QPushButton::clicked, this, &ControlCentre::ordinaryExportWanted);
  connect(savePicHtml_, &QPushButton::clicked, this, &ControlCentre::pictureTextExportWanted);
  connect(saveHtml_, &QPushButton::clicked, this, &ControlCentre::pageExportWanted);
  connect(addFormat_, &QPushButton::clicked, this, &ControlCentre::formatManagerWanted);
  return exportGroup_;
}

void ControlCentre::CentreNumberEdits() {
  for (QLineEdit* edit : {minCommission_, maxCommission_, minPromotion_, maxPromotion_, minPrice_, maxPrice_, pid_})
    edit->setAlignment(Qt::AlignCenter);
}

// ---- Conditions and choices ---------------------------------------------------------

Conditions ControlCentre::ReadConditions() const {
  Conditions c;
  c.keyword = ToGbk(keyword_->text());
  c.categoryIndex = category_->currentIndex();
  c.sortIndex = sortOrder_->currentIndex();
  c.minCreditIndex = minCredit_->currentIndex();
  c.maxCreditIndex = maxCredit_->currentIndex();
  c.minCommissionRate = ToGbk(minCommission_->text());
  c.maxCommissionRate = ToGbk(maxCommission_->text());
  c.minPromotion = ToGbk(minPromotion_->text());
  c.maxPromotion = ToGbk(maxPromotion_->text());
  c.minPrice = ToGbk(minPrice_->text());
  c.maxPrice = ToGbk(maxPrice_->text());
  c.pid = ToGbk(pid_->text());
  c.locationIndex = location_->currentIndex();
  c.pageSizeIndex = pageCount_->currentIndex();
  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  for (std::size_t i = 0; i < flags.size(); ++i) c.*(flags[i].member) = serviceBoxes_[i]->isChecked();
  return c;
}

void ControlCentre::WriteConditions(const Conditions& c) {
  keyword_->setText(FromGbk(c.keyword));
  category_->setCurrentIndex(c.categoryIndex);
  sortOrder_->setCurrentIndex(c.sortIndex);
  minCredit_->setCurrentIndex(c.minCreditIndex);
  maxCredit_->setCurrentIndex(c.maxCreditIndex);
  minCommission_->setText(FromGbk(c.minCommissionRate));
  maxCommission_->setText(FromGbk(c.maxCommissionRate));
  minPromotion_->setText(FromGbk(c.minPromotion));
  maxPromotion_->setText(FromGbk(c.maxPromotion));
  minPrice_->setText(FromGbk(c.minPrice));
  maxPrice_->setText(FromGbk(c.maxPrice));
  pid_->setText(FromGbk(c.pid));
  location_->setCurrentIndex(c.locationIndex);
  pageCount_->setCurrentIndex(c.pageSizeIndex);
  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  for (std::size_t i = 0; i < flags.size(); ++i) serviceBoxes_[i]->setChecked(c.*(flags[i].member));
}

FieldChoices ControlCentre::ReadFieldChoices() const {
  FieldChoices choices;
  for (ItemField f : OptionalFields()) {
    choices.Set(f, fieldBoxes_[Index(f)]->isChecked());
  }
  return choices;
}

void ControlCentre::WriteFieldChoices(const FieldChoices& choices) {
  for (ItemField f : OptionalFields()) {
    fieldBoxes_[Index(f)]->setChecked(choices.IsOn(f));
  }
}

void ControlCentre::FieldBoxChanged(QCheckBox* box, bool checked) {
  const ItemField field = FieldAt(static_cast<std::size_t>(box->property("field").toInt()));
  Q_EMIT fieldBoxToggled(Field(field).boxCaption, checked);
}

// ---- Enabling -------------------------------------------------------------------------

void ControlCentre::EnableFieldChoices(bool enabled) {
  for (ItemField f : OptionalFields()) {
    fieldBoxes_[Index(f)]->setEnabled(enabled);
  }
}

void ControlCentre::EnableConditionControls(bool enabled) {
  for (QWidget* control : conditionGroup_->findChildren<QWidget*>()) control->setEnabled(enabled);
}

void ControlCentre::EnableExportButtons(bool enabled) {
  // Only the buttons that export rows need rows; the format manager works
  // with an empty list too, just not while a run is adding rows.
  for (QPushButton* button : {save_, savePicHtml_, saveHtml_}) button->setEnabled(enabled);
  addFormat_->setEnabled(enabled || !runs_->CollectionInProgress());
}

void ControlCentre::SetRunControlsEnabled(bool enabled) {
  EnableFieldChoices(enabled);
  EnableConditionControls(enabled);
  EnableExportButtons(enabled);
  platform_->EnableControls(enabled);
  start_->setEnabled(enabled);
  stop_->setEnabled(!enabled);
  pause_->setEnabled(!enabled);
  continue_->setEnabled(enabled && canContinue_);
  clearHistory_->setEnabled(enabled);
  onlyNew_->setEnabled(enabled);
}

// ---- Small buttons -----------------------------------------------------------------------

void ControlCentre::ExplainPid() {
  Messages().Information(this, ApplicationCaption(), U("\\♀（￣▽￣）／请填入你的PID，留默认的话就会便宜作者的了"));
  pid_->setFocus();
}

void ControlCentre::IdleButtonClicked() {
  Messages().Information(this, ApplicationCaption(), U("其实没什么，只是来打打酱油，你继续吧\\(^o^)/~"));
}

// ---- The run ------------------------------------------------------------------------------

void ControlCentre::StartRun(std::optional<UnfinishedRun> continued) {
  if (runs_->CollectionInProgress()) return;

  const std::string pid = Trimmed(ToGbk(pid_->text()));
  pid_->setText(FromGbk(pid));
  if (pid.empty()) {
    Messages().Information(this, ApplicationCaption(), U("请输入PID"));
    pid_->setFocus();
    return;
  }
  // A PID of another form gives promotion links that earn nothing; the user
  // is warned and may still go on. The API source refuses such a PID itself
  // (the ad zone is its last part), with its own message.
  static const QRegularExpression pidForm(QStringLiteral("^mm_[0-9]+_[0-9]+_[0-9]+$"));
  // A continued run is a page run, whichever source is chosen.
  const bool api = platform_->ApiChosen() && !continued;
  if (!api && !pidForm.match(pid_->text()).hasMatch() &&
      !Messages().Question(
          this, ApplicationCaption(),
          U("PID“%1”不是 mm_数字_数字_数字 的形式，推广链接可能无法为你计佣。\n仍然开始采集吗？").arg(pid_->text()))) {
    pid_->setFocus();
    pid_->selectAll();
    return;
  }

  Conditions conditions = ReadConditions();
  const SearchQuery query = BuildSearchQuery(conditions);
  // The ranges are put in order in the window itself, also up to a field that did not convert.
  minCredit_->setCurrentIndex(conditions.minCreditIndex);
  maxCredit_->setCurrentIndex(conditions.maxCreditIndex);
  minCommission_->setText(FromGbk(conditions.minCommissionRate));
  maxCommission_->setText(FromGbk(conditions.maxCommissionRate));
  minPromotion_->setText(FromGbk(conditions.minPromotion));
  maxPromotion_->setText(FromGbk(conditions.maxPromotion));
  minPrice_->setText(FromGbk(conditions.minPrice));
  maxPrice_->setText(FromGbk(conditions.maxPrice));
  if (!query.ok()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(query.error->message));
    if (auto* field = findChild<QLineEdit*>(QString::fromStdString(query.error->control))) {
      field->setFocus();
      field->selectAll();
    }
    return;
  }

  pause_->setText(U("暂停采集"));
  if (api) {
    StartApiRun(conditions);
    return;
  }
  RunHistoryRequest history;
  history.onlyNew = onlyNew_->isChecked();
  ProfileFile stored;
  SaveConditions(stored, conditions);
  SaveFieldChoices(stored, ReadFieldChoices());
  history.conditions = RunConditionsOf(stored);
  history.continued = std::move(continued);
  if (runs_->StartCollection(conditions, query.query, std::move(history))) SetRunControlsEnabled(false);
}

void ControlCentre::ContinueLastRun() {
  if (runs_->CollectionInProgress()) return;
  std::optional<UnfinishedRun> run = runs_->LastUnfinishedRun();
  if (!run) {
    UpdateContinueButton();
    return;
  }
  // The conditions and fields of that run; the field boxes switch the list's columns.
  ProfileFile profile;
  ApplyRunConditions(profile, run->conditions);
  WriteConditions(LoadConditions(profile));
  WriteFieldChoices(LoadFieldChoices(profile));
  StartRun(std::move(run));
}

void ControlCentre::ClearHistory() {
  if (runs_->CollectionInProgress() || runs_->TaobaoInProgress()) return;
  if (!Messages().Question(this, ApplicationCaption(),
                           U("确定要清除采集历史吗？\n所有商品的首次采集时间、价格和佣金的记录，以及未完成的采集，"
                             "都将被删除，无法恢复。"))) {
    return;
  }
  if (runs_->ClearHistory()) Messages().Information(this, ApplicationCaption(), U("采集历史已清除。"));
  UpdateContinueButton();
}

void ControlCentre::UpdateContinueButton() {
  // During a run the button is off anyway; its end looks again (the run is
  // over for the window before its worker has quite ended).
  if (!start_->isEnabled()) return;
  canContinue_ = runs_->LastUnfinishedRun().has_value();
  continue_->setEnabled(canContinue_ && start_->isEnabled());
}

bool ControlCentre::CheckApiFields(std::string* adZone) {
  std::string pidError;
  const auto pid = api::ParsePid(ToGbk(pid_->text()), &pidError);
  if (!pid) {
    Messages().Information(this, ApplicationCaption(),
                           U("开放平台 API 需要 mm_A_B_C 形式的 PID。\n") + QString::fromStdString(pidError));
    pid_->setFocus();
    pid_->selectAll();
    return false;
  }
  if (platform_->AppKeyEdit()->text().trimmed().isEmpty()) {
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

void ControlCentre::StartApiRun(const Conditions& conditions) {
  std::string adZone;
  if (!CheckApiFields(&adZone)) return;
  const api::OpenPlatformSettings settings = platform_->ReadSettings();
  api::ApiSearchSetup setup;
  setup.conditions = conditions;
  setup.columns = ColumnsForChoices(ReadFieldChoices());
  setup.credentials.gateway = runs_->GatewayAddress();
  setup.credentials.appKey = settings.appKey;
  setup.credentials.secret = platform_->Secret().toStdString();
  setup.credentials.signMethod = settings.signMethod;
  setup.method = settings.method;
  setup.materialId = settings.materialId;
  std::string error;
  if (!api::CheckApiSetup(setup, &error)) {
    Messages().Information(this, ApplicationCaption(), QString::fromStdString(error));
    return;
  }
  // Conditions the API cannot ask for, and columns its answers leave
  // empty, are named once, before the run; the run does not repeat them.
  if (const std::string warning = api::StartWarning(setup); !warning.empty()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(warning));
  }
  setup.startWarningShown = true;
  if (runs_->StartApiCollection(std::move(setup), onlyNew_->isChecked())) SetRunControlsEnabled(false);
}

void ControlCentre::TestConnection() {
  std::string adZone;
  if (!CheckApiFields(&adZone)) return;
  const api::OpenPlatformSettings settings = platform_->ReadSettings();
  api::ApiCredentials credentials;
  credentials.appKey = settings.appKey;
  credentials.secret = platform_->Secret().toStdString();
  credentials.signMethod = settings.signMethod;
  // One row of the search the conditions ask for.
  api::ApiParams params = api::PlanSearch(ReadConditions(), settings.materialId).params;
  params["adzone_id"] = adZone;
  params["page_no"] = "1";
  params["page_size"] = "1";
  if (runs_->TestApiConnection(std::move(credentials), settings.method, std::move(params))) {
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
    platform_->SetTesting(false);
    Messages().Information(this, U("测试连接"), text);
  });
}

void ControlCentre::PauseOrResume() {
  if (!runs_->IsPaused()) {
    runs_->Pause();
    pause_->setText(U("恢复采集"));
    EnableExportButtons(true);
  } else {
    runs_->Resume();
    pause_->setText(U("暂停采集"));
    EnableExportButtons(false);
  }
}

void ControlCentre::StopRun() {
  if (!Messages().Question(this, U("(☆＿☆)"), U("确定要停止采集了么？"))) return;
  // The run may have ended while the question was open: nothing to stop.
  if (!runs_->CollectionInProgress()) return;
  if (runs_->IsPaused()) pause_->setText(U("暂停采集"));
  pause_->setEnabled(false);
  stop_->setEnabled(false);
  runs_->StopCollection();
}

void ControlCentre::ToTrayClicked(bool checked) {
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
  if (placed_) return;
  placed_ = true;
  adjustSize();
  PlaceBesideOwner();
}

void ControlCentre::PlaceAt(const QPoint& topLeft) {
  placed_ = true;
  move(topLeft);
}

void ControlCentre::PlaceBesideOwner() {
  // Opens beside the main window's list, not over it: right of it, else left
  // of it, else both windows side by side when the screen holds them, else at
  // the screen's right edge.
  QWidget* owner = parentWidget();
  const QScreen* screen = owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QRect mainFrame = owner->frameGeometry();
  const QSize own = frameGeometry().size();
  const int gap = 4;
  int x = 0;
  if (mainFrame.right() + gap + own.width() <= area.right()) {
    x = mainFrame.right() + gap;
  } else if (mainFrame.left() - gap - own.width() >= area.left()) {
    x = mainFrame.left() - gap - own.width();
  } else if (mainFrame.width() + gap + own.width() <= area.width()) {
    const int left = area.left() + (area.width() - mainFrame.width() - gap - own.width()) / 2;
    owner->move(owner->pos() + QPoint(left - mainFrame.left(), 0));
    mainFrame = owner->frameGeometry();
    x = mainFrame.right() + gap;
  } else {
    x = area.right() + 1 - own.width();
  }
  const int y = qBound(area.top(), mainFrame.top(), qMax(area.top(), area.bottom() - own.height()));
  move(QPoint(qMax(area.left(), x), y) + (pos() - frameGeometry().topLeft()));
}

void ControlCentre::keyPressEvent(QKeyEvent* event) {
  // "开始采集" is the window's default button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && start_->isEnabled()) {
    StartRun();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ControlCentre::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  // Keys without a character (arrows, Delete, ...) and the window's own keys pass.
  if (text.isEmpty()) return false;
  // So do the editing shortcuts; pasted text is checked when the query is built.
  for (QKeySequence::StandardKey shortcut : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Paste,
                                             QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo}) {
    if (key->matches(shortcut)) return false;
  }
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  const char32_t character = key->key() == Qt::Key_Backspace ? kBackspaceKey : text.toUcs4().value(0);
  const std::string fieldText = ToGbk(edit->text());
  const KeyDecision decision = edit->property("keyFilter").toString() == QLatin1String(kDecimalFilter)
                                   ? EditPressDecision(fieldText, character)
                                   : TotalPressDecision(fieldText, character);
  switch (decision) {
    case KeyDecision::Accept:
      return false;
    case KeyDecision::Refuse:
      return true;
    case KeyDecision::RefuseWithBeep:
      Messages().Beep();
      return true;
  }
  return false;
}

}  // namespace quellix
