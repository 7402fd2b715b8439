/*
 * Lets the user choose search conditions and data fields, and starts, pauses and stops a
 * collection run on a worker thread. The constructor fills the widgets from the profile and the
 * destructor writes them back. StartClick turns the widgets into a CollectionSetup, locks the
 * controls and starts a TTaokeThread, whose signals ConnectRun leads to the main window, not to
 * this form. Pause, stop and abort go the other way, through the control object in main_->Fetch(),
 * which the worker is given too. AbortRunForClose has to keep delivering the worker's blocking
 * signals while it waits for the thread.
 */
#include "gui/collect/TCondForm.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <cstdio>

#include "core/collect/CollectionRun.h"
#include "core/collect/KeyFilter.h"
#include "core/collect/SearchQuery.h"
#include "gui/app/GbkText.h"
#include "gui/app/MessageSeam.h"
#include "gui/app/ResultListModel.h"
#include "gui/app/ResultListView.h"
#include "gui/app/TForm1.h"
#include "gui/collect/CreditPictures.h"
#include "gui/collect/TTaokeThread.h"
#include "gui/export/SaveDialog.h"

namespace quellix {
namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

constexpr int kRangeEditWidth = 58;
constexpr int kListWidth = 176;
// How long closing the program waits for a worker whose transfers were abandoned.
constexpr int kCloseWaitMs = 2000;

// These names are stored in the "keyFilter" property of the range fields. eventFilter compares
// only with kDecimalFilter, so a field with another value gets the whole-number rule.
const char* const kDecimalFilter = "EditPress";
const char* const kWholeFilter = "m_TotalPress";

QComboBox* MakeList(QWidget* parent, const char* name, int visibleRows) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setEditable(false);
  list->setMaxVisibleItems(visibleRows);
  return list;
}

std::string Trimmed(const std::string& text) {
  // Only spaces are removed, not tabs. For "  ab " first is 2 and last is 3, so substr(2, 2) gives
  // "ab"; a text of spaces alone gives an empty string.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

TCondForm::TCondForm(TForm1* main)
    : QWidget(main, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main_(main),
      profile_(main->Paths().configFile) {
  setObjectName(QStringLiteral("TCondForm"));
  setWindowTitle(U("淘客采集控制中心"));
  m_savedlg_ = new SaveDialog(this);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(8);
  root->setSizeConstraint(QLayout::SetFixedSize);
  root->addWidget(BuildConditionGroup());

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
  connect(toTray_, &QCheckBox::clicked, this, [this](bool checked) { toTrayClick(checked); });
  right->addWidget(toTray_, 0, Qt::AlignRight);
  right->addStretch(1);
  root->addLayout(right);

  main_->SetControlCentre(this);

  // FormCreate
  profile_.Load();
  WriteConditions(LoadConditions(profile_));
  // The toggled connections already exist here, so an optional box that becomes ticked reports to
  // the main window through Checked. The optional boxes start unticked, and one that stays so
  // emits nothing.
  WriteFieldChoices(LoadFieldChoices(profile_));
  CentreNumberEdits();
  SetRunControlsEnabled(true);
  // Has to follow SetRunControlsEnabled(true), which enables the export buttons along with the
  // rest.
  EnableExportButtons(false);
  // WM_SHOW_CONTROL_CENTRE
  QMetaObject::invokeMethod(main_, &TForm1::ShowControlCentre, Qt::QueuedConnection);
}

// The child widgets can still be read here, because the QWidget base destructor deletes them after
// this body. A failed save is only printed to stderr.
TCondForm::~TCondForm() {
  // FormDestroy
  SaveConditions(profile_, ReadConditions());
  SaveFieldChoices(profile_, ReadFieldChoices());
  std::string error;
  if (!profile_.Save(&error)) std::fprintf(stderr, "quellix: %s\n", error.c_str());
}

// ---- Building ------------------------------------------------------------------------

QGroupBox* TCondForm::BuildConditionGroup() {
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

  m_key_ = new QLineEdit(conditionGroup_);
  m_key_->setObjectName(QStringLiteral("m_key"));
  addRow("关键字", m_key_);

  // m_cid2_ is a hidden twin of m_cid_: its entry i holds the id of the category whose caption is
  // entry i there. One loop fills both, and the connection below makes m_cid2_ follow each change
  // of selection.
  m_cid_ = MakeList(conditionGroup_, "m_cid", 20);
  m_cid2_ = MakeList(conditionGroup_, "m_cid2", 20);
  m_cid2_->hide();
  for (const Category& category : Categories()) {
    m_cid_->addItem(FromGbk(category.caption));
    m_cid2_->addItem(FromGbk(category.id));
  }
  connect(m_cid_, &QComboBox::currentIndexChanged, m_cid2_, &QComboBox::setCurrentIndex);
  addRow("商品类目", m_cid_);

  m_sort_ = MakeList(conditionGroup_, "m_sort", 10);
  for (const std::string& sort : SortOrders()) m_sort_->addItem(FromGbk(sort));
  addRow("排序方式", m_sort_);

  m_sc_ = MakeList(conditionGroup_, "m_sc", 14);
  m_ec_ = MakeList(conditionGroup_, "m_ec", 14);
  for (QComboBox* credit : {m_sc_, m_ec_}) {
    credit->setIconSize(QSize(kCreditPictureWidth, kCreditPictureHeight));
    for (int i = 0; i < kCreditLevelCount; ++i) credit->addItem(QIcon(CreditLevelPicture(i)), QString());
  }
  addRow("最低信用", m_sc_);
  addRow("最高信用", m_ec_);

  // The two QLineEdit pointers are passed by reference, so a call assigns the members themselves.
  // Each field carries its filter name as a property and has this form as its event filter, which
  // is how eventFilter tells decimal from whole-number fields.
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
  rangeRow("佣金比率", m_scom_, "m_scom", m_ecom_, "m_ecom", "%", true);
  rangeRow("30天推广", m_st_, "m_st", m_et_, "m_et", "件", false);
  rangeRow("价格范围", m_sp_, "m_sp", m_ep_, "m_ep", "元", true);

  auto* pidLine = new QHBoxLayout();
  pidLine->setSpacing(4);
  m_pid_ = new QLineEdit(conditionGroup_);
  m_pid_->setObjectName(QStringLiteral("m_pid"));
  auto* pidButton = new QPushButton(U("…"), conditionGroup_);
  pidButton->setObjectName(QStringLiteral("m_pidbut"));
  pidButton->setFixedWidth(28);
  connect(pidButton, &QPushButton::clicked, this, [this] { m_pidbutClick(); });
  pidLine->addWidget(m_pid_, 1);
  pidLine->addWidget(pidButton);
  addRowLayout("淘 客 PID", pidLine);

  // Half-width input: no input method in the number fields and the PID.
  for (QLineEdit* edit : {m_scom_, m_ecom_, m_st_, m_et_, m_sp_, m_ep_, m_pid_}) {
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  }

  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  // serviceBoxes_ keeps the order of ServiceFlags, because ReadConditions and WriteConditions pair
  // box i with flag i. The boxes get their place in the layouts below by name.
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
  m_loc_ = MakeList(conditionGroup_, "m_loc", 20);
  for (const std::string& location : Locations()) m_loc_->addItem(FromGbk(location));
  locLine->addWidget(m_loc_, 1);
  locLine->addWidget(boxNamed("m_7days"));
  addRowLayout("所在地区", locLine);

  auto* pageLine = new QHBoxLayout();
  pageLine->setSpacing(8);
  m_pagesize_ = MakeList(conditionGroup_, "m_pagesize", 16);
  for (int i = 0; i < kPageCountChoices; ++i) m_pagesize_->addItem(FromGbk(PageCountCaption(i)));
  auto* jiangyou = new QPushButton(U("打酱油路过"), conditionGroup_);
  jiangyou->setObjectName(QStringLiteral("m_jiangyou"));
  jiangyou->setToolTip(U("酱油按钮，为了使界面看起来整齐些而使用的"));
  connect(jiangyou, &QPushButton::clicked, this, [this] { m_jiangyouClick(); });
  pageLine->addWidget(m_pagesize_, 1);
  pageLine->addWidget(jiangyou);
  addRowLayout("采集数量", pageLine);

  auto* services = new QGridLayout();
  services->setHorizontalSpacing(10);
  services->setVerticalSpacing(4);
  const char* const serviceOrder[2][3] = {{"m_overseas", "m_mall", "m_vip"}, {"m_real", "m_30day", "m_cash"}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) services->addWidget(boxNamed(serviceOrder[r][c]), r, c);
  }
  // The services span both columns of the next row. row++ leaves row at the empty one after it,
  // which takes up spare height and keeps the fields together at the top.
  grid->addLayout(services, row++, 0, 1, 2);
  grid->setRowStretch(row, 1);

  for (QComboBox* list : {m_cid_, m_sort_, m_sc_, m_ec_}) list->setMinimumWidth(kListWidth);
  return conditionGroup_;
}

QGroupBox* TCondForm::BuildFieldGroup() {
  auto* group = new QGroupBox(U("需要采集的数据"), this);
  group->setObjectName(QStringLiteral("Collection"));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(5);
  const struct {
    ItemField field;
    const char* hint;
  } hints[] = {{8, "非推广链接，而是普通的商品地址"},
               {9, "这是普通的店铺地址，不是推广链接"},
               {10, "商品推广链接"},
               {23, "店铺推广链接"}};
  // Other methods use the field number as an index into fieldBoxes_, so the catalogue has to list
  // the fields in order from 0 without gaps.
  for (const FieldInfo& info : FieldCatalogue()) {
    auto* box = new QCheckBox(FromGbk(info.boxCaption), group);
    box->setObjectName(QString::fromStdString(info.boxName));
    box->setProperty("field", info.index);
    for (const auto& hint : hints) {
      if (hint.field == info.index) box->setToolTip(U(hint.hint));
    }
    // A fixed field is shown ticked and disabled, and without a connection it does not report to
    // Checked.
    if (info.fixed) {
      box->setChecked(true);
      box->setEnabled(false);
    } else {
      connect(box, &QCheckBox::toggled, this, [this, box](bool checked) { Checked(box, checked); });
    }
    grid->addWidget(box, info.index / 3, info.index % 3);
    fieldBoxes_.push_back(box);
  }
  return group;
}

QGroupBox* TCondForm::BuildRunGroup() {
  auto* group = new QGroupBox(U("控制操作"), this);
  group->setObjectName(QStringLiteral("RunGroup"));
  auto* column = new QVBoxLayout(group);
  column->setSpacing(5);
  start_ = new QPushButton(U("开始采集"), group);
  start_->setObjectName(QStringLiteral("start"));
  // Qt acts on a default button only inside a QDialog; in this QWidget, keyPressEvent starts the
  // run on Enter.
  start_->setDefault(true);
  timeOut_ = new QPushButton(U("暂停采集"), group);
  timeOut_->setObjectName(QStringLiteral("Time_out"));
  stop_ = new QPushButton(U("停止采集"), group);
  stop_->setObjectName(QStringLiteral("Stop"));
  connect(start_, &QPushButton::clicked, this, [this] { StartClick(); });
  connect(timeOut_, &QPushButton::clicked, this, [this] { Time_outClick(); });
  connect(stop_, &QPushButton::clicked, this, [this] { StopClick(); });
  for (QPushButton* button : {start_, timeOut_, stop_}) {
    button->setMinimumWidth(96);
    column->addWidget(button);
  }
  return group;
}

QGroupBox* TCondForm::BuildExportGroup() {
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
  return exportGroup_;
}

void TCondForm::CentreNumberEdits() {
  for (QLineEdit* edit : {m_scom_, m_ecom_, m_st_, m_et_, m_sp_, m_ep_, m_pid_}) edit->setAlignment(Qt::AlignCenter);
}

// ---- Conditions and choices ---------------------------------------------------------

Conditions TCondForm::ReadConditions() const {
  Conditions c;
  c.keyword = ToGbk(m_key_->text());
  c.categoryIndex = m_cid_->currentIndex();
  c.sortIndex = m_sort_->currentIndex();
  c.minCreditIndex = m_sc_->currentIndex();
  c.maxCreditIndex = m_ec_->currentIndex();
  c.minCommissionRate = ToGbk(m_scom_->text());
  c.maxCommissionRate = ToGbk(m_ecom_->text());
  c.minPromotion = ToGbk(m_st_->text());
  c.maxPromotion = ToGbk(m_et_->text());
  c.minPrice = ToGbk(m_sp_->text());
  c.maxPrice = ToGbk(m_ep_->text());
  c.pid = ToGbk(m_pid_->text());
  c.locationIndex = m_loc_->currentIndex();
  c.pageSizeIndex = m_pagesize_->currentIndex();
  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  for (std::size_t i = 0; i < flags.size(); ++i) c.*(flags[i].member) = serviceBoxes_[i]->isChecked();
  return c;
}

void TCondForm::WriteConditions(const Conditions& c) {
  m_key_->setText(FromGbk(c.keyword));
  m_cid_->setCurrentIndex(c.categoryIndex);
  m_sort_->setCurrentIndex(c.sortIndex);
  m_sc_->setCurrentIndex(c.minCreditIndex);
  m_ec_->setCurrentIndex(c.maxCreditIndex);
  m_scom_->setText(FromGbk(c.minCommissionRate));
  m_ecom_->setText(FromGbk(c.maxCommissionRate));
  m_st_->setText(FromGbk(c.minPromotion));
  m_et_->setText(FromGbk(c.maxPromotion));
  m_sp_->setText(FromGbk(c.minPrice));
  m_ep_->setText(FromGbk(c.maxPrice));
  m_pid_->setText(FromGbk(c.pid));
  m_loc_->setCurrentIndex(c.locationIndex);
  m_pagesize_->setCurrentIndex(c.pageSizeIndex);
  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  for (std::size_t i = 0; i < flags.size(); ++i) serviceBoxes_[i]->setChecked(c.*(flags[i].member));
}

FieldChoices TCondForm::ReadFieldChoices() const {
  FieldChoices choices;
  for (ItemField f = kFirstOptionalField; f < kFieldCount; ++f) {
    choices.Set(f, fieldBoxes_[static_cast<std::size_t>(f)]->isChecked());
  }
  return choices;
}

void TCondForm::WriteFieldChoices(const FieldChoices& choices) {
  for (ItemField f = kFirstOptionalField; f < kFieldCount; ++f) {
    fieldBoxes_[static_cast<std::size_t>(f)]->setChecked(choices.IsOn(f));
  }
}

void TCondForm::Checked(QCheckBox* box, bool checked) {
  const ItemField field = box->property("field").toInt();
  main_->ApplyFieldBox(Field(field).boxCaption, checked);
}

// ---- Enabling -------------------------------------------------------------------------

void TCondForm::EnableFieldChoices(bool enabled) {
  // The loop begins at kFirstOptionalField, so boxes with lower numbers keep the state
  // BuildFieldGroup gave them when the controls are enabled again.
  for (ItemField f = kFirstOptionalField; f < kFieldCount; ++f) {
    fieldBoxes_[static_cast<std::size_t>(f)]->setEnabled(enabled);
  }
}

void TCondForm::EnableConditionControls(bool enabled) {
  for (QWidget* control : conditionGroup_->findChildren<QWidget*>()) control->setEnabled(enabled);
}

void TCondForm::EnableExportButtons(bool enabled) {
  for (QWidget* control : exportGroup_->findChildren<QWidget*>()) control->setEnabled(enabled);
}

// True is the idle state and false the running one, with start the opposite of pause and stop. The
// export buttons follow the same flag, so a caller that wants them otherwise sets them afterwards,
// as the constructor and Time_outClick do.
void TCondForm::SetRunControlsEnabled(bool enabled) {
  EnableFieldChoices(enabled);
  EnableConditionControls(enabled);
  EnableExportButtons(enabled);
  start_->setEnabled(enabled);
  stop_->setEnabled(!enabled);
  timeOut_->setEnabled(!enabled);
}

// ---- Small buttons -----------------------------------------------------------------------

void TCondForm::m_pidbutClick() {
  Messages().Information(this, ApplicationCaption(), U("\\♀（￣▽￣）／请填入你的PID，留默认的话就会便宜作者的了"));
  m_pid_->setFocus();
}

void TCondForm::m_jiangyouClick() {
  Messages().Information(this, ApplicationCaption(), U("其实没什么，只是来打打酱油，你继续吧\\(^o^)/~"));
}

// ---- The run ------------------------------------------------------------------------------

bool TCondForm::RunInProgress() const {
  // The worker is deleted after it finishes, so thread_ has to be tested before it is asked
  // anything.
  return thread_ && !thread_->isFinished();
}

QThread* TCondForm::CurrentWorker() const {
  return thread_.data();
}

void TCondForm::StartClick() {
  if (RunInProgress()) return;

  // The trimmed PID goes back into the field before ReadConditions runs, so the conditions of this
  // run and the saved profile get the trimmed text too. A PID of spaces alone counts as empty and
  // starts nothing.
  const std::string pid = Trimmed(ToGbk(m_pid_->text()));
  m_pid_->setText(FromGbk(pid));
  if (pid.empty()) {
    Messages().Information(this, ApplicationCaption(), U("请输入PID"));
    m_pid_->setFocus();
    return;
  }

  Conditions conditions = ReadConditions();
  // This call can change conditions. The fields below are therefore written back from it even when
  // the query failed, and the same object later goes into the setup.
  const SearchQuery query = BuildSearchQuery(conditions);
  // The ranges are put in order in the window itself, also up to a field that did not convert.
  m_sc_->setCurrentIndex(conditions.minCreditIndex);
  m_ec_->setCurrentIndex(conditions.maxCreditIndex);
  m_scom_->setText(FromGbk(conditions.minCommissionRate));
  m_ecom_->setText(FromGbk(conditions.maxCommissionRate));
  m_st_->setText(FromGbk(conditions.minPromotion));
  m_et_->setText(FromGbk(conditions.maxPromotion));
  m_sp_->setText(FromGbk(conditions.minPrice));
  m_ep_->setText(FromGbk(conditions.maxPrice));
  if (!query.ok()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(query.error->message));
    // The error names its control by object name, and only a QLineEdit is looked for; otherwise
    // the message alone is shown. Nothing has been locked yet, so the user can correct the field
    // and start again.
    if (auto* field = findChild<QLineEdit*>(QString::fromStdString(query.error->control))) {
      field->setFocus();
      field->selectAll();
    }
    return;
  }

  CollectionSetup setup = MakeCollectionSetup(conditions, query.query, main_->Columns(), main_->HostSettings());
  // Read here because setup is moved into the thread further down.
  main_->SetSearchBaseUrl(setup.searchBaseUrl);
  main_->EnableListButtons(false);
  SetRunControlsEnabled(false);
  main_->Tab2()->setEnabled(false);
  main_->setWindowTitle(
      U("软件正在采集当中,你有权保持沉默,但你所做的每件事都影响不了软件工作(停止的不算),人类是阻止不了软件的了。。"));

  // The control object serves one run after another, so it is reset before the new worker exists
  // and can look at it.
  main_->Fetch()->control.ResetForRun();
  timeOut_->setText(U("暂停采集"));
  auto* thread = new TTaokeThread(std::move(setup), main_->Fetch());
  // Connected before start(), because a signal emitted without a connection is lost and the worker
  // may emit runStarted at once.
  ConnectRun(thread);
  thread_ = thread;
  thread->start();
}

// Apart from finished, the signals are handled with main as context object, so the handlers run in
// the window thread. runStarted and rowFinished block the worker until their handler is done; the
// others are queued and let it go on. All of these are posted to the same object from one thread
// and are handled in the order they were emitted.
void TCondForm::ConnectRun(TTaokeThread* thread) {
  TForm1* main = main_;
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  // Blocking, so the old rows are gone before the worker can send the first new one.
  connect(
      thread, &TTaokeThread::runStarted, main,
      [main](int progressMaximum) {
        main->Model()->Clear();
        main->Progress()->setRange(0, progressMaximum);
        main->Progress()->setValue(0);
        main->SetCounterText(QStringLiteral("0/0"));
      },
      Qt::BlockingQueuedConnection);
  // row and rows are pointers from the worker, which stands still until this handler returns, so
  // they can be used without a lock. The handler appends a copy of the row and sends the new row
  // count back through rows. With a queued connection the worker would go on before the count was
  // filled in.
  connect(
      thread, &TTaokeThread::rowFinished, main,
      [main](const ItemRow* row, int* rows) {
        ItemRow added = *row;
        added.ticked = true;
        added.highlighted = false;
        main->Model()->AppendRow(std::move(added));
        const int last = main->Model()->RowCount() - 1;
        ResultListView* list = main->List();
        // columnAt(0) is the column at the left edge of the view, so a list scrolled to the right
        // does not jump back to its first column. It gives -1 when no column is there, hence qMax.
        const int column = qMax(0, list->columnAt(0));
        list->scrollTo(main->Model()->index(last, column), QAbstractItemView::EnsureVisible);
        *rows = main->Model()->RowCount();
      },
      Qt::BlockingQueuedConnection);
  connect(
      thread, &TTaokeThread::counterChanged, main,
      [main](int rows) { main->SetCounterText(QStringLiteral("%1/%2").arg(rows).arg(rows)); }, Qt::QueuedConnection);
  connect(
      thread, &TTaokeThread::trayHintChanged, main, [main](const QString& hint) { main->Tray()->setToolTip(hint); },
      Qt::QueuedConnection);
  connect(
      thread, &TTaokeThread::progressStepped, main,
      [main] { main->Progress()->setValue(main->Progress()->value() + 1); }, Qt::QueuedConnection);
  // Queued behind the worker's earlier signals, so the last counter and progress updates are shown
  // before the end of the run is handled.
  connect(
      thread, &TTaokeThread::runEnded, main,
      [main](bool withData) {
        if (withData) {
          main->WM_RUN_FINISHED();
        } else {
          main->WM_RUN_NO_DATA();
        }
      },
      Qt::QueuedConnection);
}

// The pause state is kept in the control object, and the caption only follows it. While paused,
// the rows so far can be exported, but conditions and field choices stay locked, since the run
// goes on with the setup it was started with.
void TCondForm::Time_outClick() {
  RunControl& control = main_->Fetch()->control;
  if (!control.IsPaused()) {
    control.Pause();
    timeOut_->setText(U("恢复采集"));
    main_->SetCounterText(U("已暂停采集"));
    EnableExportButtons(true);
  } else {
    control.Resume();
    timeOut_->setText(U("暂停采集"));
    main_->SetCounterText(U("已恢复采集"));
    EnableExportButtons(false);
  }
}

// Asks the worker to stop but does not wait for it. Pause and stop are disabled first, so the
// request is not repeated or followed by a pause; the worker reports its end through runEnded.
void TCondForm::StopClick() {
  if (!Messages().Question(this, U("(☆＿☆)"), U("确定要停止采集了么？"))) return;
  RunControl& control = main_->Fetch()->control;
  // A stopped run does not pass through the resume branch of Time_outClick, so the caption is put
  // back here.
  if (control.IsPaused()) timeOut_->setText(U("暂停采集"));
  main_->setWindowTitle(U("正在停止当中……"));
  timeOut_->setEnabled(false);
  stop_->setEnabled(false);
  control.RequestStop();
}

// Returns true when no worker is running any more, and false when one was left behind after the
// deadline.
bool TCondForm::AbortRunForClose() {
  if (!RunInProgress()) return true;
  main_->Fetch()->control.RequestAbort();
  // The worker may be waiting for the window thread to take a row: those
  // hand-overs (and only those) are carried out while it winds down.
  QDeadlineTimer deadline(kCloseWaitMs);
  // Each turn delivers the calls posted to main_ and then waits up to 20 ms for the thread, which
  // makes about 100 turns in 2000 ms. One long wait would use up the whole deadline if the worker
  // sat in rowFinished, since that signal blocks until its handler has run. Input events are not
  // delivered here.
  while (thread_ && !thread_->isFinished() && !deadline.hasExpired()) {
    QCoreApplication::sendPostedEvents(main_, QEvent::MetaCall);
    thread_->wait(QDeadlineTimer(20));
  }
  if (thread_ && !thread_->isFinished()) {
    // Still inside a call that cannot be abandoned: it is left to end on its
    // own. It holds its own share of the fetcher, and the windows it reports
    // to disconnect from it as they go.
    thread_->disconnect();
    thread_ = nullptr;
    return false;
  }
  return true;
}

// Connected to clicked, which setChecked does not emit, so UntickToTray does not lead back here.
void TCondForm::toTrayClick(bool checked) {
  if (!checked) return;
  hide();
  if (QWidget* panel = main_->TaobaoPanel()) panel->hide();
  main_->EnterTray();
}

void TCondForm::UntickToTray() {
  const QSignalBlocker quiet(toTray_);
  toTray_->setChecked(false);
}

// ---- Window events --------------------------------------------------------------------

void TCondForm::closeEvent(QCloseEvent* event) {
  // FormClose: "显示控制中心" brings the window back.
  main_->SetShowControlCentreEnabled(true);
  // The constructor sets no WA_DeleteOnClose, so closing only hides the window: the entered values
  // stay, and a run goes on reporting to the main window.
  event->accept();
}

void TCondForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show centres the window; later ones leave it where the user moved it.
  if (placed_) return;
  placed_ = true;
  // Opens centred on the main window.
  adjustSize();
  const QRect mainFrame = main_->frameGeometry();
  // move() takes the upper left corner, so half the frame size is taken off: a centre at (800,
  // 500) and a frame of 600 by 480 give (500, 260).
  move(mainFrame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

// The start button is disabled during a run, and Enter then goes to the base class. eventFilter
// lets Enter pass, so it can also start a run from a range field.
void TCondForm::keyPressEvent(QKeyEvent* event) {
  // "开始采集" is the window's default button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && start_->isEnabled()) {
    StartClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Returning true drops the key, false lets the field have it. Only key presses are judged, so text
// set by WriteConditions or StartClick is not filtered.
bool TCondForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  // Keys without a character (arrows, Delete, ...) and the window's own keys pass.
  if (text.isEmpty()) return false;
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
  // Backspace is passed as its own constant, whatever text the key carries. Otherwise toUcs4 gives
  // the first whole character, even one that takes two QChars.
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
