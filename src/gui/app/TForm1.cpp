/*
 * Builds and drives the main window: a list of collected rows on the first tab, a second tab that
 * is filled from outside, a tray icon and a strip that shows a web page. The constructor creates
 * the widgets and ties their signals to the handlers, which change rows through the list model and
 * then refresh the counter and the delete button. The control centre is a guarded pointer set
 * after construction, so handlers test it before use. inTray_ and closing_ link the tray, run-end
 * and close paths: the first tells when to bring the windows back, the second silences end
 * messages once closing has begun.
 */
#include "gui/app/TForm1.h"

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
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "gui/app/AppIcon.h"
#include "gui/app/GbkText.h"
#include "gui/app/MessageSeam.h"
#include "gui/app/ResultListModel.h"
#include "gui/app/ResultListView.h"
#include "gui/collect/TCondForm.h"

namespace quellix {
namespace {

// The fixed-width parts of the command bar take 5 * 40 + 77 + 44 + 96 = 417 pixels plus eight gaps
// of 2, so 433 in all; the progress bar is the one part with stretch and gets the rest.
constexpr int kClientWidth = 835;
constexpr int kClientHeight = 577;
constexpr int kMargin = 3;
constexpr int kBarHeight = 24;
constexpr int kStripHeight = 13;
constexpr int kListButtonWidth = 40;
constexpr int kCounterWidth = 77;
constexpr int kHelpWidth = 44;
constexpr int kShowCondWidth = 96;

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Ticked rows stand before the slash and all rows after it: 3 ticked of 20 gives "3/20". Each
// arg() fills the lowest marker still open, so the order of the two calls matters.
QString CounterText(int ticked, int rows) {
  return QStringLiteral("%1/%2").arg(ticked).arg(rows);
}

}  // namespace

TForm1::TForm1(const StartupOptions& options, QWidget* parent)
    : QWidget(parent), options_(options), fetch_(MakeFetchContext(options.network)) {
  // FormCreate
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(ProductLine());
  setWindowIcon(AppIcon());

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  root->setSpacing(2);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  // pages_ must exist by now, because the list page is created as its child.
  tab1_ = BuildListPage();
  tab2_ = new QWidget(pages_);
  tab2_->setObjectName(QStringLiteral("Tab2"));
  auto* tab2Layout = new QVBoxLayout(tab2_);
  tab2Layout->setContentsMargins(0, 0, 0, 0);
  pages_->addTab(tab1_, U("采集淘宝客商品推广信息"));
  pages_->addTab(tab2_, U("采集淘宝网商品信息"));
  QFont tabFont = pages_->tabBar()->font();
  tabFont.setBold(true);
  pages_->tabBar()->setFont(tabFont);
  // The text colour belongs to a single tab, not to the bar, so this runs after both tabs have
  // been added.
  for (int i = 0; i < pages_->count(); ++i) pages_->tabBar()->setTabTextColor(i, QColor(0x10, 0x3C, 0xB4));
  // Connected after the tabs are in: adding the first tab makes it current and would otherwise
  // already call the handler.
  connect(pages_, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  root->addWidget(pages_, 1);
  root->addWidget(BuildNoticeStrip());

  BuildContextMenu();
  BuildTray();

  resize(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Uses the size set just above. On a free area of 1920 x 1040 at the origin the centres are
    // (959, 519) and (417, 288), which puts the window at (542, 231).
    move(screen->availableGeometry().center() - rect().center());
  }
  // Comes last because it needs the view, and the loadFinished connection that BuildNoticeStrip
  // makes.
  LoadNotice();
}

// Qt WebEngine wants a page deleted before the profile it uses. The view is the parent of its
// page, so deleting the view while noticeProfile_ still lives settles the order here instead of
// leaving it to the clean-up of children in ~QWidget.
TForm1::~TForm1() {
  // The notice page goes before its profile.
  delete web1_;
  // The deletion has also taken the view out of panel5_'s child list, so the panel will not delete
  // it a second time.
  web1_ = nullptr;
}

// Static because it needs nothing from a window. The constructor and both run-end handlers set
// this title.
QString TForm1::ProductLine() {
  // The product name and version, then the credit and contact lines.
  return ApplicationCaption() +
         U(" — 淘宝客推广信息采集与导出工具 · Quellix 开发者出品 · 使用说明与联系方式请点“帮助”");
}

// Creates the list with its model and, below it, the command bar. It also fills the members that
// the handlers rely on (model_, listshow_, listButtons_, del_, showmsg_, m_progress_,
// m_showcond_), so none of those handlers may run before it has returned.
QWidget* TForm1::BuildListPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("tab1"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  model_ = new ResultListModel(this);
  listshow_ = new ResultListView(page);
  listshow_->SetListModel(model_);
  connect(listshow_, &ResultListView::listClicked, this, [this] { listshowClick(); });
  connect(listshow_, &ResultListView::listDoubleClicked, this, [this] { listshowDblClick(); });
  // The Delete key takes the path of entry 3 of the operate menu: it removes the highlighted rows,
  // while the "删除" button removes the ticked ones.
  connect(listshow_, &ResultListView::deleteKeyReleased, this, [this] { MenuSelectClick(3); });
  connect(listshow_, &ResultListView::contextMenuWanted, this, [this](QPoint globalPos) {
    // The check also updates which entries are enabled, so it has to come before the menu opens.
    if (listshowContextPopup()) popupMenu2_->popup(globalPos);
  });
  connect(listshow_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { listshowColumnClick(column); });
  layout->addWidget(listshow_, 1);

  auto* bar = new QWidget(page);
  bar->setObjectName(QStringLiteral("Panel4"));
  bar->setFixedHeight(kBarHeight);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(2);
  // The caption is both the text on the button and the key that SelectClick compares, so a caption
  // changed here must be changed there too. The order counts as well, because del_ is picked by
  // position.
  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {{"All", "全选"}, {"Inverse", "反选"}, {"Cancel", "取消"}, {"Del", "删除"}, {"Clear", "清空"}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(U(b.caption), bar);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setFixedSize(kListButtonWidth, kBarHeight);
    // Off while there are no rows; WM_RUN_FINISHED turns the buttons on.
    button->setEnabled(false);
    connect(button, &QPushButton::clicked, this, [this, button] { SelectClick(button->text()); });
    barLayout->addWidget(button);
    listButtons_.push_back(button);
  }
  // Counted from zero: All is 0, Inverse 1, Cancel 2 and Del 3. Kept apart because it also depends
  // on the number of ticks.
  del_ = listButtons_[3];

  showmsg_ = new QLabel(QStringLiteral("0/0"), bar);
  showmsg_->setObjectName(QStringLiteral("showmsg"));
  showmsg_->setFixedSize(kCounterWidth, kBarHeight);
  showmsg_->setAlignment(Qt::AlignCenter);
  showmsg_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QFont bold = showmsg_->font();
  bold.setBold(true);
  showmsg_->setFont(bold);
  barLayout->addWidget(showmsg_);

  m_progress_ = new QProgressBar(bar);
  m_progress_->setObjectName(QStringLiteral("m_progress"));
  m_progress_->setTextVisible(false);
  m_progress_->setRange(0, 100);
  m_progress_->setValue(0);
  m_progress_->setFixedHeight(kBarHeight - 6);
  barLayout->addWidget(m_progress_, 1);

  auto* help = new QPushButton(U("帮助"), bar);
  help->setObjectName(QStringLiteral("help"));
  help->setFixedSize(kHelpWidth, kBarHeight);
  help->setToolTip(U("不知怎么使用软件？那就看看说明书吧！"));
  connect(help, &QPushButton::clicked, this, [this] { helpClick(); });
  barLayout->addWidget(help);

  m_showcond_ = new QPushButton(U("显示控制中心"), bar);
  m_showcond_->setObjectName(QStringLiteral("m_showcond"));
  m_showcond_->setFixedSize(kShowCondWidth, kBarHeight);
  // The enabled state doubles as a record: PageControl1Change takes an enabled button to mean that
  // the user has closed the control centre.
  m_showcond_->setEnabled(false);
  connect(m_showcond_, &QPushButton::clicked, this, [this] { m_showcondClick(); });
  barLayout->addWidget(m_showcond_);

  layout->addWidget(bar);
  return page;
}

QWidget* TForm1::BuildNoticeStrip() {
  panel5_ = new QWidget(this);
  panel5_->setObjectName(QStringLiteral("Panel5"));
  panel5_->setFixedHeight(kStripHeight);
  // Without this a child widget does not paint its Window colour, and the strip would show the
  // parent's background.
  panel5_->setAutoFillBackground(true);
  QPalette pale = panel5_->palette();
  // The same colour value goes into the notice address as b=E3EEFD; change both together.
  pale.setColor(QPalette::Window, QColor(0xE3, 0xEE, 0xFD));
  panel5_->setPalette(pale);
  // The view is in no layout, so eventFilter has to make it follow the strip's size.
  panel5_->installEventFilter(this);

  // The notice view waits above the visible part of the strip until its
  // first page is complete.
  noticeProfile_ = new QWebEngineProfile(this);  // off the record: nothing is kept on disk
  web1_ = new QWebEngineView(panel5_);
  web1_->setObjectName(QStringLiteral("web1"));
  // A page is bound to its profile when it is created; a page made by the view itself would use
  // the default profile.
  web1_->setPage(new QWebEnginePage(noticeProfile_, web1_));
  web1_->setContextMenuPolicy(Qt::NoContextMenu);
  // With a height of 150 at y = -150 the view ends exactly at the strip's upper edge, so nothing
  // of it is seen, though it counts as shown.
  web1_->setGeometry(0, -150, 300, 150);
  connect(web1_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    // web1DocumentComplete: the first complete page aligns the view; later ones change nothing.
    if (ok && !noticeAligned_) AlignNotice();
  });
  return panel5_;
}

// An empty notice host means no request at all, and the strip stays a plain coloured bar.
void TForm1::LoadNotice() {
  const std::string& host = options_.hosts.Get(HostKind::Notice);
  if (host.empty()) return;
  // The host is pasted in as it is: it may carry a port, but not a scheme of its own.
  web1_->load(QUrl(QString::fromStdString("http://" + host + "/soft/?t=qelb&c=FF2020&b=E3EEFD")));
}

// Moves the view into the strip. The flag makes later page loads leave it alone and lets
// eventFilter start to track the strip's size.
void TForm1::AlignNotice() {
  noticeAligned_ = true;
  web1_->setGeometry(panel5_->rect());
}

// By the time Resize arrives, rect() already holds the new size. The event is passed on to the
// base class and not swallowed, so the strip still handles it.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel5_ && event->type() == QEvent::Resize && noticeAligned_) web1_->setGeometry(panel5_->rect());
  return QWidget::eventFilter(watched, event);
}

void TForm1::BuildContextMenu() {
  popupMenu2_ = new QMenu(this);
  popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
  // A QMenu hides the tool tips of its actions unless told otherwise, and the setting holds for
  // one menu only, which is why the copy menu sets it again.
  popupMenu2_->setToolTipsVisible(true);
  QMenu* open = popupMenu2_->addMenu(U("打开"));
  open->setObjectName(QStringLiteral("OpenMenu"));
  QMenu* copy = popupMenu2_->addMenu(U("复制"));
  copy->setObjectName(QStringLiteral("CopyMenu"));
  copy->setToolTipsVisible(true);
  QMenu* operate = popupMenu2_->addMenu(U("操作"));
  operate->setObjectName(QStringLiteral("OperateMenu"));
  for (const MenuEntry& entry : ContextMenuEntries()) {
    QMenu* menu = entry.group == MenuGroup::Open ? open : entry.group == MenuGroup::Copy ? copy : operate;
    QAction* action = menu->addAction(FromGbk(entry.caption));
    const QString group = entry.group == MenuGroup::Open   ? QStringLiteral("Open")
                          : entry.group == MenuGroup::Copy ? QStringLiteral("Copy")
                                                           : QStringLiteral("Operate");
    // Group and number make the name, as in "Copy23" or "Open23"; listshowContextPopup finds the
    // actions by these names.
    action->setObjectName(group + QString::number(entry.number));
    action->setData(entry.number);
    if (!entry.hint.empty()) {
      action->setToolTip(FromGbk(entry.hint));
      action->setStatusTip(FromGbk(entry.hint));
    }
    // Copied into a local so that the lambdas hold the number itself and not a reference into the
    // table.
    const int number = entry.number;
    if (entry.group == MenuGroup::Open) {
      connect(action, &QAction::triggered, this, [this, number] { OpenClick(number); });
    } else if (entry.group == MenuGroup::Copy) {
      connect(action, &QAction::triggered, this, [this, number] { CopyClick(number); });
    } else {
      connect(action, &QAction::triggered, this, [this, number] { MenuSelectClick(number); });
    }
  }
}

// Prepares the icon and its menu but does not show them; EnterTray does that.
void TForm1::BuildTray() {
  m_tray_ = new QSystemTrayIcon(AppIcon(), this);
  m_tray_->setObjectName(QStringLiteral("m_tray"));
  m_tray_->setToolTip(ApplicationCaption());
  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* n1 = popupMenu1_->addAction(U("显示软件"));
  n1->setObjectName(QStringLiteral("N1"));
  connect(n1, &QAction::triggered, this, [this] { N1Click(); });
  QAction* n3 = popupMenu1_->addAction(U("退出程序"));
  n3->setObjectName(QStringLiteral("N3"));
  connect(n3, &QAction::triggered, this, [this] { N3Click(); });
  m_tray_->setContextMenu(popupMenu1_);
  connect(m_tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Other activations, such as a single click, do nothing here; the menu opens through
    // setContextMenu.
    if (reason == QSystemTrayIcon::DoubleClick) N1Click();
  });
}

void TForm1::SetControlCentre(TCondForm* condForm) {
  condForm_ = condForm;
}

TCondForm* TForm1::ControlCentre() const {
  return condForm_;
}

// Either hook may be empty. closeEvent calls the second only after the first has returned true and
// the user has agreed to leave.
void TForm1::SetTaobaoRunHooks(std::function<bool()> inProgress, std::function<void()> abortForClose) {
  taobaoRunInProgress_ = std::move(inProgress);
  taobaoAbortForClose_ = std::move(abortForClose);
}

// ---- Result list ---------------------------------------------------------------

const std::vector<ItemRow>& TForm1::Rows() {
  // Brings the view's highlights into the rows before they are handed out. The caller gets a
  // reference to the model's own rows, so it should be done with them before the list changes
  // again.
  listshow_->SyncHighlights();
  return model_->Rows();
}

const std::vector<ColumnHeader>& TForm1::Columns() const {
  return model_->Columns();
}

void TForm1::ApplyFieldBox(const std::string& boxCaption, bool checked) {
  std::vector<ColumnHeader> columns = model_->Columns();
  // The qualifier is needed: inside this class the plain name finds the member function, which
  // hides the free one.
  quellix::ApplyFieldBox(columns, boxCaption, checked);
  model_->SetColumns(std::move(columns));
}

void TForm1::SetColumns(std::vector<ColumnHeader> columns) {
  model_->SetColumns(std::move(columns));
}

void TForm1::EnableListButtons(bool enabled) {
  for (QPushButton* button : listButtons_) button->setEnabled(enabled);
}

void TForm1::SetCounterText(const QString& text) {
  showmsg_->setText(text);
}

void TForm1::SetShowControlCentreEnabled(bool enabled) {
  m_showcond_->setEnabled(enabled);
}

// The common refresh after a change of ticks or rows. Both the counter and the delete button are
// worked out anew from the model, so other handlers simply end with a call to it.
void TForm1::listshowClick() {
  const int ticked = model_->TickedCount();
  showmsg_->setText(CounterText(ticked, model_->RowCount()));
  del_->setEnabled(ticked >= 1);
}

void TForm1::listshowDblClick() {
  if (model_->RowCount() == 0) return;
  const int row = listshow_->RowAt(listshow_->MousePos());
  // A double click below the last row gives a negative row, and then only the refresh is done.
  if (row >= 0) model_->SetTicked(row, !model_->Row(row).ticked);
  listshowClick();
}

void TForm1::listshowColumnClick(int column) {
  const int rows = model_->RowCount();
  if (column == 0) {
    // A click on the first header ticks all rows unless all are ticked already. With 5 of 8 ticked
    // it gives "8/8", and the next click gives "0/8". An empty list takes this branch, as 0 equals
    // 0.
    if (model_->TickedCount() == rows) {
      model_->SetTicks([](const ItemRow&, int) { return false; });
      showmsg_->setText(CounterText(0, rows));
    } else {
      model_->SetTicks([](const ItemRow&, int) { return true; });
      showmsg_->setText(CounterText(rows, rows));
    }
    return;
  }
  // One direction flag serves all columns: the first sort passes false, the next passes true, even
  // when another column is clicked.
  model_->Sort(column, sortAscending_);
  sortAscending_ = !sortAscending_;
}

bool TForm1::listshowContextPopup() {
  const std::vector<int> highlighted = listshow_->HighlightedRows();
  if (highlighted.empty()) return false;
  // The entries follow the cells of the first highlighted row, however many rows are highlighted.
  const ItemRow& first = model_->Row(highlighted.front());
  for (int field : {14, 15, 18, 20, 23}) {
    const bool filled = !first.cells[static_cast<std::size_t>(field)].empty();
    // The search goes down into the submenus. The result is null when the menu table has no entry
    // for that field.
    if (auto* action = popupMenu2_->findChild<QAction*>(QStringLiteral("Copy%1").arg(field))) {
      action->setEnabled(filled);
    }
    if (field == 23) {
      if (auto* action = popupMenu2_->findChild<QAction*>(QStringLiteral("Open23"))) action->setEnabled(filled);
    }
  }
  return true;
}

void TForm1::AfterListCommand() {
  if (model_->RowCount() == 0 && condForm_) condForm_->EnableExportButtons(false);
  listshowClick();
}

void TForm1::SelectClick(const QString& caption) {
  if (caption == U("全选")) {
    // What the lambda returns becomes the row's new tick.
    model_->SetTicks([](const ItemRow&, int) { return true; });
  } else if (caption == U("反选")) {
    model_->SetTicks([](const ItemRow& row, int) { return !row.ticked; });
  } else if (caption == U("取消")) {
    model_->SetTicks([](const ItemRow&, int) { return false; });
  } else if (caption == U("删除")) {
    model_->RemoveRowsWhere([](const ItemRow& row, int) { return row.ticked; });
  } else if (caption == U("清空")) {
    // Only clearing asks first. After a "no" the list is unchanged, and the call at the end merely
    // refreshes the counter.
    if (Messages().Question(this, U("( ⊙ o ⊙ )"), U("你要清空这些辛辛苦苦采集到的数据？"))) {
      model_->Clear();
      m_progress_->setValue(0);
      EnableListButtons(false);
    }
  }
  AfterListCommand();
}

// Works on highlighted rows, not ticked ones: 0 ticks, 1 inverts, 2 unticks and 3 removes them.
// Another number changes nothing but still refreshes the counter.
void TForm1::MenuSelectClick(int number) {
  const std::vector<int> highlighted = listshow_->HighlightedRows();
  if (highlighted.empty()) return;
  auto isHighlighted = [&highlighted](int row) {
    // The binary search relies on HighlightedRows giving row numbers in ascending order.
    return std::binary_search(highlighted.begin(), highlighted.end(), row);
  };
  switch (number) {
    case 0:
      model_->SetTicks([&](const ItemRow& row, int r) { return isHighlighted(r) ? true : row.ticked; });
      break;
    case 1:
      // Rows outside the highlight keep their tick. With ticks 1, 0, 0, 1 and rows 1 and 3
      // highlighted, the result is 1, 1, 0, 0.
      model_->SetTicks([&](const ItemRow& row, int r) { return isHighlighted(r) ? !row.ticked : row.ticked; });
      break;
    case 2:
      model_->SetTicks([&](const ItemRow& row, int r) { return isHighlighted(r) ? false : row.ticked; });
      break;
    case 3:
      model_->RemoveRowsWhere([&](const ItemRow&, int r) { return isHighlighted(r); });
      if (model_->RowCount() == 0) {
        if (condForm_) condForm_->EnableExportButtons(false);
        EnableListButtons(false);
      }
      break;
    default:
      break;
  }
  listshowClick();
}

void TForm1::OpenClick(int field) {
  const int row = listshow_->RowAt(listshow_->MousePos());
  // The field is used directly as an index into the row's cells, so it is checked here.
  if (row < 0 || field < 0 || field >= kFieldCount) return;
  // Only web addresses go to the desktop: a cell comes from a page and must
  // never start a local file or program.
  const QUrl url(FromGbk(model_->Row(row).cells[static_cast<std::size_t>(field)]).trimmed(), QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  // Text without a scheme, a file: address and an http: address without a host are all dropped
  // without a message.
  if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
      url.host().isEmpty()) {
    return;
  }
  Messages().OpenUrl(url);
}

void TForm1::CopyClick(int number) {
  const int row = listshow_->RowAt(listshow_->MousePos());
  if (row < 0) return;
  const ItemRow& item = model_->Row(row);
  QString text;
  if (number == kWholeRowMenuNumber) {
    text = FromGbk(WholeRowText(item, model_->Columns()));
  } else if (number >= 0 && number < kFieldCount) {
    text = FromGbk(item.cells[static_cast<std::size_t>(number)]);
  } else {
    // An unknown number leaves the clipboard as it was.
    return;
  }
  QGuiApplication::clipboard()->setText(text);
}

// ---- Bar, tabs and tray ------------------------------------------------------------

void TForm1::helpClick() {
  // dataDir must end with a separator, because the rest of the path is appended directly. This
  // local address does not pass the web-only check in OpenClick.
  Messages().OpenUrl(QUrl::fromLocalFile(QString::fromStdString(options_.paths.dataDir + "help/index.html")));
}

void TForm1::m_showcondClick() {
  if (condForm_) condForm_->show();
  m_showcond_->setEnabled(false);
}

void TForm1::ShowControlCentre() {
  if (!condForm_) return;
  condForm_->show();
  condForm_->raise();
  condForm_->activateWindow();
}

// The control centre goes with the first tab. It is hidden on the other tab, and also when the
// first tab is disabled; on return it reappears unless the user had closed it.
void TForm1::PageControl1Change() {
  if (!condForm_) return;
  if (pages_->currentWidget() == tab1_ && tab1_->isEnabled()) {
    if (!m_showcond_->isEnabled()) condForm_->show();
  } else {
    condForm_->hide();
  }
}

void TForm1::EnterTray() {
  // Set for the minimised case too, since changeEvent needs it to notice the window coming back.
  inTray_ = true;
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    hide();
    m_tray_->show();
  } else {
    // No tray on this desktop: the taskbar button is the way back.
    showMinimized();
  }
}

void TForm1::RestoreFromTray() {
  // Cleared before the window is shown: showNormal() causes a state change, and changeEvent would
  // call this method again if the flag were still set.
  inTray_ = false;
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
  if (condForm_) {
    condForm_->show();
    condForm_->UntickToTray();
  }
  m_tray_->hide();
  if (taobaoPanel_) taobaoPanel_->show();
}

void TForm1::N1Click() {
  RestoreFromTray();
}

// Goes through closeEvent, so leaving from the tray asks the same questions as closing the window.
void TForm1::N3Click() {
  close();
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Without a tray the program "sits in the tray" minimised; bringing the
  // window back is the way out.
  if (event->type() == QEvent::WindowStateChange && inTray_ && !isMinimized() && isVisible()) RestoreFromTray();
}

// ---- End of an affiliate run ----------------------------------------------------------

void TForm1::WM_RUN_FINISHED() {
  // An aborted run can still report its end after closing has begun; no message box may open then.
  if (closing_) return;
  const int rows = model_->RowCount();
  // The row count goes on both sides without counting ticks: 40 rows give "40/40".
  showmsg_->setText(CounterText(rows, rows));
  // Fills the bar up to its own maximum, whatever range it has at that time, if the run ended
  // before reaching it.
  if (m_progress_->value() < m_progress_->maximum()) m_progress_->setValue(m_progress_->maximum());
  Messages().Information(this, ApplicationCaption(), U("恭喜贺喜，数据采集终于完成了 \\(^o^)/"));
  setWindowTitle(ProductLine());
  if (inTray_ || !isVisible()) RestoreFromTray();
  if (condForm_) condForm_->SetRunControlsEnabled(true);
  tab2_->setEnabled(true);
  EnableListButtons(true);
  m_tray_->setToolTip(ApplicationCaption());
}

// Like the end with data, but the counter, the progress bar and the list buttons keep their state.
void TForm1::WM_RUN_NO_DATA() {
  if (closing_) return;
  Messages().Information(this, ApplicationCaption(), U("╮(╯▽╰)╭ 对于未能获取数据，本软件深表遗憾"));
  setWindowTitle(ProductLine());
  if (inTray_ || !isVisible()) RestoreFromTray();
  if (condForm_) condForm_->SetRunControlsEnabled(true);
  tab2_->setEnabled(true);
  m_tray_->setToolTip(ApplicationCaption());
}

// ---- Close ----------------------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
  // Once closing_ is set, a further close event is accepted without questions.
  if (!closing_) {
    if (condForm_ && condForm_->RunInProgress()) {
      if (!Messages().Question(this, U("( ⊙ o ⊙ )！"), U("尚未采集完毕，还要退出程序吗？"))) {
        // Refusing leaves closing_ false, so the run goes on and its end is still reported.
        event->ignore();
        return;
      }
      // Set before the abort, so that an end message caused by the abort already finds it.
      closing_ = true;
      condForm_->AbortRunForClose();
    } else if (taobaoRunInProgress_ && taobaoRunInProgress_()) {
      if (!Messages().Question(this, U("( ⊙ o ⊙ )！"), U("淘宝商品采集尚未完成，还要退出程序吗？"))) {
        event->ignore();
        return;
      }
      closing_ = true;
      if (taobaoAbortForClose_) taobaoAbortForClose_();
    }
    closing_ = true;
  }
  event->accept();
  // The control centre and the tray icon are separate from this window and would stay on the
  // screen.
  if (condForm_) condForm_->hide();
  m_tray_->hide();
  // Emitted last, since the program ends on this signal.
  Q_EMIT closed();
}

}  // namespace quellix
