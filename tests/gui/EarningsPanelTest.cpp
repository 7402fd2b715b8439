// The tab "收益" of the main window against the in-process sample site's
// order book: a sync from the button fills the totals, the chart and the
// list (the same lines as the order table), the filters narrow the list, a
// copy takes the lines shown; a refused permission says where it comes from;
// without an app key nothing is asked.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "core/history/HistoryPath.h"
#include "core/orders/OrderReport.h"
#include "core/orders/OrderStore.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/orders/EarningsPanel.h"

using namespace quellix;
using samplesite::SampleSiteOptions;

class EarningsPanelTest : public QObject, private SiteRunFixture {
  Q_OBJECT

 private:
  EarningsPanel* OpenTab(const SampleSiteOptions& options, bool withKey = true) {
    StartSite(options);
    if (withKey) dir_->WriteConfig(QStringLiteral("[OpenPlatform]\nsource=api\napp_key=12345678\n"));
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    if (withKey) {
      Find<QLineEdit>(program_->centre(), "m_appsecret")->setText(QString::fromLatin1(samplesite::kDemoAppSecret));
    }
    auto* tabs = Find<QTabWidget>(program_->main(), "PageControl1");
    auto* panel = Find<EarningsPanel>(program_->main(), "TEarnings");
    if (tabs == nullptr || panel == nullptr) return nullptr;
    const int index = tabs->indexOf(panel);
    if (index < 0 || tabs->tabText(index) != U("收益")) return nullptr;
    tabs->setCurrentIndex(index);
    return panel;
  }

  std::string HistoryFile() const { return HistoryFilePath(dir_->Options(site_->HostPort()).paths); }

 private Q_SLOTS:
  void init() { MakeFixture(); }
  void cleanup() { DropFixture(); }

  void syncFillsTheTotalsTheChartAndTheList() {
    EarningsPanel* panel = OpenTab({});
    QVERIFY(panel != nullptr);
    auto* table = Find<QTableView>(panel, "m_orders");
    QCOMPARE(table->model()->rowCount(), 0);
    QTest::mouseClick(Find<QPushButton>(panel, "m_syncorders"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->Syncing(), 30000);
    QVERIFY2(Find<QLabel>(panel, "m_syncstatus")->text().contains(U("同步完成")),
             qPrintable(Find<QLabel>(panel, "m_syncstatus")->text()));

    // The list holds the lines of the last 30 days that the order table holds.
    orders::OrderStore store(HistoryFile());
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string from = orders::ChinaDateBefore(now, 29) + " 00:00:00";
    const std::string to = orders::ChinaDate(now) + " 23:59:59";
    int inRange = 0;
    store.ForEachLine(from, to, [&inRange](const orders::OrderLine&) { ++inRange; });
    QVERIFY(inRange > 400);
    QCOMPARE(table->model()->rowCount(), inRange);

    // This month's estimated income as the report gives it.
    const std::string month = orders::ChinaDate(now).substr(0, 8) + "01 00:00:00";
    const auto rows = store.Report(orders::ReportKey::Month, month, to);
    QVERIFY(rows.has_value());
    const orders::ReportRow total = orders::TotalOf(*rows);
    QCOMPARE(Find<QLabel>(panel, "m_total_2_0")->text(),
             QString::fromStdString(orders::YuanText(total.estimatedIncome)));
    QCOMPARE(Find<QLabel>(panel, "m_total_2_2")->text(), QString::number(total.orders));

    // One point a day of the range, the days without orders at zero.
    auto* chart = Find<QChartView>(panel, "m_chart");
    auto* series = qobject_cast<QLineSeries*>(chart->chart()->series().value(0));
    QVERIFY(series != nullptr);
    QCOMPARE(series->count(), 30);
    double highest = 0;
    for (const QPointF& point : series->points()) highest = std::max(highest, point.y());
    QVERIFY(highest > 0);

    // Filters: settled lines of one ad zone only.
    auto* status = Find<QComboBox>(panel, "m_ostatus");
    status->setCurrentIndex(status->findData(orders::kStatusSettled));
    Find<QLineEdit>(panel, "m_oadzone")->setText(QStringLiteral("1000000002"));
    int expected = 0;
    store.ForEachLine(from, to, [&expected](const orders::OrderLine& line) {
      if (line.status == orders::kStatusSettled && line.adzoneId == "1000000002") ++expected;
    });
    QVERIFY(expected > 0);
    QCOMPARE(table->model()->rowCount(), expected);

    // The copy takes the lines shown, header first.
    table->selectAll();
    const QString copied = panel->ListText(true);
    QCOMPARE(copied.count(QStringLiteral("\r\n")), expected + 1);
    QVERIFY(copied.startsWith(U("订单号\t")));

    // The lines shown export to CSV and to a workbook.
    const QString csvFile = QString::fromStdString(HistoryFile()) + QStringLiteral(".csv");
    QCOMPARE(panel->ExportCsv(csvFile), QString());
    QFile csv(csvFile);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csv.readAll();
    QVERIFY(csvBytes.startsWith("\xEF\xBB\xBFtrade_id,"));
    QCOMPARE(csvBytes.count("\r\n"), expected + 1);
    const QString xlsxFile = QString::fromStdString(HistoryFile()) + QStringLiteral(".xlsx");
    QCOMPARE(panel->ExportXlsx(xlsxFile), QString());
    QFile xlsx(xlsxFile);
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    QVERIFY(xlsx.read(2) == "PK");  // a zip container, as every workbook is

    // A paid line that was not there at the last look is told once.
    QSignalSpy told(panel, &EarningsPanel::newPaidOrders);
    orders::OrderLine paid;
    paid.tradeId = "1999999999999999991";
    paid.status = orders::kStatusPaid;
    paid.paidTime = orders::ChinaDate(now) + " 00:00:01";
    paid.modifiedTime = paid.paidTime;
    paid.paidAmount = 1000;
    paid.preFee = 100;
    {
      orders::OrderStore writer(HistoryFile());
      QVERIFY(writer.Merge({paid}, nullptr));
    }
    panel->Reload();
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toInt(), 1);
    panel->Reload();
    QCOMPARE(told.count(), 1);

    SaveScreenshot(program_->main(), "earnings.png");
    if (qEnvironmentVariableIsSet("QUELLIX_SCREENSHOT_DIR")) QTest::qWait(4000);  // for a picture of the screen
  }

  void aRefusedPermissionSaysWhereItComesFrom() {
    SampleSiteOptions options;
    options.gateway.orders.noPermission = true;
    EarningsPanel* panel = OpenTab(options);
    QVERIFY(panel != nullptr);
    QTest::mouseClick(Find<QPushButton>(panel, "m_syncorders"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->Syncing(), 30000);
    const QString text = Find<QLabel>(panel, "m_syncstatus")->text();
    QVERIFY2(text.contains(U("所有订单查询")), qPrintable(text));
    QCOMPARE(Find<QTableView>(panel, "m_orders")->model()->rowCount(), 0);
  }

  void withoutAnAppKeyNothingIsAsked() {
    EarningsPanel* panel = OpenTab({}, false);
    QVERIFY(panel != nullptr);
    QTest::mouseClick(Find<QPushButton>(panel, "m_syncorders"), Qt::LeftButton);
    QVERIFY(!panel->Syncing());
    QVERIFY(Find<QLabel>(panel, "m_syncstatus")->text().contains(U("App Key")));
    QCOMPARE(RequestsTo("/router/rest"), 0);
  }

  void theAutomaticSyncIsASettingOffByDefault() {
    EarningsPanel* panel = OpenTab({}, false);
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->AutoSyncMinutes(), 0);
    QVERIFY(!Find<QCheckBox>(panel, "m_autosync")->isChecked());
    panel->SetAutoSync(15);
    QCOMPARE(panel->AutoSyncMinutes(), 15);
    QVERIFY(program_->main()->close());  // the settings are written as the main window closes
    program_.reset();
    QVERIFY(dir_->ReadConfig().contains(QStringLiteral("AutoSyncMinutes=15")));
  }
};

QUELLIX_GUI_TEST_MAIN(EarningsPanelTest)
#include "EarningsPanelTest.moc"
