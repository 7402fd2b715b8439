// The item history in the desktop program, against the in-process sample
// site: runs of both sources are recorded, the columns "首次采集" and "变化",
// "只显示新商品", "继续上次采集" after a stop with the ticks the list was left with, "清除历史" and a history file
// that cannot be used. Every program here records into its own temporary
// folder.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/platform/FileLock.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"
#include "gui/collect/ControlCentre.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/ResultListView.h"
#include "gui/run/ResultListModel.h"
#include "samplesite/SampleSite.h"
#include "support/StoppedApiRun.h"
#include "support/TestPaths.h"

using namespace quellix;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

namespace {

// Only a part of the notice, looked for inside the message texts.
const QString kNotRecorded = QString::fromUtf8("本次采集不记录历史");

// The pages of the search asked for, in order ("&toPage=N").
std::vector<int> SearchPages(const SampleSite& site) {
  // The leading [?&] keeps a longer parameter name that merely ends in toPage from matching.
  static const QRegularExpression page(QStringLiteral("[?&]toPage=(\\d+)"));
  std::vector<int> pages;
  for (const std::string& target : site.RequestLog()) {
    // rfind from position 0 can match only at the start, which makes this a prefix test; other
    // requests in the log are skipped.
    if (target.rfind("/spreader/auction_list.htm?", 0) != 0) continue;
    const QRegularExpressionMatch match = page.match(QString::fromStdString(target));
    // A search without toPage adds nothing, so the result can be shorter than the number of
    // searches.
    if (match.hasMatch()) pages.push_back(match.captured(1).toInt());
  }
  return pages;
}

}  // namespace

class HistoryDesktopTest : public QObject, private SiteRunFixture {
  Q_OBJECT

  // Starts the run and stops it, confirmed, once it has listed a few rows of
  // its second page; returns when the run is over.
  void StopPastTheFirstPage() {
    ControlCentre* centre = program_->centre();
    const ResultListModel* list = program_->main()->Model();
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(list->RowCount() >= 45, 30000);
    messages_->AnswerNext(true);
    QTest::mouseClick(Find<QPushButton>(centre, "Stop"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(EndLines(messages_->Texts()).count(StoppedText(list->RowCount())) == 1, 20000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
  }

 private Q_SLOTS:
  void init() { MakeFixture(); }
  void cleanup() { DropFixture(); }

  void aRunIsRecordedAndTheColumnsShowWhatIsNew() {
    StartSite({});
    // Choice 0 collects one page of 40 items. Choice 1 makes that 80 items and choice 2 makes it
    // 120, which is where the counts in these tests come from.
    StartWithPid(0);
    // The checks below open the history file themselves, so the program has to be recording to the
    // same path.
    QCOMPARE(program_->runs()->HistoryPath(), HistoryPath().toStdString());
    TickHistoryFields();
    const ResultListModel* list = program_->main()->Model();
    QCOMPARE(list->Columns()[ColumnOf(ItemField::FirstSeen)].caption, Gbk("首次采集(√)"));
    QCOMPARE(list->Columns()[ColumnOf(ItemField::Change)].caption, Gbk("变化(√)"));

    RunToTheEnd(1);
    QCOMPARE(list->RowCount(), 40);
    // Hiding columns concerns the view alone. The checks below read the model, so they hold with
    // or without the pictures.
    if (!qEnvironmentVariableIsEmpty("QUELLIX_SCREENSHOT_DIR")) {
      // The title, the price, the rate and the history's two columns side by side.
      auto* view = Find<ResultListView>(program_->main(), "listshow");
      const std::vector<ItemField> shown = {ItemField::Title, ItemField::Price, ItemField::CommissionRate,
                                            ItemField::FirstSeen, ItemField::Change};
      for (ItemField f : AllFields()) {
        if (std::find(shown.begin(), shown.end(), f) == shown.end()) view->setColumnHidden(ColumnOf(f), true);
      }
      QTest::qWait(200);
      SaveScreenshot(program_->main(), "history-columns.png");
      for (ItemField f : shown) view->setColumnHidden(ColumnOf(f), false);
      program_->centre()->show();
      QTest::qWait(200);
      SaveScreenshot(program_->centre(), "control-centre-history.png");
    }
    // The time of the run is not known in advance, so only the shape is checked: date, space,
    // hours and minutes.
    static const QRegularExpression minute(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
    std::vector<std::string> firstSeen;
    for (int r = 0; r < 40; ++r) {
      const ItemRow& row = list->Row(r);
      QCOMPARE(row.cells[ItemField::Change], Gbk("新"));
      QVERIFY2(minute.match(FromGbk(row.cells[ItemField::FirstSeen])).hasMatch(),
               row.cells[ItemField::FirstSeen].c_str());
      firstSeen.push_back(row.cells[ItemField::FirstSeen]);
    }
    {
      // The block closes this second store before the next run records into the same file.
      HistoryStore store(HistoryPath().toStdString());
      const HistoryStats stats = store.Stats();
      QCOMPARE(stats.items, 40);
      QCOMPARE(stats.observations, 40);
      QCOMPARE(stats.runs, 1);
      QCOMPARE(stats.unfinishedRuns, 0);
    }

    // The same page again: every item known, nothing changed, first seen kept.
    RunToTheEnd(2);
    QCOMPARE(list->RowCount(), 40);
    for (int r = 0; r < 40; ++r) {
      QCOMPARE(list->Row(r).cells[ItemField::Change], std::string());
      // Compared row by row, which relies on both runs listing the items in the same order.
      QCOMPARE(list->Row(r).cells[ItemField::FirstSeen], firstSeen[static_cast<std::size_t>(r)]);
    }
    HistoryStore store(HistoryPath().toStdString());
    // An unchanged item is still observed: 40 from each of the two runs make 80.
    QCOMPARE(store.Stats().observations, 80);
    QVERIFY2(CountContaining(messages_->Texts(), kNotRecorded) == 0, qPrintable(messages_->Texts().join(u'|')));
  }

  void onlyNewItemsAreListedAndTheChoiceIsKept() {
    StartSite({});
    StartWithPid(0);
    RunToTheEnd(1);
    QCOMPARE(program_->main()->Model()->RowCount(), 40);

    auto* onlyNew = Find<QCheckBox>(program_->centre(), "onlyNew");
    QVERIFY(!onlyNew->isChecked());
    onlyNew->setChecked(true);
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
    // Nothing new is told as such, not as a run without data.
    QTRY_VERIFY_WITH_TIMEOUT(CountContaining(messages_->Texts(), kNothingNew) == 1, 20000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    QVERIFY(CountContaining(messages_->Texts(), U("本次采集到的 40 个商品以前都采集过")) == 1);
    QVERIFY(!EndLines(messages_->Texts()).contains(kNoData));
    QCOMPARE(program_->main()->Model()->RowCount(), 0);
    {
      HistoryStore store(HistoryPath().toStdString());
      QCOMPARE(store.Stats().observations, 80);  // recorded all the same
    }

    // Two pages: only the second one's items are new.
    Find<QComboBox>(program_->centre(), "m_pagesize")->setCurrentIndex(1);
    RunToTheEnd(2);
    const ResultListModel* list = program_->main()->Model();
    QCOMPARE(list->RowCount(), 40);
    std::vector<std::string> ids;
    for (int r = 0; r < list->RowCount(); ++r) ids.push_back(ItemIdOf(list->Row(r)));
    HistoryStore store(HistoryPath().toStdString());
    for (const PastItem& item : store.Lookup(ids)) QCOMPARE(item.lastSeen, item.firstSeen);
    QCOMPARE(store.Stats().items, 80);

    program_->windows->SaveSettings();
    QVERIFY(dir_->ReadConfig().contains(QStringLiteral("[History]\r\nOnlyNew=1\r\n")));
    program_.reset();
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    QVERIFY(Find<QCheckBox>(program_->centre(), "onlyNew")->isChecked());
  }

  void continuingAStoppedRunBringsItsRowsBackAndFinishesThePages() {
    SampleSiteOptions options;
    options.latencyMs = 20;
    StartSite(options);
    StartWithPid(2);  // " 3 页"
    TickHistoryFields();
    ControlCentre* centre = program_->centre();
    const ResultListModel* list = program_->main()->Model();
    auto* continueRun = Find<QPushButton>(centre, "continueRun");
    QTRY_VERIFY(!continueRun->isEnabled());

    StopPastTheFirstPage();
    if (QTest::currentTestFailed()) return;
    const int stoppedRows = list->RowCount();
    QVERIFY(stoppedRows < 120);
    QVERIFY(continueRun->isEnabled());
    // The rows on the screen are kept with the run, those of the page cut
    // short too; that page is fetched again without listing them twice.
    const int keptRows = stoppedRows;
    std::vector<ItemRow> kept;
    for (int r = 0; r < keptRows; ++r) kept.push_back(list->Row(r));

    // Other conditions in the window: continuing sets the run's own.
    Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(0);
    Find<QLineEdit>(centre, "m_key")->setText(U("别的"));
    Find<QCheckBox>(centre, "change")->setChecked(false);
    const std::size_t requestsBefore = SearchPages(*site_).size();

    QTest::mouseClick(continueRun, Qt::LeftButton);
    QVERIFY(program_->runs()->CollectionInProgress());
    QCOMPARE(Find<QComboBox>(centre, "m_pagesize")->currentIndex(), 2);
    QCOMPARE(Find<QLineEdit>(centre, "m_key")->text(), QString());
    QVERIFY(Find<QCheckBox>(centre, "change")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(EndLines(messages_->Texts()).count(kFinished) == 1, 30000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());

    QCOMPARE(list->RowCount(), 120);
    // The counter and the end message's summary tell the list's rows, those brought back included.
    QCOMPARE(Find<QLabel>(program_->main(), "showmsg")->text(), QStringLiteral("120/120"));
    QVERIFY2(messages_->Texts().back().contains(U("共 120 个商品")), qPrintable(messages_->Texts().back()));
    for (int r = 0; r < keptRows; ++r) {
      QCOMPARE(list->Row(r).cells, kept[static_cast<std::size_t>(r)].cells);
    }
    QSet<QString> ids;
    for (int r = 0; r < list->RowCount(); ++r) ids.insert(QString::fromStdString(ItemIdOf(list->Row(r))));
    QCOMPARE(ids.size(), 120);
    // The continued run asked only for the pages after the last one kept.
    const std::vector<int> pages = SearchPages(*site_);
    std::vector<int> continued(pages.begin() + static_cast<std::ptrdiff_t>(requestsBefore), pages.end());
    std::vector<int> expected;
    for (int page = stoppedRows / 40 + 1; page <= 3; ++page) expected.push_back(page);
    QCOMPARE(continued, expected);
    // Finished: nothing left to continue.
    QVERIFY(!continueRun->isEnabled());
    HistoryStore store(HistoryPath().toStdString());
    QCOMPARE(store.LastUnfinishedRun().has_value(), false);
    QCOMPARE(store.Stats().items, 120);
  }

  // While another program continues the unfinished run, "继续上次采集"
  // says so and starts nothing.
  void aRunThatAnotherProgramContinuesIsNotContinuedTwice() {
    StartSite(SampleSiteOptions{});
    {
      ProfileFile profile;
      profile.WriteString("Condition", "m_pid", "mm_1_2_3");
      HistoryStore store(HistoryPath().toStdString());
      const long long run = store.BeginRun(RunConditionsOf(profile), 2, HistoryStore::NowSeconds());
      store.PageFinished(run, 1, {}, {}, HistoryStore::NowSeconds());
    }
    StartWithPid(1);
    ControlCentre* centre = program_->centre();
    auto* continueRun = Find<QPushButton>(centre, "continueRun");
    QTRY_VERIFY(continueRun->isEnabled());
    bool busy = false;
    auto other = platform::FileLock::TryLock(ContinueLockPath(HistoryPath().toStdString()), &busy);
    QVERIFY(other != nullptr);
    const std::size_t requestsBefore = SearchPages(*site_).size();
    QTest::mouseClick(continueRun, Qt::LeftButton);
    QVERIFY(!program_->runs()->CollectionInProgress());
    QVERIFY2(messages_->Texts().join(QLatin1Char('\n')).contains(U("另一个程序正在继续上次的采集")),
             qPrintable(messages_->Texts().join(QLatin1Char('\n'))));
    QCOMPARE(SearchPages(*site_).size(), requestsBefore);
    other.reset();
    QTest::mouseClick(continueRun, Qt::LeftButton);
    QVERIFY(program_->runs()->CollectionInProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!program_->runs()->CollectionInProgress(), 30000);
  }

  void aRunMissingAPageSaysWhichAndIsLeftToContinue() {
    // The second result page is cut off halfway, every time.
    SampleSiteOptions options;
    options.faultPath = "/spreader/auction_list.htm";
    options.faultPage = 2;
    options.dropConnection = true;
    StartSite(options);
    StartupOptions startup = dir_->Options(site_->HostPort());
    startup.network.retryPause = std::chrono::milliseconds(0);
    program_ = std::make_unique<Program>(startup);
    ControlCentre* centre = program_->centre();
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_1_2_3"));
    Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(2);  // " 3 页"

    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    const QString incomplete = QString::fromUtf8("采集未完成：第 2 至 3 页未能取得");
    QTRY_VERIFY_WITH_TIMEOUT(CountContaining(messages_->Texts(), incomplete) == 1, 30000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    QVERIFY(EndLines(messages_->Texts()).count(kFinished) == 0);
    QVERIFY(CountContaining(messages_->Texts(), U("之前采集到的 40 条数据已保留")) == 1);
    QCOMPARE(program_->main()->Model()->RowCount(), 40);
    QCOMPARE(SearchPages(*site_), (std::vector<int>{1, 2, 2, 2}));
    QVERIFY(Find<QPushButton>(centre, "continueRun")->isEnabled());
    HistoryStore store(HistoryPath().toStdString());
    const std::optional<UnfinishedRun> run = store.LastUnfinishedRun();
    QVERIFY(run.has_value());
    QCOMPARE(run->lastPage, 1);
    QCOMPARE(run->rows.size(), std::size_t{40});
  }

  // Rows unticked after a stop reach the history a moment later, and (the
  // list sorted, one row removed) when the main window closes; the next start continues
  // the run with those ticks, its new rows ticked.
  void theTicksOfAStoppedRunAreKeptWhenTheWindowCloses() {
    SampleSiteOptions options;
    options.latencyMs = 20;
    StartSite(options);
    StartWithPid(2);  // " 3 页"
    auto* model = qobject_cast<ResultListModel*>(Find<ResultListView>(program_->main(), "listshow")->model());
    QVERIFY(model != nullptr);
    StopPastTheFirstPage();
    if (QTest::currentTestFailed()) return;
    // Every row on the screen is kept with the run, those of a page the stop
    // cut short too.
    const int keptRows = model->RowCount();
    QVERIFY(keptRows >= 40);
    // Unticked as a click on the tick column does: rows 1 and 3 of the run.
    const std::string item1 = ItemIdOf(model->Row(1));
    const std::string item3 = ItemIdOf(model->Row(3));
    for (const int row : {1, 3}) QVERIFY(model->setData(model->index(row, 0), Qt::Unchecked, Qt::CheckStateRole));
    // Written a moment later, without waiting for the window to close.
    const auto ticksInHistory = [this] {
      HistoryStore store(HistoryPath().toStdString());
      const std::optional<UnfinishedRun> run = store.LastUnfinishedRun();
      return run ? run->ticks : std::vector<bool>();
    };
    std::vector<bool> expected(static_cast<std::size_t>(keptRows), true);
    expected[1] = expected[3] = false;
    QTRY_COMPARE_WITH_TIMEOUT(ticksInHistory(), expected, 10000);
    // Row 5 removed: it counts as not ticked. The order of the list does not matter.
    const std::string item5 = ItemIdOf(model->Row(5));
    model->RemoveRowsWhere([](int row) { return row == 5; });
    model->Sort(ColumnOf(ItemField::Price), false);
    QVERIFY(program_->main()->close());

    expected[5] = false;
    {
      HistoryStore store(HistoryPath().toStdString());
      const std::optional<UnfinishedRun> run = store.LastUnfinishedRun();
      QVERIFY(run.has_value());
      QCOMPARE(run->ticks, expected);
      QCOMPARE(ItemIdOf(run->rows[1]), item1);
      QCOMPARE(ItemIdOf(run->rows[3]), item3);
      QCOMPARE(ItemIdOf(run->rows[5]), item5);
    }

    program_.reset();
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    auto* continueRun = Find<QPushButton>(program_->centre(), "continueRun");
    QTRY_VERIFY(continueRun->isEnabled());
    QTest::mouseClick(continueRun, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(EndLines(messages_->Texts()).count(kFinished) == 1, 30000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    const ResultListModel* list = program_->main()->Model();
    QCOMPARE(list->RowCount(), 120);
    for (int r = 0; r < list->RowCount(); ++r) {
      const std::size_t at = static_cast<std::size_t>(r);
      QCOMPARE(list->IsTicked(r), at >= expected.size() || expected[at]);
    }
    QCOMPARE(list->TickedCount(), 117);
  }

  void clearingAsksAndOnYesEmptiesTheHistory() {
    StartSite({});
    // A run left unfinished by an earlier start: "继续上次采集" is offered at once.
    {
      HistoryStore store(HistoryPath().toStdString());
      store.Record({Observation{"12345", ObservationSource::Pages, 100, 100, 10, 1, 1, std::nullopt, std::nullopt,
                                std::nullopt}},
                   HistoryStore::NowSeconds());
      QVERIFY(store.BeginRun({{"Condition.m_pagesize", "2"}}, 3, HistoryStore::NowSeconds()) > 0);
    }
    StartWithPid(0);
    ControlCentre* centre = program_->centre();
    auto* continueRun = Find<QPushButton>(centre, "continueRun");
    auto* clear = Find<QPushButton>(centre, "clearHistory");
    QTRY_VERIFY(continueRun->isEnabled());
    QVERIFY(clear->isEnabled());

    messages_->AnswerNext(false);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QVERIFY(messages_->shown.back().kind == ShownMessage::Kind::Question);
    QVERIFY(messages_->shown.back().text.contains(U("清除采集历史")));
    {
      HistoryStore store(HistoryPath().toStdString());
      QCOMPARE(store.Stats().items, 1);
    }
    QVERIFY(continueRun->isEnabled());

    messages_->AnswerNext(true);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(messages_->shown.size(), std::size_t{3});
    QCOMPARE(messages_->shown.back().text, U("采集历史已清除。"));
    QVERIFY(!continueRun->isEnabled());
    {
      HistoryStore store(HistoryPath().toStdString());
      const HistoryStats stats = store.Stats();
      QCOMPARE(stats.items, 0);
      QCOMPARE(stats.observations, 0);
      QCOMPARE(stats.runs, 0);
    }

    // A run after clearing finds every item new again.
    TickHistoryFields();
    RunToTheEnd(1);
    QCOMPARE(program_->main()->Model()->Row(0).cells[ItemField::Change], Gbk("新"));
  }

  // Qt Test finds this function by the _data ending and runs the test once for each row.
  // beforeStart decides whether start-up or the run meets the file first; keptAsItWas tells
  // whether the file must stay in place byte for byte or be moved aside.
  void aHistoryThatCannotBeUsedIsToldOnceAndTheRunGoesOn_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("beforeStart");
    QTest::addColumn<bool>("keptAsItWas");
    QTest::newRow("newer version, found at start") << "newer-version.sqlite" << true << true;
    QTest::newRow("newer version, found by the run") << "newer-version.sqlite" << false << true;
    QTest::newRow("not a database, found at start") << "not-a-database.sqlite" << true << false;
    QTest::newRow("not a database, found by the run") << "not-a-database.sqlite" << false << false;
  }

  void aHistoryThatCannotBeUsedIsToldOnceAndTheRunGoesOn() {
    QFETCH(QString, fixture);
    QFETCH(bool, beforeStart);
    QFETCH(bool, keptAsItWas);
    const QString source = QString::fromStdString(quellix::testing::TestDataDir() + "/history/") + fixture;
    QFile original(source);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Kept to compare with the file in the program folder after the run.
    const QByteArray bytes = original.readAll();
    StartSite({});
    if (beforeStart) QVERIFY(QFile::copy(source, HistoryPath()));
    StartWithPid(0);
    TickHistoryFields();
    // A fixed wait, as the test has no sign to watch for. Copying the file too early could let
    // start-up find it in the rows meant for the run.
    QTest::qWait(100);  // the start-up look at the history
    // QFile::copy does not overwrite, so its success also shows that start-up left no history file
    // behind.
    if (!beforeStart) QVERIFY(QFile::copy(source, HistoryPath()));

    RunToTheEnd(1);
    const ResultListModel* list = program_->main()->Model();
    QCOMPARE(list->RowCount(), 40);
    // Exactly one notice, whichever step met the file first; start-up and the run must not both
    // report it.
    QCOMPARE(CountContaining(messages_->Texts(), kNotRecorded), 1);
    if (keptAsItWas) {
      // Nothing stored is touched, and the cells stay empty without a history.
      QFile file(HistoryPath());
      QVERIFY(file.open(QIODevice::ReadOnly));
      QVERIFY(file.readAll() == bytes);
      QCOMPARE(list->Row(0).cells[ItemField::Change], std::string());
      QCOMPARE(list->Row(0).cells[ItemField::FirstSeen], std::string());
      // The same fault on the next run is not told again.
      RunToTheEnd(2);
      QCOMPARE(CountContaining(messages_->Texts(), kNotRecorded), 1);
    } else {
      // The damaged file is set aside with its bytes; the next run starts a new history.
      const QStringList aside = QDir(dir_->Path()).entryList({QStringLiteral("history.sqlite.damaged-*")});
      QCOMPARE(aside.size(), 1);
      // The notice names the file that was set aside, so the user can find it.
      QVERIFY(CountContaining(messages_->Texts(), aside.front()) == 1);
      RunToTheEnd(2);
      // Still one: the second run has a usable history again and gives no notice.
      QCOMPARE(CountContaining(messages_->Texts(), kNotRecorded), 1);
      HistoryStore store(HistoryPath().toStdString());
      QCOMPARE(store.Stats().items, 40);
    }
  }

  void aStoppedApiRunIsContinuedFromTheApiWhateverTheSourceNow() {
    StartSite({});
    QVERIFY(quellix::testing::StoreStoppedApiRun(HistoryPath().toStdString()));
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    ControlCentre* centre = program_->centre();
    QCOMPARE(Find<QComboBox>(centre, "m_source")->currentIndex(), 0);  // the pages are chosen now
    Find<QLineEdit>(centre, "m_appkey")->setText(QString::fromLatin1(samplesite::kDemoAppKey));
    Find<QLineEdit>(centre, "m_appsecret")->setText(QString::fromLatin1(samplesite::kDemoAppSecret));
    auto* continueRun = Find<QPushButton>(centre, "continueRun");
    QTRY_VERIFY(continueRun->isEnabled());
    site_->ClearRequestLog();
    QTest::mouseClick(continueRun, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(EndLines(messages_->Texts()).contains(kFinished), 20000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());

    const ResultListModel* list = program_->main()->Model();
    QCOMPARE(list->RowCount(), 2 + 20);  // the rows kept, then the last 20 of the 120
    QCOMPARE(list->Row(0).cells[ItemField::Title], std::string("carried-one"));
    QCOMPARE(list->Row(1).cells[ItemField::Title], std::string("carried-two"));
    QCOMPARE(RequestsTo("/spreader/"), 0);
    QStringList calls;
    for (const std::string& target : site_->RequestLog()) {
      if (target.rfind("/router/rest?", 0) == 0) calls << QString::fromStdString(target);
    }
    QCOMPARE(calls.size(), 1);
    QVERIFY2(calls.front().contains(QStringLiteral("page_no=2&")), qPrintable(calls.front()));
    QVERIFY(!continueRun->isEnabled());
  }

  void aFinishedApiRunIsRecordedAndNotLeftToContinue() {
    StartSite({});
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    ControlCentre* centre = program_->centre();
    Find<QComboBox>(centre, "m_source")->setCurrentIndex(1);
    Find<QLineEdit>(centre, "m_appkey")->setText(QString::fromLatin1(samplesite::kDemoAppKey));
    Find<QLineEdit>(centre, "m_appsecret")->setText(QString::fromLatin1(samplesite::kDemoAppSecret));
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_1_2_3"));
    Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(0);
    TickHistoryFields();
    RunToTheEnd(1);
    const ResultListModel* list = program_->main()->Model();
    QCOMPARE(list->RowCount(), 40);
    QCOMPARE(list->Row(0).cells[ItemField::Change], Gbk("新"));
    HistoryStore store(HistoryPath().toStdString());
    QCOMPARE(store.Stats().items, 40);
    QCOMPARE(store.Stats().runs, 1);
    QCOMPARE(store.Stats().unfinishedRuns, 0);
    QVERIFY(!Find<QPushButton>(centre, "continueRun")->isEnabled());
  }

 private:
  QString HistoryPath() const { return dir_->Path() + QStringLiteral("/history.sqlite"); }

  // Needs program_, so call it once the program exists. onlyNewItemsAreListedAndTheChoiceIsKept
  // records its runs without calling this.
  void TickHistoryFields() {
    Find<QCheckBox>(program_->centre(), "first_seen")->setChecked(true);
    Find<QCheckBox>(program_->centre(), "change")->setChecked(true);
  }

  // Starts a run and waits for its end message, the nth "finished" so far.
  void RunToTheEnd(int nth) {
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
    // nth counts from the start of the test, not from this click. A number already reached would
    // pass at once, before the new run has ended. On a timeout the macro returns from this helper
    // only, so the calling test goes on although it is marked as failed.
    QTRY_VERIFY_WITH_TIMEOUT(EndLines(messages_->Texts()).count(kFinished) == nth, 30000);
    // The end message can come while the controller is still busy; the wait keeps the caller's
    // next step from meeting a run in progress.
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
  }
};

// Supplies main(). The .moc file is included after it because a class with Q_OBJECT declared in a
// .cpp file needs its generated code in the same file.
QUELLIX_GUI_TEST_MAIN(HistoryDesktopTest)

#include "HistoryDesktopTest.moc"
