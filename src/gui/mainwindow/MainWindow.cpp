/*
 * Builds the main window: a tab with the result list and its button bar, a tab for the Taobao
 * panel, the notice view, the context menu and the tray icon. Rows and ticks live in the
 * ResultListModel; the list commands change them there and then refresh the counter. ConnectRuns
 * ties the run controller's signals to the window: a start locks controls and resets the flags of
 * the last run, rows go into the model as they arrive, and the end of a collection leads to one of
 * the ShowRun methods, which tells the user and unlocks the window. The flags stopAsked_,
 * closing_, inTray_ and centreClosed_ carry state from one handler to another.
 */
#include "gui/mainwindow/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/common/AppIcon.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/mainwindow/NoticeView.h"
#include "gui/mainwindow/ResultListView.h"
#include "gui/run/ResultListModel.h"
#include "gui/run/RunController.h"
#include "gui/run/RunLogWindow.h"

namespace quellix {
namespace {

constexpr int kClientWidth = 835;
constexpr int kClientHeight = 577;
constexpr int kMargin = 3;
constexpr int kBarHeight = 24;
constexpr int kListButtonWidth = 40;
constexpr int kCounterWidth = 77;
constexpr int kHelpWidth = 44;
constexpr int kShowCondWidth = 96;

QString RunningCaption() {
  return U("软件正在采集当中,你有权保持沉默,但你所做的每件事都影响不了软件工作(停止的不算),人类是阻止不了软件的了。。");
}

QString CounterText(int ticked, int rows) {
  return QStringLiteral("%1/%2").arg(ticked).arg(rows);
}

}  // namespace

MainWindow::MainWindow(const StartupOptions& options, ResultListModel* list, RunController* runs, QWidget* parent)
    : QWidget(parent), options_(options), runs_(runs), model_(list) {
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(ProductLine());
  setWindowIcon(AppIcon());

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  root->setSpacing(2);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  listPage_ = BuildListPage();
  taobaoPage_ = new QWidget(pages_);
  taobaoPage_->setObjectName(QStringLiteral("Tab2"));
  auto* tab2Layout = new QVBoxLayout(taobaoPage_);
  tab2Layout->setContentsMargins(0, 0, 0, 0);
  pages_->addTab(listPage_, U("采集淘宝客商品推广信息"));
  pages_->addTab(taobaoPage_, U("采集淘宝网商品信息"));
  QFont tabFont = pages_->tabBar()->font();
  tabFont.setBold(true);
  pages_->tabBar()->setFont(tabFont);
  for (int i = 0; i < pages_->count(); ++i) pages_->tabBar()->setTabTextColor(i, QColor(0x10, 0x3C, 0xB4));
  // Connected after the first two tabs are in place: adding the first tab already emits
  // currentChanged, and TabChanged would then ask for the control centre during construction.
  connect(pages_, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
  root->addWidget(pages_, 1);
  root->addWidget(new NoticeView(options_.paths, options_.hosts, this));

  BuildContextMenu();
  BuildTray();
  // Comes after the pages, the menu and the tray exist, since the handlers use list_, progress_
  // and tray_ without a null check.
  ConnectRuns();

  resize(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the client area in the part of the screen that taskbars leave free. With 1920 x 1040
    // free from the origin, the centres are (959, 519) and (417, 288), so the window goes to (542,
    // 231).
    move(screen->availableGeometry().center() - rect().center());
  }
}

MainWindow::~MainWindow() = default;

// The constructor colours only the tabs it adds itself; a page added later gets the same colour
// here.
void MainWindow::AddPage(QWidget* page, const QString& caption) {
  const int index = pages_->addTab(page, caption);
  pages_->tabBar()->setTabTextColor(index, QColor(0x10, 0x3C, 0xB4));
}

QString MainWindow::ProductLine() {
  // The product name and version, then the credit and contact lines.
  return ApplicationCaption() +
         U(" — 淘宝客推广信息采集与导出工具 · Quellix 开发者出品 · 使用说明与联系方式请点“帮助”");
}

QWidget* MainWindow::BuildListPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("tab1"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  list_ = new ResultListView(page);
  list_->SetListModel(model_);
  connect(list_, &ResultListView::listClicked, this, [this] { UpdateCounter(); });
  connect(list_, &ResultListView::listDoubleClicked, this, [this] { ToggleRowUnderMouse(); });
  connect(list_, &ResultListView::deleteKeyReleased, this, [this] { HighlightCommand(3); });
  // listMenu_ does not exist yet at this point. The handler reads it when the signal arrives, by
  // which time BuildContextMenu has run.
  connect(list_, &ResultListView::contextMenuWanted, this, [this](QPoint globalPos) {
    if (PrepareContextMenu()) listMenu_->popup(globalPos);
  });
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
  layout->addWidget(list_, 1);

  auto* bar = new QWidget(page);
  bar->setObjectName(QStringLiteral("Panel4"));
  bar->setFixedHeight(kBarHeight);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(2);
  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {{"All", "全选"}, {"Inverse", "反选"}, {"Cancel", "取消"}, {"Del", "删除"}, {"Clear", "清空"}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(U(b.caption), bar);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setFixedSize(kListButtonWidth, kBarHeight);
    button->setEnabled(false);
    // The caption is the command: ListButtonClicked compares this text with its own literals, so a
    // caption changed in the table above must be changed there too.
    connect(button, &QPushButton::clicked, this, [this, button] { ListButtonClicked(button->text()); });
    barLayout->addWidget(button);
    listButtons_.push_back(button);
  }
  // Index 3 is the place of "删除" in the table above; reordering the table would make UpdateCounter
  // switch another button.
  deleteButton_ = listButtons_[3];

  counter_ = new QLabel(QStringLiteral("0/0"), bar);
  counter_->setObjectName(QStringLiteral("showmsg"));
  counter_->setFixedSize(kCounterWidth, kBarHeight);
  counter_->setAlignment(Qt::AlignCenter);
  counter_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QFont bold = counter_->font();
  bold.setBold(true);
  counter_->setFont(bold);
  barLayout->addWidget(counter_);

  progress_ = new QProgressBar(bar);
  progress_->setObjectName(QStringLiteral("m_progress"));
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setFixedHeight(kBarHeight - 6);
  barLayout->addWidget(progress_, 1);

  auto* help = new QPushButton(U("帮助"), bar);
  help->setObjectName(QStringLiteral("help"));
  help->setFixedSize(kHelpWidth, kBarHeight);
  help->setToolTip(U("不知怎么使用软件？那就看看说明书吧！"));
  connect(help, &QPushButton::clicked, this, [this] { OpenHelp(); });
  barLayout->addWidget(help);

  showCentre_ = new QPushButton(U("显示控制中心"), bar);
  showCentre_->setObjectName(QStringLiteral("m_showcond"));
  showCentre_->setFixedSize(kShowCondWidth, kBarHeight);
  showCentre_->setEnabled(false);
  connect(showCentre_, &QPushButton::clicked, this, [this] { ShowCentreClicked(); });
  barLayout->addWidget(showCentre_);

  // The log of the last run, when something failed in it.
  showLog_ = new QPushButton(U("查看日志"), bar);
  showLog_->setObjectName(QStringLiteral("m_showlog"));
  showLog_->setFixedHeight(kBarHeight);
  showLog_->setEnabled(false);
  connect(showLog_, &QPushButton::clicked, this, [this] { ShowRunLog(lastLog_); });
  barLayout->addWidget(showLog_);

  layout->addWidget(bar);
  return page;
}

void MainWindow::BuildContextMenu() {
  listMenu_ = new QMenu(this);
  listMenu_->setObjectName(QStringLiteral("PopupMenu2"));
  listMenu_->setToolTipsVisible(true);
  QMenu* open = listMenu_->addMenu(U("打开"));
  open->setObjectName(QStringLiteral("OpenMenu"));
  QMenu* copy = listMenu_->addMenu(U("复制"));
  copy->setObjectName(QStringLiteral("CopyMenu"));
  copy->setToolTipsVisible(true);
  QMenu* operate = listMenu_->addMenu(U("操作"));
  operate->setObjectName(QStringLiteral("OperateMenu"));
  for (const MenuEntry& entry : ContextMenuEntries()) {
    QMenu* menu = entry.group == MenuGroup::Open ? open : entry.group == MenuGroup::Copy ? copy : operate;
    QAction* action = menu->addAction(FromGbk(entry.caption));
    const QString group = entry.group == MenuGroup::Open   ? QStringLiteral("Open")
                          : entry.group == MenuGroup::Copy ? QStringLiteral("Copy")
                                                           : QStringLiteral("Operate");
    // The name is the group plus the entry's number, such as "Copy5" or "Open5".
    // PrepareContextMenu finds the actions again by these names.
    action->setObjectName(group + QString::number(entry.number));
    action->setData(entry.number);
    if (!entry.hint.empty()) {
      action->setToolTip(FromGbk(entry.hint));
      action->setStatusTip(FromGbk(entry.hint));
    }
    // The handlers capture this copy, because entry is a reference that ends with its pass through
    // the loop.
    const int number = entry.number;
    if (entry.group == MenuGroup::Open) {
      connect(action, &QAction::triggered, this, [this, number] { OpenCellAddress(number); });
    } else if (entry.group == MenuGroup::Copy) {
      connect(action, &QAction::triggered, this, [this, number] { CopyCell(number); });
    } else {
      connect(action, &QAction::triggered, this, [this, number] { HighlightCommand(number); });
    }
  }
}

void MainWindow::BuildTray() {
  tray_ = new QSystemTrayIcon(AppIcon(), this);
  tray_->setObjectName(QStringLiteral("m_tray"));
  tray_->setToolTip(ApplicationCaption());
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* showSoftware = trayMenu_->addAction(U("显示软件"));
  showSoftware->setObjectName(QStringLiteral("N1"));
  connect(showSoftware, &QAction::triggered, this, [this] { ShowFromTray(); });
  QAction* quit = trayMenu_->addAction(U("退出程序"));
  quit->setObjectName(QStringLiteral("N3"));
  connect(quit, &QAction::triggered, this, [this] { QuitFromTray(); });
  tray_->setContextMenu(trayMenu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
  });
}

void MainWindow::SetConvertPanel(QWidget* panel) {
  panel->setObjectName(QStringLiteral("Tab3"));
  AddPage(panel, U("转链"));
}

// The pointer is kept besides placing the panel in the tab's layout, so that EnterTray can hide
// the panel and RestoreFromTray can show it again.
void MainWindow::SetTaobaoPanel(QWidget* panel) {
  taobaoPanel_ = panel;
  taobaoPage_->layout()->addWidget(panel);
  panel->show();
}

// An affiliate run disables the Taobao page and a Taobao run disables the list page, so the two
// tabs are not worked at the same time. The affiliate side is unlocked in AfterRunEnded, the
// Taobao side directly in the taobaoEnded handler.
void MainWindow::ConnectRuns() {
  connect(runs_, &RunController::collectionStarting, this, [this] {
    // Both values describe a single run. Left over from the last one, they would make this run end
    // with the "stopped" or the "nothing new" message.
    stopAsked_ = false;
    nothingNewSeen_ = 0;
    // An empty log also disables the log button, so the previous run's log cannot be opened during
    // this one.
    KeepRunLog(RunLog());
    EnableListButtons(false);
    taobaoPage_->setEnabled(false);
    setWindowTitle(RunningCaption());
  });
  connect(runs_, &RunController::collectionStarted, this, [this](int total) {
    model_->StartRun();
    progress_->setRange(0, total);
    progress_->setValue(0);
    SetCounterText(QStringLiteral("0/0"));
  });
  connect(runs_, &RunController::rowAdded, this, [this](const ItemRow& row) {
    // The tick is asked for the position the new row is about to take, so NextPosition has to be
    // read before AppendRow adds the row.
    model_->AppendRow(row, runs_->TickOfRow(model_->NextPosition()));
    // Scrolling to the leftmost visible column keeps the horizontal position while the list
    // follows the newest row. columnAt gives -1 when no column is there, hence the lower limit of
    // 0.
    const int column = qMax(0, list_->columnAt(0));
    list_->scrollTo(model_->index(model_->RowCount() - 1, column), QAbstractItemView::EnsureVisible);
  });
  connect(runs_, &RunController::collectionProgressed, this, [this](const RunProgress& progress) {
    // While paused the counter keeps saying so; the item in progress still counts.
    if (!runs_->IsPaused()) SetCounterText(QStringLiteral("%1/%2").arg(progress.rows).arg(progress.rows));
    tray_->setToolTip(U("已采集 %1 条商品数据").arg(progress.rows));
    progress_->setValue(progress.done);
  });
  connect(runs_, &RunController::collectionEnded, this, [this](RunOutcome outcome, const RunLog& log) {
    // Stored before the outcome is handled, because ShowEndMessage passes lastLog_ on.
    KeepRunLog(log);
    // A run the user stopped says so, with the rows it kept.
    if (stopAsked_ && outcome != RunOutcome::Failed) {
      ShowRunStopped();
      return;
    }
    // A failed run gets here even after the user asked for a stop, so its error text is still
    // shown.
    switch (outcome) {
      case RunOutcome::Finished:
        ShowRunFinished();
        break;
      case RunOutcome::NoData:
        ShowRunWithoutData();
        break;
      case RunOutcome::Failed:
        ShowRunFailed(log.ErrorText());
        break;
      case RunOutcome::Incomplete:
        ShowRunIncomplete(log.Missing());
        break;
    }
  });
  connect(runs_, &RunController::pausedChanged, this, [this](bool paused) {
    // This text stays in the counter while paused, since the progress handler leaves the counter
    // alone then; after resuming, the next progress signal replaces it with numbers.
    SetCounterText(paused ? U("已暂停采集") : U("已恢复采集"));
    setWindowTitle(paused ? U("已暂停采集") : RunningCaption());
  });
  connect(runs_, &RunController::stopping, this, [this] {
    // Only noted here. The collectionEnded handler reads the flag when the run has really ended
    // and picks the message by it.
    stopAsked_ = true;
    setWindowTitle(U("正在停止当中……"));
  });
  // Used by ShowRunWithoutData, to tell a run that met only known items from one that found
  // nothing.
  connect(runs_, &RunController::nothingNewFound, this, [this](int seen) { nothingNewSeen_ = seen; });
  // The Taobao run keeps the list page disabled while it works.
  connect(runs_, &RunController::taobaoStarting, this, [this] {
    KeepRunLog(RunLog());
    listPage_->setEnabled(false);
    setWindowTitle(U("正在采集当中……"));
  });
  connect(runs_, &RunController::taobaoEnded, this, [this](const QString&, const RunLog& log) {
    KeepRunLog(log);
    listPage_->setEnabled(true);
    setWindowTitle(ProductLine());
  });
}

// ---- Result list ---------------------------------------------------------------

const std::vector<ItemRow>& MainWindow::Rows() const {
  return model_->Rows();
}

std::vector<std::size_t> MainWindow::TickedPositions() const {
  return model_->TickedPositions();
}

const std::vector<ColumnHeader>& MainWindow::Columns() const {
  return model_->Columns();
}

// Changes a copy of the columns and hands the whole set back through SetColumns. The call needs
// its namespace, because this method hides the free function of the same name.
void MainWindow::ApplyFieldBox(const std::string& boxCaption, bool checked) {
  std::vector<ColumnHeader> columns = model_->Columns();
  quellix::ApplyFieldBox(columns, boxCaption, checked);
  model_->SetColumns(std::move(columns));
}

void MainWindow::EnableListButtons(bool enabled) {
  for (QPushButton* button : listButtons_) button->setEnabled(enabled);
}

void MainWindow::SetCounterText(const QString& text) {
  counter_->setText(text);
}

void MainWindow::SetShowControlCentreEnabled(bool enabled) {
  showCentre_->setEnabled(enabled);
}

// centreClosed_ records that the user closed the centre, so that TabChanged does not bring it back
// on the next change of tab. ShowCentreClicked clears it.
void MainWindow::ControlCentreClosed() {
  centreClosed_ = true;
  showCentre_->setEnabled(true);
}

void MainWindow::SetControlCentreInFront(bool inFront) {
  showCentre_->setEnabled(!inFront);
}

// With 3 of 20 rows ticked the counter reads "3/20". The delete button follows the ticks, so it is
// off while nothing is ticked; the other list buttons are left as they are.
void MainWindow::UpdateCounter() {
  const int ticked = model_->TickedCount();
  counter_->setText(CounterText(ticked, model_->RowCount()));
  deleteButton_->setEnabled(ticked >= 1);
}

void MainWindow::ToggleRowUnderMouse() {
  if (model_->RowCount() == 0) return;
  const int row = list_->RowAt(list_->MousePos());
  // RowAt gives a negative number when the mouse is over no row; then no tick changes.
  if (row >= 0) model_->SetTicked(row, !model_->IsTicked(row));
  UpdateCounter();
}

// Column 0 holds the ticks: its header clears them if every row is ticked and otherwise ticks
// every row. With 3 of 5 ticked, one click gives "5/5" and the next "0/5". Any other column sorts
// the list.
void MainWindow::HeaderClicked(int column) {
  const int rows = model_->RowCount();
  if (column == 0) {
    if (model_->TickedCount() == rows) {
      model_->SetTicks([](bool, int) { return false; });
      counter_->setText(CounterText(0, rows));
    } else {
      model_->SetTicks([](bool, int) { return true; });
      counter_->setText(CounterText(rows, rows));
    }
    return;
  }
  model_->Sort(column, sortAscending_);
  // One direction serves all columns and turns round after each sort, so a click on a different
  // column also sorts the opposite way to the sort before it.
  sortAscending_ = !sortAscending_;
}

// Returns false when no row is highlighted, and the caller then opens no menu. That test also
// guards the front() call below.
bool MainWindow::PrepareContextMenu() {
  const std::vector<int> highlighted = list_->HighlightedRows();
  if (highlighted.empty()) return false;
  const ItemRow& first = model_->Row(highlighted.front());
  // The copy (and open) entries of fields that may be empty follow the first highlighted row.
  for (ItemField field : {ItemField::Description, ItemField::Properties, ItemField::ReviewDetails,
                          ItemField::ShopCredit, ItemField::ShopPromotionLink}) {
    const bool filled = !first.cells[field].empty();
    const auto number = static_cast<int>(Index(field));
    // findChild also searches the submenus, where these actions are. It gives null for a field
    // that has no such entry, which is then skipped.
    if (auto* action = listMenu_->findChild<QAction*>(QStringLiteral("Copy%1").arg(number))) {
      action->setEnabled(filled);
    }
    if (field == ItemField::ShopPromotionLink) {
      if (auto* action = listMenu_->findChild<QAction*>(QStringLiteral("Open%1").arg(number)))
        action->setEnabled(filled);
    }
  }
  return true;
}

void MainWindow::AfterListCommand() {
  // Tells the listeners that no row is left, whether the rows were deleted or cleared.
  if (model_->RowCount() == 0) Q_EMIT listEmptied();
  UpdateCounter();
}

void MainWindow::ListButtonClicked(const QString& caption) {
  if (caption == U("全选")) {
    model_->SetTicks([](bool, int) { return true; });
  } else if (caption == U("反选")) {
    model_->SetTicks([](bool ticked, int) { return !ticked; });
  } else if (caption == U("取消")) {
    model_->SetTicks([](bool, int) { return false; });
  } else if (caption == U("删除")) {
    model_->RemoveRowsWhere([this](int r) { return model_->IsTicked(r); });
  } else if (caption == U("清空")) {
    // The rows are gone after Clear, so the user is asked first. On "no" the list, the bar and the
    // buttons stay as they are.
    if (Messages().Question(this, U("( ⊙ o ⊙ )"), U("你要清空这些辛辛苦苦采集到的数据？"))) {
      model_->Clear();
      progress_->setValue(0);
      EnableListButtons(false);
    }
  }
  AfterListCommand();
}

// Runs an entry of the "操作" menu on the highlighted rows, whose ticks may differ from the
// highlight: 0 ticks them, 1 inverts their ticks, 2 unticks them and 3 removes them. The Delete
// key sends 3 as well. Any other number changes nothing.
void MainWindow::HighlightCommand(int number) {
  const std::vector<int> highlighted = list_->HighlightedRows();
  if (highlighted.empty()) return;
  auto isHighlighted = [&highlighted](int row) {
    // A binary search finds rows reliably only in ascending order, so HighlightedRows has to
    // deliver them sorted.
    return std::binary_search(highlighted.begin(), highlighted.end(), row);
  };
  switch (number) {
    case 0:
      // Each function returns the new tick, and rows outside the highlight return their old one.
      // With rows 1 and 2 highlighted and rows 2 and 3 ticked, command 0 leaves 1, 2 and 3 ticked,
      // command 1 leaves 1 and 3, and command 2 leaves 3.
      model_->SetTicks([&](bool ticked, int r) { return isHighlighted(r) ? true : ticked; });
      break;
    case 1:
      model_->SetTicks([&](bool ticked, int r) { return isHighlighted(r) ? !ticked : ticked; });
      break;
    case 2:
      model_->SetTicks([&](bool ticked, int r) { return isHighlighted(r) ? false : ticked; });
      break;
    case 3:
      model_->RemoveRowsWhere([&](int r) { return isHighlighted(r); });
      if (model_->RowCount() == 0) {
        Q_EMIT listEmptied();
        EnableListButtons(false);
      }
      break;
    default:
      break;
  }
  UpdateCounter();
}

// Works on the row at the list's mouse position, not on the highlighted rows as HighlightCommand
// does.
void MainWindow::OpenCellAddress(int field) {
  const int row = list_->RowAt(list_->MousePos());
  // The range is checked before the cast below, where a negative number would turn into a huge
  // index.
  if (row < 0 || field < 0 || field >= kFieldCount) return;
  // Only web addresses go to the desktop: a cell comes from a page and must
  // never start a local file or program.
  const QUrl url(FromGbk(model_->Row(row).cells[FieldAt(static_cast<std::size_t>(field))]).trimmed(),
                 QUrl::TolerantMode);
  // An address without a scheme is refused too: TolerantMode mends badly encoded characters but
  // adds no scheme.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
      url.host().isEmpty()) {
    return;
  }
  OpenOnDesktop(this, url);
}

void MainWindow::CopyCell(int number) {
  const int row = list_->RowAt(list_->MousePos());
  if (row < 0) return;
  const ItemRow& item = model_->Row(row);
  QString text;
  // The whole-row number is tested before the field range. A number that fits neither returns
  // early and leaves the clipboard as it was.
  if (number == kWholeRowMenuNumber) {
    text = FromGbk(WholeRowText(item, model_->Columns()));
  } else if (number >= 0 && number < kFieldCount) {
    text = FromGbk(item.cells[FieldAt(static_cast<std::size_t>(number))]);
  } else {
    return;
  }
  QGuiApplication::clipboard()->setText(text);
}

// ---- Bar, tabs and tray ------------------------------------------------------------

void MainWindow::OpenHelp() {
  OpenOnDesktop(this, QUrl::fromLocalFile(QString::fromStdString(options_.paths.dataDir + "help/index.html")));
}

void MainWindow::ShowCentreClicked() {
  // Cleared so that later changes of tab may show the centre again.
  centreClosed_ = false;
  Q_EMIT controlCentreVisibilityWanted(true);
  showCentre_->setEnabled(false);
}

// The control centre belongs to the list page. During a Taobao run that page is disabled, so
// choosing its tab keeps the centre hidden; a centre the user closed is not brought back either.
void MainWindow::TabChanged() {
  if (pages_->currentWidget() == listPage_ && listPage_->isEnabled()) {
    if (!centreClosed_) Q_EMIT controlCentreVisibilityWanted(true);
  } else {
    Q_EMIT controlCentreVisibilityWanted(false);
  }
}

// inTray_ is set on both ways out. It lets changeEvent recognise the return of a minimised window,
// and AfterRunEnded bring the window back when a run is over.
void MainWindow::EnterTray() {
  inTray_ = true;
  if (taobaoPanel_) taobaoPanel_->hide();
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    hide();
    tray_->show();
  } else {
    // No tray on this desktop: the taskbar button is the way back.
    showMinimized();
  }
}

void MainWindow::RestoreFromTray() {
  // Cleared before the window is shown: showNormal causes a state change, and changeEvent would
  // otherwise call this method a second time.
  inTray_ = false;
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
  Q_EMIT restoredFromTray();
  tray_->hide();
  if (taobaoPanel_) taobaoPanel_->show();
}

void MainWindow::ShowFromTray() {
  RestoreFromTray();
}

void MainWindow::QuitFromTray() {
  // Goes through closeEvent, so a run still in progress is asked about here as well.
  close();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Without a tray the program "sits in the tray" minimised; bringing the
  // window back is the way out.
  if (event->type() == QEvent::WindowStateChange && inTray_ && !isMinimized() && isVisible()) RestoreFromTray();
}

// ---- End of an affiliate run ----------------------------------------------------------

void MainWindow::ShowRunFinished() {
  // While the window closes, an ending run shows no message and does not bring the window back.
  // The other ShowRun methods keep the same rule.
  if (closing_) return;
  const int rows = model_->RowCount();
  // Both numbers are the row count, so 40 rows read "40/40"; the ticks are not counted here.
  counter_->setText(CounterText(rows, rows));
  // Fills the bar when the run finished with fewer steps reported than its total.
  if (progress_->value() < progress_->maximum()) progress_->setValue(progress_->maximum());
  ShowEndMessage(U("恭喜贺喜，数据采集终于完成了 \\(^o^)/"));
  AfterRunEnded();
  EnableListButtons(true);
}

void MainWindow::ShowRunWithoutData() {
  if (closing_) return;
  // Items that were seen but left out as already known get a message with their number and the
  // setting to change; otherwise there was simply no data.
  if (nothingNewSeen_ > 0) {
    ShowEndMessage(U("没有发现新商品：本次采集到的 %1 个商品以前都采集过。\n要列出它们，请取消“只显示新商品”后再采集。")
                       .arg(nothingNewSeen_));
  } else {
    ShowEndMessage(U("╮(╯▽╰)╭ 对于未能获取数据，本软件深表遗憾"));
  }
  AfterRunEnded();
}

void MainWindow::ShowRunStopped() {
  if (closing_) return;
  const int rows = model_->RowCount();
  counter_->setText(CounterText(rows, rows));
  ShowEndMessage(U("已停止采集，已采集 %1 个商品").arg(rows));
  AfterRunEnded();
  // A run stopped before its first row leaves the list buttons disabled, as there is nothing for
  // them to work on.
  if (rows > 0) EnableListButtons(true);
}

void MainWindow::ShowRunFailed(const std::string& error) {
  // The text depends on the row count, which ShowRunCutShort reads, so a function is passed in
  // place of a finished string. Capturing by reference works because it is called before
  // ShowRunCutShort returns.
  ShowRunCutShort([&error](int rows) { return ProgramErrorText(error, rows); });
}

void MainWindow::ShowRunIncomplete(const MissingPages& missing) {
  ShowRunCutShort([&missing](int rows) { return IncompleteRunText(missing, rows); });
}

// Shared ending of failed and incomplete runs. The rows collected so far stay in the list and can
// be used; the progress bar keeps the point it reached.
void MainWindow::ShowRunCutShort(const std::function<std::string(int rows)>& text) {
  if (closing_) return;
  const int rows = model_->RowCount();
  counter_->setText(CounterText(rows, rows));
  ShowEndMessage(FromGbk(text(rows)));
  AfterRunEnded();
  if (rows > 0) EnableListButtons(true);
}

void MainWindow::ShowEndMessage(const QString& text) {
  // TellRunEnd answers whether the log is wanted. The callers run AfterRunEnded after this, so the
  // title and the Taobao page change once the message has been dealt with.
  if (TellRunEnd(this, text, lastLog_)) ShowRunLog(lastLog_);
}

void MainWindow::KeepRunLog(const RunLog& log) {
  // May assign lastLog_ to itself, since ShowRunLog is also called with lastLog_ as its argument.
  lastLog_ = log;
  showLog_->setEnabled(!lastLog_.Empty());
}

void MainWindow::ShowRunLog(const RunLog& log) {
  KeepRunLog(log);
  // The window is made the first time a log is shown, at the place held in logPlace_, and used
  // again for later logs.
  if (logWindow_ == nullptr) {
    logWindow_ = new RunLogWindow(this);
    logWindow_->SetPlace(logPlace_);
  }
  logWindow_->ShowLog(lastLog_);
}

// Without a log window the place held in logPlace_ is returned, so it is not lost when no log was
// opened.
QRect MainWindow::LogPlace() const {
  return logWindow_ != nullptr ? logWindow_->Place() : logPlace_;
}

// Common end of the affiliate runs: undoes what collectionStarting did to the title and the Taobao
// page, and brings a hidden window back. The list buttons are left to the callers, because they
// depend on the outcome.
void MainWindow::AfterRunEnded() {
  setWindowTitle(ProductLine());
  if (inTray_ || !isVisible()) RestoreFromTray();
  taobaoPage_->setEnabled(true);
  tray_->setToolTip(ApplicationCaption());
}

// ---- Close ----------------------------------------------------------------------------------

void MainWindow::CloseWithoutAsking() {
  if (!closing_) {
    // Set before the abort, so that a run end reported during it is already ignored by the ShowRun
    // methods. It also makes closeEvent skip its questions.
    closing_ = true;
    runs_->AbortForClose();
  }
  close();
}

// Asks before closing over a running collection, and a "no" keeps both the window and the run.
// Once closing_ is set, a further close event goes straight to the last steps without asking or
// aborting again.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    if (runs_->CollectionInProgress()) {
      if (!Messages().Question(this, U("( ⊙ o ⊙ )！"), U("尚未采集完毕，还要退出程序吗？"))) {
        event->ignore();
        return;
      }
      closing_ = true;
      runs_->AbortForClose();
    } else if (runs_->TaobaoInProgress()) {
      if (!Messages().Question(this, U("( ⊙ o ⊙ )！"), U("淘宝商品采集尚未完成，还要退出程序吗？"))) {
        event->ignore();
        return;
      }
      closing_ = true;
      runs_->AbortForClose();
    }
    closing_ = true;
  }
  event->accept();
  tray_->hide();
  // Done before closed() is emitted, so that a listener ending the program on that signal does not
  // come ahead of the ticks.
  runs_->FlushTicks();
  Q_EMIT closed();
}

}  // namespace quellix
