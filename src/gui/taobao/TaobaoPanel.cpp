/*
 * Lays out the panel, turns its fields into a TaobaoRunInput and lets RunController do the
 * collecting. StartRun checks the addresses, asks for a file name, locks the inputs and starts the
 * run; from then on the controller's signals, connected in ConnectRuns, fill the list, the
 * progress bar and the counter. The run comes back through ShowRunDone, which clears running_,
 * unlocks the inputs and tells the outcome. StopRun merely requests the end, so the panel stays
 * locked until that same signal arrives.
 */
#include "gui/taobao/TaobaoPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/taobao/TaobaoRun.h"
#include "gui/common/ExportSupport.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/SaveDialog.h"
#include "gui/run/RunController.h"
#include "gui/run/RunLogWindow.h"

namespace quellix {
namespace {

constexpr int kRowHeight = 21;
constexpr int kCounterWidth = 77;
constexpr int kButtonWidth = 88;

// A cell on one line of the list.
QString CellText(const std::string& gbk) {
  QString text = FromGbk(gbk);
  // The pair "\r\n" goes first so that it becomes one space: "a\r\nb" gives "a b". Replacing the
  // single characters first would leave two spaces.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

}  // namespace

TaobaoPanel::TaobaoPanel(RunController* runs, QWidget* parent) : QWidget(parent), runs_(runs) {
  setObjectName(QStringLiteral("TTaobaoForm"));
  saveDialog_ = new SaveDialog(this);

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
  province_ = new QLineEdit(place);
  province_->setObjectName(QStringLiteral("m_sheng"));
  city_ = new QLineEdit(place);
  city_->setObjectName(QStringLiteral("m_shi"));
  for (QLineEdit* edit : {province_, city_}) edit->setFixedWidth(96);
  auto* explainButton = new QPushButton(U("说明"), place);
  explainButton->setObjectName(QStringLiteral("Button2"));
  explainButton->setToolTip(U("对这个所在地感到奇怪的可以点击这里"));
  connect(explainButton, &QPushButton::clicked, this, [this] { ExplainPlace(); });
  placeLayout->addWidget(new QLabel(U("省:"), place), 0, 0);
  placeLayout->addWidget(province_, 0, 1);
  placeLayout->addWidget(new QLabel(U("市:"), place), 1, 0);
  placeLayout->addWidget(city_, 1, 1);
  placeLayout->addWidget(explainButton, 2, 1, Qt::AlignRight);
  side->addWidget(place);
  start_ = new QPushButton(U("开始采集"), this);
  start_->setObjectName(QStringLiteral("start"));
  stop_ = new QPushButton(U("停止采集"), this);
  stop_->setObjectName(QStringLiteral("Stop"));
  for (QPushButton* button : {start_, stop_}) button->setFixedWidth(kButtonWidth);
  connect(start_, &QPushButton::clicked, this, [this] { StartRun(); });
  connect(stop_, &QPushButton::clicked, this, [this] { StopRun(); });
  auto* runButtons = new QHBoxLayout();
  runButtons->setSpacing(6);
  runButtons->addWidget(start_);
  runButtons->addWidget(stop_);
  side->addLayout(runButtons);
  side->addStretch(1);
  top->addLayout(side);

  auto* topHolder = new QWidget(this);
  topHolder->setLayout(top);
  // A layout installed on a widget takes the style's margins unless told otherwise; zero keeps the
  // upper boxes flush with the list's box below.
  top->setContentsMargins(0, 0, 0, 0);
  topHolder->setFixedHeight(160);
  root->addWidget(topHolder);

  // The list: an empty column 0 of width 0, then the Taobao Assistant columns.
  auto* waiting = new QGroupBox(U("等待导出的商品数据"), this);
  waiting->setObjectName(QStringLiteral("ListGroup"));
  auto* waitingLayout = new QVBoxLayout(waiting);
  waitingLayout->setContentsMargins(6, 4, 6, 6);
  // The extra column 0 lets a column's number, which starts at 1, serve directly as its table
  // index in the width loop below and in SetRow.
  list_ = new QTableWidget(0, kAssistantColumnCount + 1, waiting);
  list_->setObjectName(QStringLiteral("listshow"));
  QStringList captions{QString()};
  // Captions are assigned by position, after the empty one for column 0, while the widths below go
  // by column.number. The two agree as long as AssistantColumns() yields its entries in number
  // order starting at 1.
  for (const AssistantColumn& column : AssistantColumns()) captions << FromGbk(column.caption);
  list_->setHorizontalHeaderLabels(captions);
  list_->setColumnHidden(0, true);
  for (const AssistantColumn& column : AssistantColumns()) {
    // Width 0 marks a column that is filled but not shown. A column with kDefaultColumnWidth is
    // left alone and keeps the header's own default size.
    if (column.width == 0) {
      list_->setColumnHidden(column.number, true);
    } else if (column.width != kDefaultColumnWidth) {
      list_->setColumnWidth(column.number, column.width);
    }
  }
  list_->horizontalHeader()->setSectionsClickable(false);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  waitingLayout->addWidget(list_);
  root->addWidget(waiting, 1);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(4);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("m_prog"));
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setFixedHeight(18);
  counter_ = new QLabel(QStringLiteral("0/0"), this);
  counter_->setObjectName(QStringLiteral("m_showmsg"));
  counter_->setFixedWidth(kCounterWidth);
  counter_->setAlignment(Qt::AlignCenter);
  counter_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QFont bold = counter_->font();
  bold.setBold(true);
  counter_->setFont(bold);
  QPalette red = counter_->palette();
  red.setColor(QPalette::WindowText, QColor(0xE0, 0x00, 0x00));
  counter_->setPalette(red);
  bar->addWidget(progress_, 1);
  bar->addWidget(counter_);
  root->addLayout(bar);

  EnableTaobaoInputs(true);

  // Connected last, because the handlers use list_, progress_ and counter_ without a null check.
  ConnectRuns();
}

// Leaves exactly one of start and Stop enabled. StopRun then disables Stop as well, so both are
// off while a stopped run is still ending.
void TaobaoPanel::EnableTaobaoInputs(bool enabled) {
  input_->setEnabled(enabled);
  start_->setEnabled(enabled);
  province_->setEnabled(enabled);
  city_->setEnabled(enabled);
  stop_->setEnabled(!enabled);
}

// Needs both sides: running_ says that this panel started the run, the controller says that it is
// still working. A run reported by the controller alone does not count here.
bool TaobaoPanel::RunInProgress() const {
  return running_ && runs_->TaobaoInProgress();
}

void TaobaoPanel::StartRun() {
  // The text is converted to GBK before it is split, since the run takes its addresses, like the
  // province and city below, as GBK strings.
  const std::vector<std::string> addresses = SplitAddressLines(ToGbk(input_->toPlainText()));
  if (addresses.empty()) {
    Messages().Information(this, ApplicationCaption(), U("商品地址都没，怎么采集啊……二级蛋疼中"));
    input_->setFocus();
    return;
  }
  // Refuses silently while either kind of run works. The check stands before the dialog, so no
  // file name is asked for a run that could not start.
  if (running_ || runs_->TaobaoInProgress() || runs_->CollectionInProgress()) return;

  SaveDialog* dialog = saveDialog_;
  dialog->SetFilter(U("淘宝助理可用的CSV(*.csv)|*.csv"));
  // Tells the dialog which file a chosen name leads to. It derives the base exactly as
  // input.basePath is derived below; the two must change together, or the dialog would be told of
  // a different file from the one the run is given.
  const auto written = [](const QString& fileName, int) {
    return std::vector<std::string>{TaobaoFileName(BasePathFromFileName(NativePath(fileName)))};
  };
  if (!dialog->Execute(this, written)) return;
  // The name without its extension: the base of the file and the picture
  // folder (made by the run), and the name offered next time.
  TaobaoRunInput input;
  input.basePath = BasePathFromFileName(NativePath(dialog->FileName()));
  dialog->SetFileName(FromNativePath(input.basePath));
  input.addresses = addresses;
  input.place.province = ToGbk(province_->text());
  input.place.city = ToGbk(city_->text());
  // The source is optional. Without one, or when it returns false, input.api stays unset;
  // credentials it may have partly filled are then dropped. The PID is asked for only when
  // input.api is set.
  if (api::ApiCredentials credentials; apiCredentials_ && apiCredentials_(&credentials)) input.api = credentials;
  if (input.api && pid_) input.pid = pid_();

  // The inputs are locked before the controller is called and unlocked again if it refuses. After
  // a successful start, ShowRunDone is what unlocks them. The input is moved away here, so nothing
  // may read it afterwards.
  EnableTaobaoInputs(false);
  running_ = runs_->StartTaobao(std::move(input));
  if (!running_) EnableTaobaoInputs(true);
}

void TaobaoPanel::ConnectRuns() {
  connect(runs_, &RunController::taobaoStarted, this, [this](int total) {
    list_->setRowCount(0);
    // A range of 0 to 0 would turn the bar into a busy indicator. With a total of 0 the range
    // becomes 0 to 1 and the bar stays empty, while the counter still reads "0/0".
    progress_->setRange(0, qMax(total, 1));
    progress_->setValue(0);
    counter_->setText(QStringLiteral("0/%1").arg(total));
  });
  connect(runs_, &RunController::taobaoRowAdded, this, [this](int index, const AssistantRow& row) {
    // The row must exist before SetRow, because the table ignores items set outside its rows.
    // Index 4 makes the list five rows long; an index lower than an earlier one would cut off the
    // rows behind it, so rows have to arrive in ascending order.
    list_->setRowCount(index + 1);
    SetRow(index, row);
    list_->scrollToBottom();
  });
  // Rewrites a row that was added earlier. The list neither grows nor scrolls, so the user's
  // scroll position is kept.
  connect(runs_, &RunController::taobaoRowConverted, this,
          [this](int index, const AssistantRow& row) { SetRow(index, row); });
  connect(runs_, &RunController::taobaoProgressed, this, [this](int done, int total) {
    progress_->setValue(done);
    counter_->setText(QStringLiteral("%1/%2").arg(done).arg(total));
  });
  connect(runs_, &RunController::taobaoEnded, this, &TaobaoPanel::ShowRunDone);
}

// Works for a new row and for a converted one: missing cells are created and handed to the table,
// which owns them, and existing ones just get new text. The index must be below the current row
// count.
void TaobaoPanel::SetRow(int index, const AssistantRow& row) {
  if (list_->item(index, 0) == nullptr) list_->setItem(index, 0, new QTableWidgetItem());
  for (int number = 1; number <= kAssistantColumnCount; ++number) {
    const QString text = CellText(row.Cell(number));
    if (QTableWidgetItem* item = list_->item(index, number)) {
      item->setText(text);
    } else {
      list_->setItem(index, number, new QTableWidgetItem(text));
    }
  }
}

void TaobaoPanel::StopRun() {
  if (!Messages().Question(this, U("(☆＿☆)"), U("确定要停止采集了么？"))) return;
  // The run may have ended while the question was open.
  if (!running_) return;
  // Keeps a second stop from being requested while the run winds down. running_ stays true and the
  // inputs stay locked until ShowRunDone.
  stop_->setEnabled(false);
  runs_->StopTaobao();
}

void TaobaoPanel::ExplainPlace() {
  Messages().Information(this, ApplicationCaption(),
                         U("这是为了给发布商品而设的,你发布商品地址信息不会用别人的吧。\n"
                           "如果你在省和市都留空的话，就会使用采集到的所在地。。。"));
}

void TaobaoPanel::ShowRunDone(const QString& fileError, const RunLog& log) {
  // The state is reset before any message is shown, so while a message is open the run already
  // counts as over and the panel can be used again.
  running_ = false;
  EnableTaobaoInputs(true);
  // An error text replaces the usual end message and ends the handler; the notes and the offer of
  // the log belong to a normal ending. The row count goes into the text, as rows collected before
  // the error are still in the list.
  if (const std::string error = log.ErrorText(); !error.empty()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(ProgramErrorText(error, list_->rowCount())));
    return;
  }
  // The list itself decides the wording: rows of the previous run were cleared when this one
  // started, so a count of 0 means that this run added none.
  QString text = list_->rowCount() > 0 ? U("淘宝商品采集完毕……") : U("没有采集到商品，敬请原谅……");
  // The rows from the open platform: which columns stayed empty.
  for (const std::string& note : log.Notes()) text += QLatin1Char('\n') + FromGbk(note);
  // TellRunEnd returns true when the user asked for the log; the panel passes it on as a signal
  // and does not open a window itself. A file error is told afterwards, whichever way the user
  // answered.
  if (TellRunEnd(this, text, log)) Q_EMIT runLogWanted(log);
  if (!fileError.isEmpty()) Messages().Information(this, ApplicationCaption(), fileError);
}

}  // namespace quellix
