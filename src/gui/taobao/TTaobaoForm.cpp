/*
 * Builds the panel that turns pasted item addresses into a Taobao Assistant file and follows the
 * run while it works. startClick checks the addresses, asks for the file name, locks the inputs
 * and starts a worker, whose signals ConnectRun ties to the list, the bar and the counter.
 * StopClick only raises a flag; the inputs come back when WM_TAOBAO_RUN_DONE handles the worker's
 * last signal. When the program closes during a run, AbortRunForClose takes over and that last
 * signal is cut off. Two states overlap: running_ lasts until the end has been handled,
 * RunInProgress() until the thread itself has ended.
 */
#include "gui/taobao/TTaobaoForm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/taobao/TaobaoRun.h"
#include "gui/app/GbkText.h"
#include "gui/app/MessageSeam.h"
#include "gui/app/TForm1.h"
#include "gui/collect/TCondForm.h"
#include "gui/export/ExportSupport.h"
#include "gui/export/SaveDialog.h"
#include "gui/taobao/TTaobaoThread.h"

namespace quellix {
namespace {

// Only for the UTF-8 literals of this panel; text from the core is GBK and goes through FromGbk.
QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

constexpr int kRowHeight = 21;
constexpr int kCounterWidth = 77;
constexpr int kButtonWidth = 88;
// How long closing the program waits for a worker whose transfers were abandoned.
constexpr int kCloseWaitMs = 2000;

// A cell on one line of the list.
QString CellText(const std::string& gbk) {
  // The pair \r\n is replaced first, so "a\r\nb" becomes "a b" with one space; replacing the
  // single characters first would leave two. Only the shown copy changes, not the row.
  QString text = FromGbk(gbk);
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

}  // namespace

// The panel is a child of the second tab. It keeps plain pointers to main and centre, and main
// must still be usable when the destructor runs, because the hooks are taken back there.
TTaobaoForm::TTaobaoForm(TForm1* main, TCondForm* centre) : QWidget(main->Tab2()), main_(main), centre_(centre) {
  setObjectName(QStringLiteral("TTaobaoForm"));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  root->setSpacing(4);

  // The addresses, and beside them the place and the run buttons.
  auto* top = new QHBoxLayout();
  top->setSpacing(6);
  auto* addresses = new QGroupBox(U("需要采集的商品地址,每行一个"), this);
  addresses->setObjectName(QStringLiteral("AddressGroup"));
  auto* addressLayout = new QVBoxLayout(addresses);
  addressLayout->setContentsMargins(6, 4, 6, 6);
  input_ = new QPlainTextEdit(addresses);
  input_->setObjectName(QStringLiteral("input"));
  input_->setLineWrapMode(QPlainTextEdit::NoWrap);
  input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  addressLayout->addWidget(input_);
  top->addWidget(addresses, 1);

  auto* side = new QVBoxLayout();
  side->setSpacing(6);
  auto* place = new QGroupBox(U("商品所在地"), this);
  place->setObjectName(QStringLiteral("PlaceGroup"));
  auto* placeLayout = new QGridLayout(place);
  placeLayout->setContentsMargins(6, 4, 6, 6);
  placeLayout->setHorizontalSpacing(4);
  placeLayout->setVerticalSpacing(4);
  m_sheng_ = new QLineEdit(place);
  m_sheng_->setObjectName(QStringLiteral("m_sheng"));
  m_shi_ = new QLineEdit(place);
  m_shi_->setObjectName(QStringLiteral("m_shi"));
  for (QLineEdit* edit : {m_sheng_, m_shi_}) edit->setFixedWidth(96);
  auto* button2 = new QPushButton(U("说明"), place);
  button2->setObjectName(QStringLiteral("Button2"));
  button2->setToolTip(U("对这个所在地感到奇怪的可以点击这里"));
  connect(button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  placeLayout->addWidget(new QLabel(U("省:"), place), 0, 0);
  placeLayout->addWidget(m_sheng_, 0, 1);
  placeLayout->addWidget(new QLabel(U("市:"), place), 1, 0);
  placeLayout->addWidget(m_shi_, 1, 1);
  placeLayout->addWidget(button2, 2, 1, Qt::AlignRight);
  side->addWidget(place);
  start_ = new QPushButton(U("开始采集"), this);
  start_->setObjectName(QStringLiteral("start"));
  stop_ = new QPushButton(U("停止采集"), this);
  stop_->setObjectName(QStringLiteral("Stop"));
  for (QPushButton* button : {start_, stop_}) button->setFixedWidth(kButtonWidth);
  connect(start_, &QPushButton::clicked, this, [this] { startClick(); });
  connect(stop_, &QPushButton::clicked, this, [this] { StopClick(); });
  auto* runButtons = new QHBoxLayout();
  runButtons->setSpacing(6);
  runButtons->addWidget(start_);
  runButtons->addWidget(stop_);
  side->addLayout(runButtons);
  side->addStretch(1);
  top->addLayout(side);

  // A layout cannot be given a fixed height, a widget can: the holder pins the upper part to 160
  // pixels, so extra window height goes to the list.
  auto* topHolder = new QWidget(this);
  topHolder->setLayout(top);
  top->setContentsMargins(0, 0, 0, 0);
  topHolder->setFixedHeight(160);
  root->addWidget(topHolder);

  // The list: an empty column 0 of width 0, then the Taobao Assistant columns.
  auto* waiting = new QGroupBox(U("等待导出的商品数据"), this);
  waiting->setObjectName(QStringLiteral("ListGroup"));
  auto* waitingLayout = new QVBoxLayout(waiting);
  waitingLayout->setContentsMargins(6, 4, 6, 6);
  listshow_ = new QTableWidget(0, kAssistantColumnCount + 1, waiting);
  listshow_->setObjectName(QStringLiteral("listshow"));
  // The first caption is empty and belongs to the hidden column 0, so that a column's number is
  // also its index in the table, without an offset.
  QStringList captions{QString()};
  for (const AssistantColumn& column : AssistantColumns()) captions << FromGbk(column.caption);
  listshow_->setHorizontalHeaderLabels(captions);
  listshow_->setColumnHidden(0, true);
  // A width of 0 hides the column, kDefaultColumnWidth leaves the table's own width, and other
  // values are set as they are.
  for (const AssistantColumn& column : AssistantColumns()) {
    if (column.width == 0) {
      listshow_->setColumnHidden(column.number, true);
    } else if (column.width != kDefaultColumnWidth) {
      listshow_->setColumnWidth(column.number, column.width);
    }
  }
  listshow_->horizontalHeader()->setSectionsClickable(false);
  listshow_->horizontalHeader()->setHighlightSections(false);
  listshow_->verticalHeader()->hide();
  listshow_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  listshow_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  listshow_->setShowGrid(true);
  listshow_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listshow_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listshow_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listshow_->setWordWrap(false);
  waitingLayout->addWidget(listshow_);
  root->addWidget(waiting, 1);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(4);
  m_prog_ = new QProgressBar(this);
  m_prog_->setObjectName(QStringLiteral("m_prog"));
  m_prog_->setTextVisible(false);
  // A resting range only; runStarted replaces it with the number of steps of the run.
  m_prog_->setRange(0, 100);
  m_prog_->setValue(0);
  m_prog_->setFixedHeight(18);
  m_showmsg_ = new QLabel(QStringLiteral("0/0"), this);
  m_showmsg_->setObjectName(QStringLiteral("m_showmsg"));
  // The fixed width keeps the bar beside it from changing its length as the counter gains digits.
  m_showmsg_->setFixedWidth(kCounterWidth);
  m_showmsg_->setAlignment(Qt::AlignCenter);
  m_showmsg_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QFont bold = m_showmsg_->font();
  bold.setBold(true);
  m_showmsg_->setFont(bold);
  QPalette red = m_showmsg_->palette();
  red.setColor(QPalette::WindowText, QColor(0xE0, 0x00, 0x00));
  m_showmsg_->setPalette(red);
  bar->addWidget(m_prog_, 1);
  bar->addWidget(m_showmsg_);
  root->addLayout(bar);

  // No run yet: Stop is disabled and the inputs are open.
  EnableTaobaoInputs(true);

  // FormCreate: into the second tab.
  main_->Tab2()->layout()->addWidget(this);
  main_->SetTaobaoPanel(this);
  // Both hooks capture this, so they must not stay in the main window longer than the panel; the
  // destructor replaces them with empty ones.
  main_->SetTaobaoRunHooks([this] { return RunInProgress(); }, [this] { AbortRunForClose(); });
  show();
}

// Hooks and panel pointer are withdrawn before the members go. Disconnecting from this alone keeps
// the thread's own finished-to-deleteLater connection, so a worker that is still running can
// delete itself later.
TTaobaoForm::~TTaobaoForm() {
  main_->SetTaobaoRunHooks({}, {});
  main_->SetTaobaoPanel(nullptr);
  if (thread_) thread_->disconnect(this);
}

// Start and Stop are never both enabled by this call. After a confirmed stop both are disabled,
// because StopClick also turns Stop off, until the end of the run calls this with true.
void TTaobaoForm::EnableTaobaoInputs(bool enabled) {
  input_->setEnabled(enabled);
  start_->setEnabled(enabled);
  m_sheng_->setEnabled(enabled);
  m_shi_->setEnabled(enabled);
  stop_->setEnabled(!enabled);
}

// thread_ is a QPointer and turns null once the finished thread has deleted itself, so a deleted
// worker and a finished one both count as no run.
bool TTaobaoForm::RunInProgress() const {
  return thread_ && !thread_->isFinished();
}

void TTaobaoForm::startClick() {
  const std::vector<std::string> addresses = SplitAddressLines(ToGbk(input_->toPlainText()));
  if (addresses.empty()) {
    Messages().Information(this, ApplicationCaption(), U("商品地址都没，怎么采集啊……二级蛋疼中"));
    input_->setFocus();
    return;
  }
  // Both tests are needed. With running_ still set, the old end message is pending and would
  // unlock the inputs in the middle of a new run; with the thread still alive, thread_ would be
  // overwritten while the old worker is working.
  if (running_ || RunInProgress()) return;

  SaveDialog* dialog = centre_->SaveDlg();
  dialog->SetFilter(U("淘宝助理可用的CSV(*.csv)|*.csv"));
  // Nothing has been locked or flagged up to here, so a cancelled dialog needs no undoing.
  if (!dialog->Execute(this)) return;
  // The name without its extension: the base of the file and the picture
  // folder (made by the run), and the name offered next time.
  TaobaoRunInput input;
  input.basePath = BasePathFromFileName(NativePath(dialog->FileName()));
  dialog->SetFileName(FromNativePath(input.basePath));
  input.addresses = addresses;
  input.place.province = ToGbk(m_sheng_->text());
  input.place.city = ToGbk(m_shi_->text());

  EnableTaobaoInputs(false);
  main_->PageControl()->widget(0)->setEnabled(false);
  main_->setWindowTitle(U("正在采集当中……"));

  running_ = true;
  // Cleared before the worker starts; a stop left over from the previous run would otherwise still
  // be set.
  main_->Flags().stopRequested = false;
  // The thread gets no parent, so the panel's destruction does not destroy it while it runs;
  // ConnectRun lets it delete itself. Its signals are connected before start(), so none of them
  // can be missed.
  auto* thread = new TTaobaoThread(std::move(input), main_->HostSettings(), main_->Fetch());
  ConnectRun(thread);
  thread_ = thread;
  thread->start();
}

// The row signals carry pointers to rows held by the worker, so they block it until the window has
// copied the cells. They may therefore be emitted only from the worker: from the window thread a
// blocking connection would deadlock. Progress and end carry values and are merely queued; as both
// go to this panel, the end is handled after the progress sent before it.
void TTaobaoForm::ConnectRun(TTaobaoThread* thread) {
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  connect(
      thread, &TTaobaoThread::runStarted, this,
      [this](int total) {
        listshow_->setRowCount(0);
        // A total of 0 gives the range 0 to 1, since 0 to 0 would show the busy animation; the
        // counter still reads 0/0.
        m_prog_->setRange(0, qMax(total, 1));
        m_prog_->setValue(0);
        m_showmsg_->setText(QStringLiteral("0/%1").arg(total));
      },
      Qt::BlockingQueuedConnection);
  connect(
      thread, &TTaobaoThread::rowAdded, this,
      [this](int index, const AssistantRow* row) {
        // Rows must arrive in rising order: index 4 makes the list five rows long, and a smaller
        // index would cut off the rows behind it.
        listshow_->setRowCount(index + 1);
        SetRow(index, *row);
        listshow_->scrollToBottom();
      },
      Qt::BlockingQueuedConnection);
  connect(
      thread, &TTaobaoThread::rowConverted, this,
      [this](int index, const AssistantRow* row) {
        // Rewrites a row that rowAdded has already made; the list does not grow here.
        SetRow(index, *row);
      },
      Qt::BlockingQueuedConnection);
  connect(
      thread, &TTaobaoThread::progressed, this,
      [this](int done, int total) {
        m_prog_->setValue(done);
        m_showmsg_->setText(QStringLiteral("%1/%2").arg(done).arg(total));
      },
      Qt::QueuedConnection);
  connect(thread, &TTaobaoThread::runDone, this, &TTaobaoForm::WM_TAOBAO_RUN_DONE, Qt::QueuedConnection);
}

// Fills an existing row and can be called again for it: present items get new text, missing ones
// are created and then belong to the table. The row must exist, since setting items does not add
// rows.
void TTaobaoForm::SetRow(int index, const AssistantRow& row) {
  if (listshow_->item(index, 0) == nullptr) listshow_->setItem(index, 0, new QTableWidgetItem());
  for (int number = 1; number <= kAssistantColumnCount; ++number) {
    const QString text = CellText(row.Cell(number));
    if (QTableWidgetItem* item = listshow_->item(index, number)) {
      item->setText(text);
    } else {
      listshow_->setItem(index, number, new QTableWidgetItem(text));
    }
  }
}

// Stopping is a request and does not wait for the worker, so the window stays responsive and the
// rows collected so far stay in the list.
void TTaobaoForm::StopClick() {
  if (!Messages().Question(this, U("(☆＿☆)"), U("确定要停止采集了么？"))) return;
  // The run may have ended while the question was open.
  if (!running_) return;
  main_->setWindowTitle(U("正在停止当中……"));
  stop_->setEnabled(false);
  main_->Flags().stopRequested = true;
}

void TTaobaoForm::Button2Click() {
  Messages().Information(this, ApplicationCaption(),
                         U("这是为了给发布商品而设的,你发布商品地址信息不会用别人的吧。\n"
                           "如果你在省和市都留空的话，就会使用采集到的所在地。。。"));
}

// The state is restored before the messages, so it does not depend on when they are closed. The
// text follows the list alone: a run stopped after 3 rows gets the normal end message, one without
// rows the other. thread_ is left to clear itself.
void TTaobaoForm::WM_TAOBAO_RUN_DONE(const QString& fileError) {
  running_ = false;
  EnableTaobaoInputs(true);
  main_->PageControl()->widget(0)->setEnabled(true);
  main_->setWindowTitle(TForm1::ProductLine());
  Messages().Information(this, ApplicationCaption(),
                         listshow_->rowCount() > 0 ? U("淘宝商品采集完毕……") : U("没有采集到商品，敬请原谅……"));
  if (!fileError.isEmpty()) Messages().Information(this, ApplicationCaption(), fileError);
}

// Returns true when no worker is left running, false when one had to be let go after kCloseWaitMs.
bool TTaobaoForm::AbortRunForClose() {
  if (!RunInProgress()) return true;
  // Raised before the wait, since a worker that has not been told to end would just use up the
  // time.
  main_->Flags().abortRequested = true;
  main_->Flags().stopRequested = true;
  // The program is closing: the end of the run is not told any more.
  disconnect(thread_, &TTaobaoThread::runDone, this, nullptr);
  // The worker may be waiting for the window thread to take a row: those
  // hand-overs (and only those) are carried out while it winds down.
  QDeadlineTimer deadline(kCloseWaitMs);
  // Each round delivers the calls queued for this panel, then waits up to 20 ms, so about 100
  // rounds fit in. Without the delivery, a worker blocked in a row signal and this loop would wait
  // for each other until the deadline.
  while (thread_ && !thread_->isFinished() && !deadline.hasExpired()) {
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    thread_->wait(QDeadlineTimer(20));
  }
  if (thread_ && !thread_->isFinished()) {
    // Still inside a call that cannot be abandoned: it is left to end on its
    // own with its own share of the fetcher.
    thread_->disconnect();
    // From here RunInProgress() is false and the destructor has nothing to disconnect. The object
    // is not deleted, because destroying a QThread that still runs ends the program.
    thread_ = nullptr;
    return false;
  }
  return true;
}

}  // namespace quellix
