#pragma once

// The tab "收益": the promoter's synced orders. "同步订单" (and, when the
// setting is on, a sync every N minutes while the program is open) runs the
// core's order sync on a thread of its own; the panel then shows the totals
// of today, yesterday, this month and last month (付款预估收入, 结算预估收入,
// 订单数), a chart of the estimated income per day of the chosen range, and
// the order lines of the range with filters (status, ad zone, relation id),
// sortable and copied as the result list is, each with whether its item is
// in the collection history ("采集过"); they export to CSV or XLSX. New paid order
// lines since the last look are told once (newPaidOrders).

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/api/GatewayClient.h"
#include "core/fetch/PageFetcher.h"
#include "core/orders/OrderAnswer.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

QT_BEGIN_NAMESPACE
class QChartView;
class QLineSeries;
QT_END_NAMESPACE

namespace quellix {

class SaveDialog;

class EarningsPanel : public QWidget {
  Q_OBJECT

 public:
  // The app key, secret, sign method and gateway of a sync; false (with the
  // message to show) when they are not filled in.
  using CredentialsSource = std::function<bool(api::ApiCredentials*, QString* problem)>;

  EarningsPanel(std::string historyPath, CredentialsSource credentials, QWidget* parent = nullptr);
  ~EarningsPanel() override;
  EarningsPanel(const EarningsPanel&) = delete;
  EarningsPanel& operator=(const EarningsPanel&) = delete;
  EarningsPanel(EarningsPanel&&) = delete;
  EarningsPanel& operator=(EarningsPanel&&) = delete;

  // "同步订单": starts a sync unless one is working.
  void SyncNow();
  bool Syncing() const { return syncing_; }
  // Reads the order table again into the totals, the chart and the list.
  void Reload();
  // The automatic sync: every `minutes` minutes while on (0: off).
  void SetAutoSync(int minutes);
  int AutoSyncMinutes() const;

  // The lines of the list as shown (filtered and sorted), as text: tab
  // between cells, CR LF between lines, the header first.
  QString ListText(bool selectedOnly) const;
  // Writes the lines of the list to a CSV file; the problem, empty when it worked.
  QString ExportCsv(const QString& path) const;
  // The same as an Excel workbook.
  QString ExportXlsx(const QString& path) const;

 Q_SIGNALS:
  void syncFinished(const QString& summary);
  void newPaidOrders(int count);

 private:
  void BuildTotals();
  void BuildChart();
  void FillList(const std::vector<orders::OrderLine>& lines, const std::set<std::string>& collected);
  void ApplyFilters();
  void SyncEnded(const QString& summary, bool ok);
  std::vector<orders::OrderLine> ShownLines() const;

  std::string historyPath_;
  CredentialsSource credentials_;
  bool syncing_ = false;
  std::shared_ptr<StopFlags> syncFlags_;  // of the sync in progress
  std::set<std::string> knownPaid_;       // paid lines seen at the last look
  bool firstLook_ = true;
  std::vector<orders::OrderLine> lines_;

  SaveDialog* saveDialog_ = nullptr;
  QPushButton* sync_ = nullptr;
  QCheckBox* auto_ = nullptr;
  QSpinBox* minutes_ = nullptr;
  QTimer* timer_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* totals_[4][3] = {};
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QComboBox* statusFilter_ = nullptr;
  QLineEdit* adzone_ = nullptr;
  QLineEdit* relation_ = nullptr;
  QChartView* chart_ = nullptr;
  QLineSeries* series_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  QTableView* table_ = nullptr;
};

}  // namespace quellix
