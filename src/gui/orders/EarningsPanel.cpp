/*
 * Shows the orders kept in the history file as totals, a daily chart and a filtered list, and
 * fetches new ones. SyncNow runs the fetch on a worker thread with its own store; the result comes
 * back to the GUI thread in SyncEnded, which calls Reload. Reload reads the store again and
 * refreshes totals, chart and list for the chosen payment dates. Status, adzone and relation
 * filters work on the loaded rows through a proxy model, without reading the store. Copying and
 * both exports follow the proxy, so they contain what the list shows, in its order.
 */
#include "gui/orders/EarningsPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <chrono>
#include <map>
#include <memory>

#include "core/fetch/HttpFetcher.h"
#include "core/orders/OrderReport.h"
#include "core/orders/OrderStore.h"
#include "core/orders/OrderSync.h"
#include "core/text/SafeFile.h"
#include "gui/common/GbkText.h"
#include "gui/common/SaveDialog.h"
#include "gui/orders/OrderWorkbook.h"

namespace quellix {
namespace {

// The columns of the list.
enum Column {
  // These numbers are the model's column positions: the header labels in the constructor and the
  // cells pushed in FillList must keep the same order. kOrderColumns stays last because it serves
  // as the count.
  kTrade,
  kPaid,
  kStatusColumn,
  kTitle,
  kAmount,
  kEstimated,
  kSettled,
  kAdzone,
  kRelation,
  kCollected,
  kOrderColumns
};

// A status outside the four known ones is shown as its number. The refund mark is added for tag 1
// alone and does not change the status the filter compares.
QString StatusText(int status, int refundTag) {
  QString text;
  switch (status) {
    case orders::kStatusPaid:
      text = U("付款");
      break;
    case orders::kStatusReceived:
      text = U("确认收货");
      break;
    case orders::kStatusSettled:
      text = U("结算");
      break;
    case orders::kStatusInvalid:
      text = U("失效");
      break;
    default:
      text = QString::number(status);
  }
  if (refundTag == 1) text += U("（维权）");
  return text;
}

// A missing amount gives an empty cell, which keeps it apart from an amount of 0.
QString Yuan(const std::optional<long long>& fen) {
  return fen ? QString::fromStdString(orders::YuanText(*fen)) : QString();
}

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

QDate DateOf(const std::string& day) {
  return QDate::fromString(QString::fromStdString(day), QStringLiteral("yyyy-MM-dd"));
}

std::string DayText(const QDate& date) {
  return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// A cell that sorts by its number, not its text.
QStandardItem* NumberItem(const QString& text, long long value) {
  auto* item = new QStandardItem(text);
  // Qt::UserRole is the proxy's sort role. Sorted as text, "9.00" would come after "10.00"; as 900
  // and 1000 they sort rightly.
  item->setData(value, Qt::UserRole);
  return item;
}

// The list as shown: the lines that pass the filters, sorted by the cells' numbers.
class OrderFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  // invalidateFilter() makes the proxy test its rows again; without it the new values would not
  // show until the model changed.
  void Set(int status, const QString& adzone, const QString& relation) {
    status_ = status;
    adzone_ = adzone;
    relation_ = relation;
    invalidateFilter();
  }

 protected:
  // Status 0 and empty texts let everything through; the conditions that are set must hold
  // together. IDs are compared whole, so "12" does not find "123".
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QAbstractItemModel* m = sourceModel();
    return (status_ == 0 || m->index(row, kStatusColumn, parent).data(Qt::UserRole).toInt() == status_) &&
           (adzone_.isEmpty() || m->index(row, kAdzone, parent).data().toString() == adzone_) &&
           (relation_.isEmpty() || m->index(row, kRelation, parent).data().toString() == relation_);
  }

 private:
  int status_ = 0;
  QString adzone_;
  QString relation_;
};

}  // namespace

// Builds the widgets from top to bottom and ends with the first Reload. That call uses the total
// labels, the chart series, the model and the proxy, so they have to exist before it.
EarningsPanel::EarningsPanel(std::string historyPath, CredentialsSource credentials, QWidget* parent)
    : QWidget(parent), historyPath_(std::move(historyPath)), credentials_(std::move(credentials)) {
  setObjectName(QStringLiteral("TEarnings"));
  auto* root = new QVBoxLayout(this);

  auto* bar = new QHBoxLayout;
  sync_ = new QPushButton(U("同步订单"), this);
  sync_->setObjectName(QStringLiteral("m_syncorders"));
  connect(sync_, &QPushButton::clicked, this, [this] { SyncNow(); });
  auto_ = new QCheckBox(U("自动同步，每"), this);
  auto_->setObjectName(QStringLiteral("m_autosync"));
  minutes_ = new QSpinBox(this);
  minutes_->setObjectName(QStringLiteral("m_syncminutes"));
  minutes_->setRange(5, 1440);
  minutes_->setValue(30);
  minutes_->setSuffix(U(" 分钟"));
  timer_ = new QTimer(this);
  // A tick that comes while a sync is still running does nothing, since SyncNow returns at once.
  connect(timer_, &QTimer::timeout, this, [this] { SyncNow(); });
  connect(auto_, &QCheckBox::toggled, this, [this](bool on) { SetAutoSync(on ? minutes_->value() : 0); });
  connect(minutes_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
    // While the box is unticked a new number is just remembered; ticking the box later uses it.
    if (auto_->isChecked()) SetAutoSync(value);
  });
  status_ = new QLabel(U("点“同步订单”从开放平台读取订单（需要应用有“所有订单查询”权限）。"), this);
  status_->setObjectName(QStringLiteral("m_syncstatus"));
  status_->setWordWrap(true);
  bar->addWidget(sync_);
  bar->addWidget(auto_);
  bar->addWidget(minutes_);
  bar->addWidget(status_, 1);
  root->addLayout(bar);

  BuildTotals();

  auto* filters = new QHBoxLayout;
  from_ = new QDateEdit(this);
  from_->setObjectName(QStringLiteral("m_ofrom"));
  to_ = new QDateEdit(this);
  to_->setObjectName(QStringLiteral("m_oto"));
  for (QDateEdit* edit : {from_, to_}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  // Both dates are set before their signals are connected further down; otherwise dateChanged
  // would call Reload while the chart and the model do not exist yet.
  to_->setDate(DateOf(orders::ChinaDate(NowSeconds())));
  // Both ends count, so 29 days back makes 30 days: to the 30th means from the 1st.
  from_->setDate(to_->date().addDays(-29));
  statusFilter_ = new QComboBox(this);
  statusFilter_->setObjectName(QStringLiteral("m_ostatus"));
  statusFilter_->addItem(U("全部状态"), 0);
  for (int status : {orders::kStatusPaid, orders::kStatusReceived, orders::kStatusSettled, orders::kStatusInvalid}) {
    // The status number travels as the entry's data and is what ApplyFilters reads; 0 on the first
    // entry means no filter.
    statusFilter_->addItem(StatusText(status, 0), status);
  }
  adzone_ = new QLineEdit(this);
  adzone_->setObjectName(QStringLiteral("m_oadzone"));
  adzone_->setPlaceholderText(U("推广位 ID"));
  relation_ = new QLineEdit(this);
  relation_->setObjectName(QStringLiteral("m_orelation"));
  relation_->setPlaceholderText(U("渠道关系 ID"));
  auto* csv = new QPushButton(U("导出订单…"), this);
  csv->setObjectName(QStringLiteral("m_ocsv"));
  filters->addWidget(new QLabel(U("付款日期"), this));
  filters->addWidget(from_);
  filters->addWidget(new QLabel(U("至"), this));
  filters->addWidget(to_);
  filters->addWidget(statusFilter_);
  filters->addWidget(adzone_);
  filters->addWidget(relation_);
  filters->addStretch(1);
  filters->addWidget(csv);
  root->addLayout(filters);
  connect(from_, &QDateEdit::dateChanged, this, [this] { Reload(); });
  connect(to_, &QDateEdit::dateChanged, this, [this] { Reload(); });
  connect(statusFilter_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ApplyFilters(); });
  connect(adzone_, &QLineEdit::textChanged, this, [this] { ApplyFilters(); });
  connect(relation_, &QLineEdit::textChanged, this, [this] { ApplyFilters(); });
  saveDialog_ = new SaveDialog(this);
  saveDialog_->setObjectName(QStringLiteral("m_osavedlg"));
  saveDialog_->SetFilter(U("CSV 文件 (UTF-8)|*.csv|Excel 工作簿|*.xlsx"));
  saveDialog_->SetDefaultExt(QStringLiteral("csv"));
  saveDialog_->SetFileName(U("订单.csv"));
  connect(csv, &QPushButton::clicked, this, [this] {
    if (!saveDialog_->Execute(this, [](const QString& name, int) {
          return std::vector<std::string>{QFile::encodeName(name).toStdString()};
        })) {
      return;
    }
    const QString problem =
        saveDialog_->FilterIndex() == 2 ? ExportXlsx(saveDialog_->FileName()) : ExportCsv(saveDialog_->FileName());
    status_->setText(problem.isEmpty() ? U("订单已导出到 ") + saveDialog_->FileName() : problem);
  });

  BuildChart();
  auto* lower = new QHBoxLayout;
  model_ = new QStandardItemModel(0, kOrderColumns, this);
  model_->setHorizontalHeaderLabels({U("订单号"), U("付款时间"), U("状态"), U("商品"), U("付款金额"), U("付款预估收入"),
                                     U("结算预估收入"), U("推广位"), U("渠道关系 ID"), U("采集过")});
  proxy_ = new OrderFilter(this);
  proxy_->setSourceModel(model_);
  // Sorting reads Qt::UserRole from the cells, so each one needs a value there; FillList sees to
  // that.
  proxy_->setSortRole(Qt::UserRole);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("m_orders"));
  table_->setModel(proxy_);
  table_->setSortingEnabled(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  auto* copy = new QShortcut(QKeySequence::Copy, table_);
  // Limited to the table having the focus, so Ctrl+C in the ID fields still copies their own text.
  copy->setContext(Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(ListText(true)); });
  lower->addWidget(chart_, 2);
  lower->addWidget(table_, 3);
  root->addLayout(lower, 1);
  Reload();
}

EarningsPanel::~EarningsPanel() {
  // Closing abandons a sync at once: what it has read so far is kept, and the next sync goes on from there.
  if (QThread* worker = findChild<QThread*>(QStringLiteral("orderSync"))) {
    syncFlags_->RequestAbort();
    // The worker posts its result through this panel, so the panel must outlive it. It is also a
    // child object, and destroying a QThread that still runs would end the program.
    worker->wait();
  }
}

// Row r and column c match the spans and the setText calls in Reload, so a change of order here
// needs the same change there. The labels show "-" until a Reload has opened the store.
void EarningsPanel::BuildTotals() {
  auto* grid = new QGridLayout;
  grid->setObjectName(QStringLiteral("totalsGrid"));
  const QString rows[] = {U("今天"), U("昨天"), U("本月"), U("上月")};
  const QString columns[] = {U("付款预估收入"), U("结算预估收入"), U("订单数")};
  for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(columns[c], this), 0, c + 1);
  for (int r = 0; r < 4; ++r) {
    grid->addWidget(new QLabel(rows[r], this), r + 1, 0);
    for (int c = 0; c < 3; ++c) {
      totals_[r][c] = new QLabel(QStringLiteral("-"), this);
      totals_[r][c]->setObjectName(QStringLiteral("m_total_%1_%2").arg(r).arg(c));
      totals_[r][c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(totals_[r][c], r + 1, c + 1);
    }
  }
  // The empty column after the numbers takes the spare width, which keeps the figures close
  // together.
  grid->setColumnStretch(4, 1);
  // The cast relies on the constructor having installed a QVBoxLayout before calling this.
  static_cast<QVBoxLayout*>(layout())->addLayout(grid);
}

// The chart takes ownership of the series and the axes, and the view takes the chart. The axes
// must belong to the chart before the series is attached to them; Reload later finds them through
// the series.
void EarningsPanel::BuildChart() {
  series_ = new QLineSeries;
  series_->setName(U("付款预估收入（元）"));
  auto* chart = new QChart;
  chart->addSeries(series_);
  chart->setTitle(U("每天的付款预估收入"));
  auto* days = new QDateTimeAxis;
  days->setFormat(QStringLiteral("MM-dd"));
  auto* money = new QValueAxis;
  money->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(days, Qt::AlignBottom);
  chart->addAxis(money, Qt::AlignLeft);
  series_->attachAxis(days);
  series_->attachAxis(money);
  chart->legend()->hide();
  chart_ = new QChartView(chart, this);
  chart_->setObjectName(QStringLiteral("m_chart"));
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->setMinimumWidth(360);
}

// Setting the spin box and the tick box can emit signals whose handlers call this method again.
// The nested call finds the same values already set, which emits nothing more, so it ends there.
void EarningsPanel::SetAutoSync(int minutes) {
  if (minutes <= 0) {
    timer_->stop();
    auto_->setChecked(false);
    return;
  }
  minutes_->setValue(minutes);
  auto_->setChecked(true);
  // The first sync comes after a full interval, not at once: 45 minutes is 45 * 60 * 1000 =
  // 2700000 ms. Starting a running timer begins the wait anew.
  timer_->start(minutes * 60 * 1000);
}

int EarningsPanel::AutoSyncMinutes() const {
  return timer_->isActive() ? minutes_->value() : 0;
}

// Called on the GUI thread by the button and the timer. syncing_ admits one sync at a time and
// stays set until SyncEnded clears it, so each path of the worker must post that call.
void EarningsPanel::SyncNow() {
  if (syncing_) return;
  api::ApiCredentials credentials;
  QString problem;
  // A source that was not given counts as one that failed; its own explanation, if there is one,
  // goes before the general hint.
  if (!credentials_ || !credentials_(&credentials, &problem)) {
    status_->setText(problem.isEmpty() ? U("请先在控制中心的“数据来源”里填写 App Key 和 App Secret。") : problem);
    return;
  }
  syncing_ = true;
  sync_->setEnabled(false);
  status_->setText(U("正在同步订单……"));
  const std::string path = historyPath_;
  // New flags for each run, so an abort asked of an earlier sync does not stop this one. The
  // worker shares ownership of them.
  syncFlags_ = std::make_shared<StopFlags>();
  // Path, credentials and flags are captured by value, so the worker does not read the panel's
  // members while the GUI thread may change them; it needs the panel pointer just to post the
  // result.
  QThread* worker = QThread::create([this, path, credentials, flags = syncFlags_] {
    orders::OrderStore store(path);
    QString summary;
    bool ok = false;
    if (!store.Available()) {
      summary = U("订单表无法打开：") + QString::fromStdString(store.Problem()) + U("。请检查采集历史文件能否写入。");
    } else {
      HttpFetcher fetcher(*flags);
      orders::OrderSyncSetup setup;
      setup.credentials = credentials;
      setup.connections = fetcher.Concurrency();
      const orders::OrderSyncResult result =
          orders::SyncOrders(setup, orders::FetcherTransports(fetcher), store, *flags);
      ok = result.Complete();
      summary = U("同步完成：读了 %1 个时间段、%2 页，新订单 %3 条，有变化的 %4 条。")
                    .arg(result.windows)
                    .arg(result.pages)
                    .arg(result.newLines)
                    .arg(result.changedLines);
      // A message from the sync replaces the counts. It arrives as GBK and has to be converted
      // before display.
      if (!result.message.empty()) summary = FromGbk(result.message);
    }
    // Queued, so SyncEnded runs in the panel's thread; widgets must not be touched from the
    // worker.
    QMetaObject::invokeMethod(
        this, [this, summary, ok] { SyncEnded(summary, ok); }, Qt::QueuedConnection);
  });
  worker->setObjectName(QStringLiteral("orderSync"));
  // As a child with this name the thread can be found by the destructor; once finished it deletes
  // itself and is no longer found.
  worker->setParent(this);
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}

// Runs after failed syncs too, since orders read before the failure may have been stored. The
// signal goes out after Reload, so its receivers meet the refreshed list.
void EarningsPanel::SyncEnded(const QString& summary, bool /*ok*/) {
  syncing_ = false;
  sync_->setEnabled(true);
  status_->setText(summary);
  Reload();
  Q_EMIT syncFinished(summary);
}

// Reads through a store of its own, opened for reading. If that cannot be opened, the old figures
// and rows stay and the status line tells why, replacing any sync summary just put there.
void EarningsPanel::Reload() {
  orders::OrderStore store(historyPath_, orders::OrderAccess::Read);
  if (!store.Available()) {
    status_->setText(U("订单表无法打开：") + QString::fromStdString(store.Problem()));
    return;
  }
  const long long now = NowSeconds();
  // The day is taken in China time, so the totals do not shift with the computer's time zone.
  const QDate today = DateOf(orders::ChinaDate(now));
  const QDate monthStart(today.year(), today.month(), 1);
  const QDate lastMonth = monthStart.addMonths(-1);
  // On the 15th these are the 15th, the 14th, the 1st to the 15th, and the first to the last day
  // of the month before. On the 1st, yesterday falls in last month, which addDays handles.
  const std::pair<QDate, QDate> spans[] = {
      {today, today}, {today.addDays(-1), today.addDays(-1)}, {monthStart, today}, {lastMonth, monthStart.addDays(-1)}};
  for (int r = 0; r < 4; ++r) {
    const auto rows = store.Report(orders::ReportKey::Month, DayText(spans[r].first) + " 00:00:00",
                                   DayText(spans[r].second) + " 23:59:59");
    // A report that fails is treated as one without rows, so its totals come from an empty list.
    const orders::ReportRow total = orders::TotalOf(rows.value_or(std::vector<orders::ReportRow>{}));
    totals_[r][0]->setText(QString::fromStdString(orders::YuanText(total.estimatedIncome)));
    totals_[r][1]->setText(QString::fromStdString(orders::YuanText(total.settledIncome)));
    totals_[r][2]->setText(QString::number(total.orders));
  }

  const std::string fromTime = DayText(from_->date()) + " 00:00:00";
  const std::string toTime = DayText(to_->date()) + " 23:59:59";
  series_->clear();
  double highest = 0;
  if (const auto days = store.Report(orders::ReportKey::Day, fromTime, toTime)) {
    std::map<QDate, long long> byDay;
    for (const orders::ReportRow& row : *days) byDay[DateOf(row.key)] = row.estimatedIncome;
    // Walks over each day of the range, not just those with orders: byDay[day] yields 0 for a
    // missing day, so the line drops to zero there and does not bridge the gap.
    for (QDate day = from_->date(); day <= to_->date(); day = day.addDays(1)) {
      const double yuan = static_cast<double>(byDay[day]) / 100.0;  // for drawing only
      // Placed at noon, the point lies in the middle of its day on the axis, which runs from 00:00
      // of the first day to 23:59 of the last.
      series_->append(static_cast<double>(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch()), yuan);
      highest = std::max(highest, yuan);
    }
  }
  const auto axes = series_->attachedAxes();
  for (QAbstractAxis* axis : axes) {
    if (auto* days = qobject_cast<QDateTimeAxis*>(axis)) {
      days->setRange(QDateTime(from_->date(), QTime(0, 0)), QDateTime(to_->date(), QTime(23, 59)));
    } else if (auto* money = qobject_cast<QValueAxis*>(axis)) {
      // Leaves a tenth free above the peak: a highest day of 200 gives 0 to 220. Without income
      // the range is 0 to 1, as an axis from 0 to 0 would have no height.
      money->setRange(0, highest > 0 ? highest * 1.1 : 1);
    }
  }

  std::vector<orders::OrderLine> lines;
  store.ForEachLine(fromTime, toTime, [&lines](const orders::OrderLine& line) { lines.push_back(line); });
  // New paid lines since the last look, told once.
  int newPaid = 0;
  std::set<std::string> paid;
  for (const orders::OrderLine& line : lines) {
    if (line.status == orders::kStatusInvalid) continue;
    paid.insert(line.tradeId);
    // The first look just fills knownPaid_, so orders already stored when the panel opens are not
    // announced as new.
    if (!firstLook_ && knownPaid_.count(line.tradeId) == 0) ++newPaid;
  }
  // Ids are added and not taken out, so an order that leaves the date range and comes back is not
  // announced again.
  knownPaid_.insert(paid.begin(), paid.end());
  firstLook_ = false;
  std::vector<std::string> ids;
  ids.reserve(lines.size());
  for (const orders::OrderLine& line : lines) ids.push_back(line.itemId);
  FillList(lines, store.CollectedItems(ids));
  // Emitted last, when the list already holds the new lines.
  if (newPaid > 0) Q_EMIT newPaidOrders(newPaid);
}

void EarningsPanel::FillList(const std::vector<orders::OrderLine>& lines, const std::set<std::string>& collected) {
  // The full lines are kept beside the model because ShownLines needs the fields that the cells do
  // not carry.
  lines_ = lines;
  // Removes the rows alone; clear() would take the header labels away as well.
  model_->removeRows(0, model_->rowCount());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const orders::OrderLine& line = lines[i];
    QList<QStandardItem*> row;
    // The cells are pushed in the order of the Column enum, which the filter and the exports use
    // to find them.
    row << new QStandardItem(QString::fromStdString(line.tradeId));
    row << new QStandardItem(QString::fromStdString(line.ReportTime()));
    row << NumberItem(StatusText(line.status, line.refundTag), line.status);
    row << new QStandardItem(FromGbk(line.itemTitle));
    row << NumberItem(Yuan(line.paidAmount), line.paidAmount.value_or(0));
    row << NumberItem(Yuan(line.preFee), line.preFee.value_or(0));
    row << NumberItem(Yuan(line.fee), line.fee.value_or(0));
    row << new QStandardItem(QString::fromStdString(line.adzoneId));
    row << new QStandardItem(QString::fromStdString(line.relationId));
    row << new QStandardItem(collected.count(line.itemId) > 0 ? U("采集过") : QString());
    for (QStandardItem* item : row) {
      // Cells made without NumberItem get their own text as the sort value; without one they could
      // not be sorted.
      if (!item->data(Qt::UserRole).isValid()) item->setData(item->text(), Qt::UserRole);
    }
    // The model owns the items from here on and deletes them when the rows are removed.
    model_->appendRow(row);
  }
  ApplyFilters();
}

void EarningsPanel::ApplyFilters() {
  // The IDs are compared exactly, so blanks around a pasted one are cut off first. The cast holds
  // because the constructor creates proxy_ as an OrderFilter.
  static_cast<OrderFilter*>(proxy_)->Set(statusFilter_->currentData().toInt(), adzone_->text().trimmed(),
                                         relation_->text().trimmed());
}

// Tabs between cells and CRLF after lines let the text be pasted into a spreadsheet as a table.
// Rows come from the proxy, in the order shown; with none selected, the header line is all that is
// copied.
QString EarningsPanel::ListText(bool selectedOnly) const {
  QString text;
  for (int c = 0; c < kOrderColumns; ++c) {
    text += (c > 0 ? QStringLiteral("\t") : QString()) + model_->horizontalHeaderItem(c)->text();
  }
  text += QStringLiteral("\r\n");
  for (int r = 0; r < proxy_->rowCount(); ++r) {
    if (selectedOnly && !table_->selectionModel()->isRowSelected(r, QModelIndex())) continue;
    for (int c = 0; c < kOrderColumns; ++c) {
      text += (c > 0 ? QStringLiteral("\t") : QString()) + proxy_->index(r, c).data().toString();
    }
    text += QStringLiteral("\r\n");
  }
  return text;
}

// The proxy gives the visible rows and their order but just cell texts, so each row's trade number
// leads back to its full line. The map points into lines_, which must not change while it is in
// use.
std::vector<orders::OrderLine> EarningsPanel::ShownLines() const {
  std::map<std::string, const orders::OrderLine*> byTrade;
  for (const orders::OrderLine& line : lines_) byTrade[line.tradeId] = &line;
  std::vector<orders::OrderLine> shown;
  for (int r = 0; r < proxy_->rowCount(); ++r) {
    const auto found = byTrade.find(proxy_->index(r, kTrade).data().toString().toStdString());
    if (found != byTrade.end()) shown.push_back(*found->second);
  }
  return shown;
}

// Puts the whole file together in memory and writes it in one call. Returns an empty string on
// success, otherwise the text for the status line.
QString EarningsPanel::ExportCsv(const QString& path) const {
  std::string text = orders::OrderExportHeader();
  for (const orders::OrderLine& line : ShownLines()) text += orders::OrderExportLine(line);
  std::string error;
  if (!WriteFileSafely(QFile::encodeName(path).toStdString(), text, &error)) {
    return U("订单没有导出：") + QString::fromStdString(error) + U("。请换一个能写入的文件夹再试。");
  }
  return {};
}

// Takes the same lines as ExportCsv and reports in the same way, so the caller can treat both
// alike.
QString EarningsPanel::ExportXlsx(const QString& path) const {
  std::string error;
  if (!orders::WriteOrdersXlsx(path.toStdString(), ShownLines(), &error)) {
    return U("订单没有导出：") + QString::fromStdString(error) + U("。请换一个能写入的文件夹再试。");
  }
  return {};
}

}  // namespace quellix
