// Whole affiliate runs from the control centre against the in-process sample
// site: pause, resume, stop, the end messages, a run without data, a run that
// ends in the tray and closing during a run.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "core/settings/AppPaths.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/GbkText.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/run/ResultListModel.h"
#include "gui/run/RunLogWindow.h"
#include "samplesite/SampleSite.h"

using namespace quellix;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

namespace {

// Expected as the window title while a run is going, and again after a resume; a pause and a
// confirmed stop each put another text in its place.
const QString kRunningCaption = QString::fromUtf8(
    "软件正在采集当中,你有权保持沉默,但你所做的每件事都影响不了软件工作(停止的不算),人类是阻止不了软件的了。。");

// Counts the search pages asked for. With one page chosen a run adds exactly one, which is how the
// tests tell a second run from a repeated request.
const std::string_view kSearch = "/spreader/auction_list.htm?";

// Object names, looked up in different windows: these on the main window, the export buttons below
// on the control centre. Both groups are off during a run, but a pause opens the exports alone.
const char* const kListButtons[] = {"All", "Inverse", "Cancel", "Del", "Clear"};
const char* const kExportButtons[] = {"save", "SavePicHTML", "SaveHTML", "addformat"};

}  // namespace

class CollectionRunTest : public QObject, private SiteRunFixture {
  Q_OBJECT

 private Q_SLOTS:
  void init() { MakeFixture(); }
  void cleanup() { DropFixture(); }

  void runWithPauseResumeStopAndTheEndMessage() {
    SampleSiteOptions options;
    options.latencyMs = 25;
    StartSite(options);
    StartWithPid(2);  // " 3 页"
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    auto* counter = Find<QLabel>(form, "showmsg");
    auto* progress = Find<QProgressBar>(form, "m_progress");
    auto* pause = Find<QPushButton>(centre, "Time_out");
    auto* stop = Find<QPushButton>(centre, "Stop");

    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QVERIFY(program_->runs()->CollectionInProgress());
    QCOMPARE(form->windowTitle(), kRunningCaption);
    QVERIFY(!Find<QPushButton>(centre, "start")->isEnabled());
    QVERIFY(pause->isEnabled() && stop->isEnabled());
    QCOMPARE(pause->text(), U("暂停采集"));
    QVERIFY(!Find<QComboBox>(centre, "m_cid")->isEnabled());
    QVERIFY(!Find<QLineEdit>(centre, "m_pid")->isEnabled());
    QVERIFY(!Find<QCheckBox>(centre, "volume")->isEnabled());
    QVERIFY(Find<QCheckBox>(centre, "toTray")->isEnabled());
    QVERIFY(!form->TaobaoPage()->isEnabled());
    for (const char* name : kListButtons) QVERIFY(!Find<QPushButton>(form, name)->isEnabled());
    for (const char* name : kExportButtons) QVERIFY(!Find<QPushButton>(centre, name)->isEnabled());
    QTRY_COMPARE(progress->maximum(), 120);

    QTRY_VERIFY(form->Model()->RowCount() >= 2);
    QTRY_VERIFY(QRegularExpression(QStringLiteral("^(\\d+)/\\1$")).match(counter->text()).hasMatch());

    // Pause: the counter says so, the exports open, the list stops growing.
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), U("恢复采集"));
    QCOMPARE(counter->text(), U("已暂停采集"));
    QCOMPARE(form->windowTitle(), U("已暂停采集"));
    for (const char* name : kExportButtons) QVERIFY(Find<QPushButton>(centre, name)->isEnabled());
    // The items in progress may still arrive: wait until the list holds still.
    int pausedRows = -1;
    for (int i = 0; i < 20 && form->Model()->RowCount() != pausedRows; ++i) {
      pausedRows = form->Model()->RowCount();
      QTest::qWait(300);
    }
    QTest::qWait(400);
    QCOMPARE(form->Model()->RowCount(), pausedRows);
    // The tray tip goes on counting the rows while the counter tells the pause.
    QCOMPARE(form->Tray()->toolTip(), U("已采集 %1 条商品数据").arg(pausedRows));
    // The pause stays visible after the item in progress has come in.
    QCOMPARE(counter->text(), U("已暂停采集"));
    QCOMPARE(form->windowTitle(), U("已暂停采集"));
    QVERIFY(program_->runs()->CollectionInProgress());

    // Resume: the list grows again and the counter shows the count.
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), U("暂停采集"));
    QCOMPARE(counter->text(), U("已恢复采集"));
    QCOMPARE(form->windowTitle(), kRunningCaption);
    for (const char* name : kExportButtons) QVERIFY(!Find<QPushButton>(centre, name)->isEnabled());
    QTRY_VERIFY(form->Model()->RowCount() > pausedRows + 1);
    QTRY_VERIFY(QRegularExpression(QStringLiteral("^(\\d+)/\\1$")).match(counter->text()).hasMatch());

    // Stop, answered No first, then Yes.
    messages_->AnswerNext(false);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(messages_->shown.back().text, U("确定要停止采集了么？"));
    QCOMPARE(messages_->shown.back().caption, U("(☆＿☆)"));
    QVERIFY(stop->isEnabled());
    QCOMPARE(form->windowTitle(), kRunningCaption);
    messages_->AnswerNext(true);
    QTest::mouseClick(stop, Qt::LeftButton);
    if (program_->runs()->CollectionInProgress()) {
      QCOMPARE(form->windowTitle(), U("正在停止当中……"));
      QVERIFY(!pause->isEnabled() && !stop->isEnabled());
    }

    // The end message says the run was stopped, with the rows kept; everything after it.
    QTRY_VERIFY(EndLines(messages_->Texts()).contains(StoppedText(form->Model()->RowCount())));
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    const ShownMessage& end = messages_->shown.back();
    QCOMPARE(end.caption, QString::fromUtf8(ApplicationTitle()));
    QVERIFY(end.kind == ShownMessage::Kind::Information);
    const int rows = form->Model()->RowCount();
    QVERIFY(rows > pausedRows && rows < 120);
    QCOMPARE(form->Model()->TickedCount(), rows);
    QCOMPARE(counter->text(), QStringLiteral("%1/%1").arg(rows));
    QCOMPARE(progress->value(), rows);  // a stopped run shows how far it came
    QCOMPARE(form->windowTitle(), MainWindow::ProductLine());
    QVERIFY(Find<QPushButton>(centre, "start")->isEnabled());
    QVERIFY(!pause->isEnabled() && !stop->isEnabled());
    QVERIFY(Find<QComboBox>(centre, "m_cid")->isEnabled());
    QVERIFY(Find<QCheckBox>(centre, "volume")->isEnabled());
    for (const char* name : kExportButtons) QVERIFY(Find<QPushButton>(centre, name)->isEnabled());
    for (const char* name : kListButtons) QVERIFY(Find<QPushButton>(form, name)->isEnabled());
    QVERIFY(form->TaobaoPage()->isEnabled());
    QCOMPARE(form->Tray()->toolTip(), QString::fromUtf8(ApplicationTitle()));

    // Rows carry the fixed fields and the PID in the promotion link.
    const ItemRow& first = form->Model()->Row(0);
    QVERIFY(!first.cells[ItemField::Title].empty());
    QVERIFY(first.cells[ItemField::PromotionLink].find("mm_1_2_3") != std::string::npos);
    // "链接类型" tells the search links (items without a promotion code) from the promotion links.
    int searchLinks = 0;
    for (int r = 0; r < rows; ++r) {
      const std::string& link = form->Model()->Row(r).cells[ItemField::PromotionLink];
      const bool search = link.find("/search?q=") != std::string::npos;
      searchLinks += search ? 1 : 0;
      const QModelIndex kind = form->Model()->index(r, ResultListModel::kLinkKindColumn);
      QCOMPARE(kind.data().toString(), search ? U("搜索链接") : U("推广链接"));
    }
    QVERIFY(searchLinks > 0 && searchLinks < rows);
    // The run's first request is its first result page; the notice strip's
    // page may be asked of the same site before it, at any moment.
    std::vector<std::string> log = site_->RequestLog();
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& target) { return target.rfind("/spreader/", 0) != 0; }),
              log.end());
    QVERIFY(!log.empty());
    QVERIFY(log.front().rfind("/spreader/auction_list.htm?q=", 0) == 0);
    QVERIFY(log.front().find("&toPage=1&perPageSize=40") != std::string::npos);

    SaveScreenshots();
  }

  void stopWhilePausedEndsTheRun() {
    SampleSiteOptions options;
    options.latencyMs = 25;
    StartSite(options);
    StartWithPid(2);
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    auto* pause = Find<QPushButton>(centre, "Time_out");
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QTRY_VERIFY(form->Model()->RowCount() >= 1);
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), U("恢复采集"));
    messages_->AnswerNext(true);
    QTest::mouseClick(Find<QPushButton>(centre, "Stop"), Qt::LeftButton);
    QCOMPARE(pause->text(), U("暂停采集"));
    QTRY_VERIFY(EndLines(messages_->Texts()).contains(StoppedText(form->Model()->RowCount())));
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    QVERIFY(form->Model()->RowCount() < 120);
  }

  // The run ends while the stop question is open; Yes then has nothing to stop.
  void stopAnsweredAfterTheEndRestoresTheTitle() {
    SampleSiteOptions options;
    options.latencyMs = 25;
    StartSite(options);
    // A single page, so that the run can end within the 20 seconds for which the question is held
    // open.
    StartWithPid(0);
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    QSignalSpy stopping(program_->runs(), &RunController::stopping);
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QVERIFY(program_->runs()->CollectionInProgress());
    bool endedDuringQuestion = false;
    // Called when a message is shown. Waiting inside it keeps the event loop turning while the
    // question is open, so the run can end underneath. The end message passes through this hook
    // too, and the early return keeps it from waiting a second time.
    messages_->onShown = [&](const ShownMessage& message) {
      if (message.kind != ShownMessage::Kind::Question) return;
      endedDuringQuestion = QTest::qWaitFor([&] { return EndLines(messages_->Texts()).contains(kFinished); }, 20000);
    };
    messages_->AnswerNext(true);
    QTest::mouseClick(Find<QPushButton>(centre, "Stop"), Qt::LeftButton);
    // The hook holds a reference to a local variable, so it is taken out before the function can
    // end.
    messages_->onShown = nullptr;
    QVERIFY(endedDuringQuestion);
    QVERIFY(!program_->runs()->CollectionInProgress());
    // Yes came too late, so no stop may be announced: the title would change to the stopping text
    // with no run left to change it back.
    QCOMPARE(stopping.count(), 0);
    QCOMPARE(form->windowTitle(), MainWindow::ProductLine());
    QVERIFY(Find<QPushButton>(centre, "start")->isEnabled());
    QVERIFY(!Find<QPushButton>(centre, "Stop")->isEnabled());
    QVERIFY(!Find<QPushButton>(centre, "Time_out")->isEnabled());
    // Gives events still in the queue a chance to run; the title has to survive them as well.
    QTest::qWait(100);
    QCOMPARE(form->windowTitle(), MainWindow::ProductLine());
  }

  // Runs twice in the same program without clearing the messages or the request log, so both are
  // expected to grow by one for each pass.
  void onePageAndANewRunEmptiesTheList() {
    StartSite({});
    StartWithPid(0);  // " 1 页"
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    for (int run = 0; run < 2; ++run) {
      QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
      QTRY_VERIFY(EndLines(messages_->Texts()).count(kFinished) == run + 1);
      QTRY_VERIFY(!program_->runs()->CollectionInProgress());
      // 40 after the second run as well: a list that was not emptied would hold 80.
      QCOMPARE(form->Model()->RowCount(), 40);
      QCOMPARE(Find<QProgressBar>(form, "m_progress")->maximum(), 40);
      QCOMPARE(Find<QLabel>(form, "showmsg")->text(), QStringLiteral("40/40"));
      QCOMPARE(RequestsTo(kSearch), run + 1);
    }
  }

  // A run in which nothing failed (the site's first ten items are all
  // promoted): the end message as it always was, no log to show.
  void cleanRunEndsWithThePlainMessage() {
    SampleSiteOptions options;
    // Ten items fit on the one page asked for, so the run ends after them.
    options.items = 10;
    StartSite(options);
    StartWithPid(0);
    MainWindow* form = program_->main();
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
    // Waits for any message at all. An unexpected one ends the wait too and then shows up in the
    // comparison of the whole list below.
    QTRY_VERIFY_WITH_TIMEOUT(!messages_->shown.empty(), 30000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    QCOMPARE(form->Model()->RowCount(), 10);
    QCOMPARE(messages_->Texts(), QStringList{kFinished});
    QVERIFY(messages_->choices.isEmpty());
    QVERIFY(!Find<QPushButton>(form, "m_showlog")->isEnabled());
    QVERIFY(form->LogWindow() == nullptr);
  }

  // Promotion codes that fail fall back to search links: the end message
  // sums it up, the log window lists each item, until the next run.
  void failedPromotionCodesShowInTheEndMessageAndTheLog() {
    SampleSiteOptions options;
    options.faultPath = "/spreader/gen_auction_code.htm";
    options.errorStatus = 503;
    StartSite(options);
    StartWithPid(0);
    MainWindow* form = program_->main();
    auto* showLog = Find<QPushButton>(form, "m_showlog");
    messages_->choiceAnswers = {false};
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!messages_->shown.empty(), 30000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    QCOMPARE(messages_->Texts(), QStringList{kFinished + U("\n共 40 个商品，40 个推广代码页改用了搜索链接")});
    QCOMPARE(messages_->choices, QStringList{U("查看日志")});
    QCOMPARE(form->Model()->RowCount(), 40);
    // Not taken: no window yet; the main window offers the log.
    QVERIFY(form->LogWindow() == nullptr);
    QVERIFY(showLog->isEnabled());
    QTest::mouseClick(showLog, Qt::LeftButton);
    RunLogWindow* window = form->LogWindow();
    QVERIFY(window != nullptr && window->isVisible());
    QTableWidget* entries = window->Entries();
    QCOMPARE(entries->rowCount(), 40);
    for (int row : {0, 39}) {
      // Each item with a search link is named by its title.
      const QString title = FromGbk(form->Model()->Row(row).cells[ItemField::Title]);
      QCOMPARE(entries->item(row, 0)->text(), U("第 %1 个商品「%2」").arg(row + 1).arg(title));
      QCOMPARE(entries->item(row, 1)->text(), U("推广代码页"));
      QVERIFY2(entries->item(row, 2)->text().contains(QStringLiteral("/spreader/gen_auction_code.htm")),
               qPrintable(entries->item(row, 2)->text()));
      QCOMPARE(entries->item(row, 3)->text(), U("返回错误状态 503"));
      QCOMPARE(entries->item(row, 4)->text(), U("改用了搜索链接"));
    }
    SaveScreenshot(window, "run-log.png");
    window->close();

    // The next run takes the log away until it ends; taking "查看日志" opens it.
    messages_->shown.clear();
    messages_->choiceAnswers = {true};
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
    QVERIFY(!showLog->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!messages_->shown.empty(), 30000);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Entries()->rowCount(), 40);
    QVERIFY(showLog->isEnabled());
  }

  void runWithoutDataSaysSo() {
    SampleSiteOptions options;
    options.faultPath = "/spreader/auction_list.htm";
    // An answer that is not tried again (a 5xx would be).
    options.errorStatus = 404;
    StartSite(options);
    StartWithPid(0);
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    // The end message as it was, with what failed on a line of its own.
    const QString noDataAndWhy = kNoData + U("\n共 0 个商品，1 个搜索结果页返回错误状态 404");
    QTRY_VERIFY(messages_->Texts().contains(noDataAndWhy));
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QCOMPARE(messages_->choices, QStringList{U("查看日志")});
    QVERIFY(Find<QPushButton>(form, "m_showlog")->isEnabled());
    QCOMPARE(form->Model()->RowCount(), 0);
    QCOMPARE(Find<QLabel>(form, "showmsg")->text(), QStringLiteral("0/0"));
    QCOMPARE(form->windowTitle(), MainWindow::ProductLine());
    QVERIFY(Find<QPushButton>(centre, "start")->isEnabled());
    QVERIFY(Find<QComboBox>(centre, "m_cid")->isEnabled());
    QVERIFY(form->TaobaoPage()->isEnabled());
    for (const char* name : kListButtons) QVERIFY(!Find<QPushButton>(form, name)->isEnabled());
  }

  void runEndingInTheTrayRestoresTheWindows() {
    SampleSiteOptions options;
    // Keeps the run going long enough for the windows to be sent to the tray before it ends.
    options.latencyMs = 20;
    StartSite(options);
    StartWithPid(0);
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    QTRY_VERIFY(centre->isVisible());
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    auto* toTray = Find<QCheckBox>(centre, "toTray");
    QTest::mouseClick(toTray, Qt::LeftButton);
    QVERIFY(form->InTray());
    QVERIFY(!centre->isVisible());
    QTRY_VERIFY(EndLines(messages_->Texts()).contains(kFinished));
    // Checked without a wait: by the time the end message is recorded the windows are already
    // back, so the user would see it over a visible program.
    QVERIFY(!form->InTray());
    QVERIFY(form->isVisible() && !form->isMinimized());
    QVERIFY(centre->isVisible());
    // The box is cleared with the return. If it stayed ticked it would contradict the windows now
    // on the screen.
    QVERIFY(!toTray->isChecked());
    QVERIFY(!form->Tray()->isVisible());
  }

  // Closes twice during one run, first answered No and then Yes. The first close must leave
  // everything as it was, or the second would prove nothing.
  void closeDuringARunAsksAndEndsTheWorker() {
    // The first promotion-code request never gets an answer: the worker sits
    // in a transfer when the program closes.
    SampleSiteOptions options;
    options.faultPath = "/spreader/gen_auction_code.htm";
    options.silent = true;
    StartSite(options);
    StartWithPid(0);
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    QSignalSpy closed(form, &MainWindow::closed);
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    // Two logged requests mean that the worker has got past the search page and is now held by the
    // request after it.
    QTRY_VERIFY(RequestsTo(kSearch) == 1 && site_->RequestLog().size() >= 2);

    messages_->AnswerNext(false);
    // close returns false when the window refuses it, which is what No has to lead to.
    QVERIFY(!form->close());
    QCOMPARE(messages_->shown.back().text, U("尚未采集完毕，还要退出程序吗？"));
    QCOMPARE(messages_->shown.back().caption, U("( ⊙ o ⊙ )！"));
    QVERIFY(program_->runs()->CollectionInProgress());
    QCOMPARE(closed.count(), 0);

    // Yes: the transfer is abandoned and the worker ends within the close.
    QPointer<QThread> worker = program_->runs()->CurrentWorker();
    QVERIFY(worker != nullptr);
    // The answer is in place before close is called, as the question is asked inside that call.
    messages_->AnswerNext(true);
    QVERIFY(form->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!program_->runs()->CollectionInProgress());
    // The worker may delete itself, so a null pointer counts as ended just as a finished thread
    // does. Reading a plain pointer here could touch a deleted object.
    QVERIFY(worker.isNull() || worker->isFinished());
    // No end message after the close.
    QTest::qWait(50);
    QVERIFY(!EndLines(messages_->Texts()).contains(kFinished));
    QVERIFY(!EndLines(messages_->Texts()).contains(kNoData));
  }

  // The counterpart of closing by hand: no question may be raised, as nobody may be there to
  // answer it, yet the settings have to be saved and the worker ended all the same.
  void shutdownDuringARunAsksNothingAndEndsTheWorker() {
    // As on SIGTERM: the worker sits in a transfer that never gets an answer.
    SampleSiteOptions options;
    options.faultPath = "/spreader/gen_auction_code.htm";
    options.silent = true;
    StartSite(options);
    StartWithPid(0);
    MainWindow* form = program_->main();
    QSignalSpy closed(form, &MainWindow::closed);
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
    QTRY_VERIFY(RequestsTo(kSearch) == 1 && site_->RequestLog().size() >= 2);
    QPointer<QThread> worker = program_->runs()->CurrentWorker();
    QVERIFY(worker != nullptr);

    program_->windows->CloseForShutdown();
    QCOMPARE(closed.count(), 1);
    QVERIFY(messages_->shown.empty());
    QVERIFY(!program_->runs()->CollectionInProgress());
    // Checked before the event loop turns again, so the thread has to have ended within the
    // shutdown call; its object may go a little later.
    QVERIFY(worker.isNull() || worker->isFinished());
    // The worker deletes itself; nothing of the run reaches the windows.
    QTRY_VERIFY(worker.isNull());
    QVERIFY(messages_->shown.empty());
    // The PID entered for this run is in the file, so leaving this way still writes the settings.
    QVERIFY(dir_->ReadConfig().contains(QStringLiteral("m_pid=mm_1_2_3")));
  }

 private:
  // With QUELLIX_SCREENSHOT_DIR set, the main window and the control centre
  // are saved as pictures (to look at the windows after a real run).
  void SaveScreenshots() {
    // With QUELLIX_SCREENSHOT_HOLD_MS set, the end message stays shown that
    // long over the windows, as the program shows it (to take a picture of
    // the screen on a real display).
    if (const int ms = qEnvironmentVariableIntValue("QUELLIX_SCREENSHOT_HOLD_MS"); ms > 0) {
      const ShownMessage& end = messages_->shown.back();
      QMessageBox box(QMessageBox::Information, end.caption, end.text, QMessageBox::Ok, program_->main());
      box.show();
      QTest::qWait(ms);
    }
    if (qEnvironmentVariableIsEmpty("QUELLIX_SCREENSHOT_DIR")) return;
    program_->centre()->show();
    QTest::qWait(200);
    SaveScreenshot(program_->main(), "main-window.png");
    SaveScreenshot(program_->centre(), "control-centre.png");
  }
};

QUELLIX_GUI_TEST_MAIN(CollectionRunTest)

#include "CollectionRunTest.moc"
