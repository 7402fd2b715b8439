// The Taobao panel in the second tab, run against the in-process sample site:
// a run over three item addresses with the first tab disabled meanwhile, the
// start without addresses, a cancelled dialog, a stop, a file that cannot
// be written, the question about the file written and the run's log.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/SaveDialog.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/run/RunLogWindow.h"
#include "gui/taobao/TaobaoPanel.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleGateway.h"
#include "samplesite/SampleSite.h"

using namespace quellix;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

namespace {

// Operates the item-address panel as a user would and compares what the run leaves in the list,
// the recorded messages and the files. Each test goes through StartProgram, which brings up the
// sample site, builds the program against it, opens the second tab and stores panel_. Answers to
// dialogs and questions are queued in messages_ before the click that raises them, because they
// are taken while the click is being handled. The run itself goes on after the click, so its end
// is awaited with the QTRY macros before results are read. Output goes to the "out" folder of the
// temporary program folder, which cleanup() drops.
const QString kDone = U("淘宝商品采集完毕……");
const QString kNothing = U("没有采集到商品，敬请原谅……");
const QString kNoAddress = U("商品地址都没，怎么采集啊……二级蛋疼中");
const QString kRunning = U("正在采集当中……");
const QString kStopping = U("正在停止当中……");

// The text of a UTF-16LE file with its byte-order mark and a CR LF at its
// end; empty when it is not such a file.
QString Utf16Text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    return {};
  }
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  if (!text.endsWith(QStringLiteral("\r\n"))) return {};
  return text;
}

// The records of the file: the header and the items. A record has 45 cells,
// 44 tabs; a description may span lines, so the tabs tell the records.
int Records(const QString& text) {
  // A header and three items have 4 * 44 = 176 tabs, which gives 4. An empty text, as Utf16Text
  // returns for a bad file, gives 0, so a comparison with at least the header fails.
  return static_cast<int>(text.count(QLatin1Char('\t')) / 44);
}

}  // namespace

class TaobaoPanelTest : public QObject, private SiteRunFixture {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs init() before and cleanup() after each test function, so no test sees the
  // messages, files or site of another.
  void init() { MakeFixture(); }
  void cleanup() { DropFixture(); }

  // The site's delay keeps the run going while the checks right after the click look at the
  // disabled windows. A run without failures then has to give back each control and leave one
  // plain end message.
  void runOverThreeAddresses() {
    SampleSiteOptions options;
    options.latencyMs = 20;
    StartProgram(options);
    MainWindow* form = program_->main();
    QWidget* tab1 = form->Tabs()->widget(0);
    auto* start = Find<QPushButton>(panel_, "start");
    auto* stop = Find<QPushButton>(panel_, "Stop");
    auto* input = Find<QPlainTextEdit>(panel_, "input");
    auto* list = Find<QTableWidget>(panel_, "listshow");
    QVERIFY(start->isEnabled() && !stop->isEnabled());

    input->setPlainText(Address(1) + QLatin1Char('\n') + Address(2) + QLatin1Char('\n') + Address(3));
    // Typed with another ending on purpose: SaveDlg() keeps "items" without the ending, and from
    // it come the file items.csv and the picture folder items.
    messages_->ChooseFileNext(Out("items.txt"));
    QTest::mouseClick(start, Qt::LeftButton);

    // Running: the first tab and the inputs are disabled.
    QVERIFY(panel_->RunInProgress());
    QVERIFY(!tab1->isEnabled());
    QVERIFY(form->TaobaoPage()->isEnabled());
    QCOMPARE(form->windowTitle(), kRunning);
    QVERIFY(!start->isEnabled() && !input->isEnabled());
    QVERIFY(!Find<QLineEdit>(panel_, "m_sheng")->isEnabled() && !Find<QLineEdit>(panel_, "m_shi")->isEnabled());
    QVERIFY(stop->isEnabled());
    QCOMPARE(messages_->dialogs.size(), std::size_t{1});
    QCOMPARE(messages_->dialogs.front().title, U("导出文件……"));
    QCOMPARE(messages_->dialogs.front().filters, QStringList{U("淘宝助理可用的CSV(*.csv)")});
    QCOMPARE(panel_->SaveDlg()->FileName(), Out("items"));

    // The end message is the sign that the list and the file can be compared; before it the run
    // may still be adding rows.
    QTRY_VERIFY_WITH_TIMEOUT(messages_->Texts().contains(kDone), 20000);
    // Compares the whole list, so a second message, such as a file error, would fail the test.
    QCOMPARE(messages_->Texts(), QStringList{kDone});
    QVERIFY(!panel_->RunInProgress());
    QVERIFY(tab1->isEnabled());
    QCOMPARE(form->windowTitle(), MainWindow::ProductLine());
    QVERIFY(start->isEnabled() && input->isEnabled() && !stop->isEnabled());
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(Find<QLabel>(panel_, "m_showmsg")->text(), QStringLiteral("3/3"));
    QCOMPARE(Find<QProgressBar>(panel_, "m_prog")->value(), 3);
    QCOMPARE(Find<QProgressBar>(panel_, "m_prog")->maximum(), 3);

    // The list shows the converted values: 新旧程度 as a number, the picture as its reference.
    for (int row = 0; row < 3; ++row) {
      QVERIFY(QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")})
                  .contains(list->item(row, 4)->text()));
      QVERIFY2(list->item(row, 36)->text().endsWith(QStringLiteral(":0:0:|;\"")),
               qPrintable(list->item(row, 36)->text()));
    }

    // The file: the header and one line per item; one picture per item.
    const QString text = Utf16Text(Out("items.csv"));
    QVERIFY(text.startsWith(U("宝贝名称\t宝贝类目\t店铺类目")));
    QVERIFY(text.section(QStringLiteral("\r\n"), 0, 0).endsWith(U("宝贝编号\t数字ID")));
    // 45 cells in a record make 44 tabs; the header and three items make 176. A tab inside a cell
    // would raise the count.
    QCOMPARE(text.count(QLatin1Char('\t')), 4 * 44);
    for (int row = 0; row < 3; ++row) QVERIFY(text.contains(list->item(row, 1)->text().left(6)));
    // The pictures lie in a folder named like the CSV file without its ending.
    QCOMPARE(QDir(Out("items")).entryList({QStringLiteral("*.tbi")}, QDir::Files).size(), 3);
    SaveScreenshot();
  }

  // The 46 columns are a hidden column 0 and the 45 cells of a file record, so column n of the
  // list is cell n of the file: 1 is the first heading, 45 the last.
  void listColumnsFollowTheAssistantTable() {
    StartProgram({});
    auto* list = Find<QTableWidget>(panel_, "listshow");
    QCOMPARE(list->columnCount(), 46);
    QVERIFY(list->isColumnHidden(0));
    QCOMPARE(list->horizontalHeaderItem(1)->text(), U("宝贝名称"));
    QCOMPARE(list->columnWidth(1), 80);
    QVERIFY(list->isColumnHidden(3));  // 店铺类目, width 0
    QVERIFY(!list->isColumnHidden(5));
    // A column without a width of its own takes the header's default size.
    QCOMPARE(list->columnWidth(5), list->horizontalHeader()->defaultSectionSize());
    QCOMPARE(list->columnWidth(39), 90);
    QCOMPARE(list->columnWidth(40), 110);
    QCOMPARE(list->horizontalHeaderItem(45)->text(), U("数字ID"));
    QCOMPARE(list->verticalHeader()->defaultSectionSize(), 21);
    QVERIFY(list->showGrid());
    QCOMPARE(panel_->parentWidget(), program_->main()->TaobaoPage());
    QCOMPARE(program_->main()->TaobaoPanel(), panel_);
  }

  // The addresses are checked before the dialog is opened, hence no recorded dialog in the first
  // half. In the second half the dialog is opened and cancelled, and the window must look as it
  // did before the click.
  void startWithoutAddressesOrWithACancelledDialog() {
    StartProgram({});
    auto* start = Find<QPushButton>(panel_, "start");
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(messages_->Texts(), QStringList{kNoAddress});
    QVERIFY(messages_->dialogs.empty());
    QVERIFY(!panel_->RunInProgress());

    Find<QPlainTextEdit>(panel_, "input")->setPlainText(Address(1));
    messages_->CancelFileNext();
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(messages_->dialogs.size(), std::size_t{1});
    QVERIFY(!panel_->RunInProgress());
    QVERIFY(program_->main()->Tabs()->widget(0)->isEnabled());
    QVERIFY(start->isEnabled());
    QVERIFY(!Find<QPushButton>(panel_, "Stop")->isEnabled());
    QCOMPARE(program_->main()->windowTitle(), MainWindow::ProductLine());
    QVERIFY(!QFile::exists(Out("items.csv")));
  }

  // Six addresses and a slow site make sure that work is left when Stop is clicked. No to the
  // question leaves the run and the button alone; Yes changes the title at once, but the run ends
  // only when the address in hand is finished.
  void stopEndsTheRunAfterTheAddressInProgress() {
    SampleSiteOptions options;
    options.latencyMs = 60;
    StartProgram(options);
    auto* stop = Find<QPushButton>(panel_, "Stop");
    QStringList addresses;
    for (int i = 1; i <= 6; ++i) addresses << Address(i);
    Find<QPlainTextEdit>(panel_, "input")->setPlainText(addresses.join(QLatin1Char('\n')));
    messages_->ChooseFileNext(Out("stopped.csv"));
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);

    // Has to be queued before the click, since the question is asked and answered inside it.
    messages_->AnswerNext(false);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(messages_->shown.back().text, U("确定要停止采集了么？"));
    QCOMPARE(messages_->shown.back().caption, U("(☆＿☆)"));
    QVERIFY(stop->isEnabled());
    QCOMPARE(program_->main()->windowTitle(), kRunning);

    messages_->AnswerNext(true);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(program_->main()->windowTitle(), kStopping);
    QVERIFY(!stop->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!panel_->RunInProgress(), 20000);
    // Which end message comes depends on whether the first address was completed before the stop
    // took effect, so both are accepted.
    QTRY_VERIFY(messages_->Texts().contains(kDone) || messages_->Texts().contains(kNothing));
    const int rows = Find<QTableWidget>(panel_, "listshow")->rowCount();
    QVERIFY2(rows <= 1, qPrintable(QString::number(rows)));
    // The file agrees with the list also after a stop: with no row it still has the header, 1
    // record; with one row, 2.
    QCOMPARE(Records(Utf16Text(Out("stopped.csv"))), 1 + rows);
    QCOMPARE(program_->main()->windowTitle(), MainWindow::ProductLine());
    QVERIFY(program_->main()->Tabs()->widget(0)->isEnabled());
  }

  void fileThatCannotBeWrittenIsShownAfterTheEndMessage() {
    // No site delay is needed, for the only address below has no id to ask for.
    StartProgram({});
    // The CSV file's name is taken by a folder.
    QVERIFY(QDir().mkpath(Out("blocked.csv")));
    Find<QPlainTextEdit>(panel_, "input")->setPlainText(QStringLiteral("http://item.example/item.htm?no=1"));
    messages_->ChooseFileNext(Out("blocked.csv"));
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    // Waits for both messages; their order is part of what is tested, the end of the run first and
    // the file error second.
    QTRY_COMPARE(messages_->shown.size(), std::size_t{2});
    // The address holds no item id: the end message says so on a line of its own.
    QCOMPARE(messages_->shown.at(0).text, kNothing + U("\n共 1 个商品，1 个商品地址没有商品编号"));
    QVERIFY2(messages_->shown.at(1).text.contains(Out("blocked.csv")), qPrintable(messages_->shown.at(1).text));
    QVERIFY(program_->main()->Tabs()->widget(0)->isEnabled());
  }

  // What failed is summed up under the end message and listed in the log
  // window, reached from the message and from the main window until the
  // next run; a clean run's end message is the plain one.
  void failuresShowInTheEndMessageAndTheLogWindow() {
    StartProgram({});
    MainWindow* form = program_->main();
    auto* showLog = Find<QPushButton>(form, "m_showlog");
    // The two bad addresses fail at different steps: "no=7" gives no item id at all, while "id=7"
    // gives an id that the site does not know.
    const QString noId = QStringLiteral("http://%1/item.htm?no=7").arg(QString::fromStdString(site_->HostPort()));
    const QString unknown = QStringLiteral("http://%1/item.htm?id=7").arg(QString::fromStdString(site_->HostPort()));
    Find<QPlainTextEdit>(panel_, "input")
        ->setPlainText(Address(1) + QLatin1Char('\n') + noId + QLatin1Char('\n') + unknown);
    messages_->ChooseFileNext(Out("faults.csv"));
    // Answers the offer under the end message with yes, which opens the log window that is read
    // below.
    messages_->choiceAnswers = {true};
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!messages_->shown.empty(), 20000);
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QCOMPARE(messages_->shown.front().text,
             kDone + U("\n共 3 个商品，1 个商品地址没有商品编号，1 个商品数据商品不存在"));
    QCOMPARE(messages_->choices, QStringList{U("查看日志")});
    // The unknown item is in the log, not a blank line of the file.
    QCOMPARE(Find<QTableWidget>(panel_, "listshow")->rowCount(), 1);
    // The header and the one good item; neither failed address leaves a record.
    QCOMPARE(Records(Utf16Text(Out("faults.csv"))), 2);

    RunLogWindow* window = form->LogWindow();
    QVERIFY(window != nullptr && window->isVisible());
    QTableWidget* entries = window->Entries();
    QCOMPARE(entries->rowCount(), 2);
    // The five columns are the item's place in the input, the step, the address, the reason and a
    // further text, which is empty for both entries. The places count from 1 and include the good
    // item, so the failures are 2 and 3.
    const QStringList first = {U("第 2 个商品"), U("商品地址"), noId, U("没有商品编号"), QString()};
    const QStringList second = {U("第 3 个商品"), U("商品数据"), unknown, U("商品不存在"), QString()};
    for (int column = 0; column < 5; ++column) {
      QCOMPARE(entries->item(0, column)->text(), first[column]);
      QCOMPARE(entries->item(1, column)->text(), second[column]);
    }
    QCOMPARE(Find<QLabel>(window, "m_logsummary")->text(),
             U("共 3 个商品，1 个商品地址没有商品编号，1 个商品数据商品不存在"));
    // The summary comes first, then one line for each entry; the empty fifth column leaves no
    // trace in the line.
    QCOMPARE(window->Text(), U("共 3 个商品，1 个商品地址没有商品编号，1 个商品数据商品不存在\n"
                               "第 2 个商品：商品地址 %1：没有商品编号\n"
                               "第 3 个商品：商品数据 %2：商品不存在\n")
                                 .arg(noId, unknown));

    // Copied and saved as it is shown.
    QTest::mouseClick(Find<QPushButton>(window, "m_logcopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), window->Text());
    messages_->ChooseFileNext(Out("run.log"));
    QTest::mouseClick(Find<QPushButton>(window, "m_logsave"), Qt::LeftButton);
    QFile saved(Out("run.log"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Read as raw UTF-8 without translation of line ends, so the file has to match the shown text
    // exactly.
    QCOMPARE(QString::fromUtf8(saved.readAll()), window->Text());

    // From the main window after the run.
    window->close();
    QVERIFY(showLog->isEnabled());
    QTest::mouseClick(showLog, Qt::LeftButton);
    // The same window object is shown again: closing only hides it, and the pointer taken above
    // stays good.
    QVERIFY(window->isVisible());
    QCOMPARE(window->Entries()->rowCount(), 2);
    window->close();

    // The next run, without failures: the plain end message, no log to show.
    messages_->shown.clear();
    Find<QPlainTextEdit>(panel_, "input")->setPlainText(Address(2));
    messages_->ChooseFileNext(Out("clean.csv"));
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    // The old log is withdrawn as soon as the next run starts, not at its end.
    QVERIFY(!showLog->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!messages_->shown.empty(), 20000);
    QCOMPARE(messages_->Texts(), QStringList{kDone});
    QCOMPARE(messages_->choices.size(), qsizetype{1});
    QVERIFY(!showLog->isEnabled());
  }

  // A line that is only an item id and a share text around an item page
  // give their items' rows, read through the material finder.
  void idLinesAndShareTextsGiveTheirRows() {
    StartProgram({});
    Find<QPlainTextEdit>(panel_, "input")
        ->setPlainText(QStringLiteral("520000000001\n") +
                       U("【淘宝】 https://a.m.taobao.com/i520000000002.htm 「标题」 点击链接直接打开"));
    messages_->ChooseFileNext(Out("pasted.csv"));
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(messages_->Texts().contains(kDone), 20000);
    QCOMPARE(Find<QTableWidget>(panel_, "listshow")->rowCount(), 2);
    QCOMPARE(Records(Utf16Text(Out("pasted.csv"))), 3);
  }

  // With an app key and a secret in the control centre the rows come from
  // the gateway's item details, not from the tool page; the columns the
  // platform does not give stay empty and the log names them.
  void apiSettingsFillTheRowsFromTheGateway() {
    StartProgram({});
    Find<QLineEdit>(program_->centre(), "m_appkey")->setText(QString::fromUtf8(samplesite::kDemoAppKey));
    Find<QLineEdit>(program_->centre(), "m_appsecret")->setText(QString::fromUtf8(samplesite::kDemoAppSecret));
    Find<QPlainTextEdit>(panel_, "input")
        ->setPlainText(QStringLiteral("520000000001\n") + Address(2) + QStringLiteral("\n") +
                       U("【淘宝】 https://a.m.taobao.com/i520000000003.htm 「标题」"));
    messages_->ChooseFileNext(Out("api.csv"));
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(CountContaining(messages_->Texts(), kDone) == 1, 20000);
    const QString told = messages_->Texts().constLast();
    QVERIFY2(told.startsWith(kDone) && told.contains(U("宝贝描述")) && !told.contains(U("宝贝名称")), qPrintable(told));
    auto* list = Find<QTableWidget>(panel_, "listshow");
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(RequestsTo("/apitools/"), 0);
    QCOMPARE(RequestsTo("/router/rest?"), 1);
    for (int row = 0; row < 3; ++row) {
      QVERIFY(list->item(row, 1)->text().size() > 2);                 // 宝贝名称
      QVERIFY(!list->item(row, 5)->text().isEmpty());                 // 省
      QVERIFY(!list->item(row, 8)->text().isEmpty());                 // 宝贝价格
      QCOMPARE(list->item(row, 25)->text(), QStringLiteral("\"\""));  // 宝贝描述: not given
      QVERIFY2(list->item(row, 36)->text().endsWith(QStringLiteral(":0:0:|;\"")),
               qPrintable(list->item(row, 36)->text()));
    }
    QCOMPARE(Records(Utf16Text(Out("api.csv"))), 4);
    SaveScreenshot(QStringLiteral("taobao-tab-api.png"));
  }

  // On the API route a short link and a 口令 give their items; an off-site
  // short link gives none and the log names it.
  void apiRunResolvesShortLinksAndPasswords() {
    StartProgram({});
    Find<QLineEdit>(program_->centre(), "m_appkey")->setText(QString::fromUtf8(samplesite::kDemoAppKey));
    Find<QLineEdit>(program_->centre(), "m_appsecret")->setText(QString::fromUtf8(samplesite::kDemoAppSecret));
    Find<QPlainTextEdit>(panel_, "input")
        ->setPlainText(QStringLiteral("https://m.tb.cn/h.") + QString::fromStdString(samplesite::Base62(520000000001)) +
                       QStringLiteral("\n") + QString::fromStdString(samplesite::SamplePassword(520000000002)) +
                       QStringLiteral("\nhttps://m.tb.cn/h.away"));
    messages_->ChooseFileNext(Out("links.csv"));
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(CountContaining(messages_->Texts(), kDone) == 1, 20000);
    QCOMPARE(Find<QTableWidget>(panel_, "listshow")->rowCount(), 2);
    QCOMPARE(RequestsTo("/landing"), 0);
    QCOMPARE(Records(Utf16Text(Out("links.csv"))), 3);
  }

  // The question before the run names the file written, not the name typed.
  void overwriteQuestionNamesTheFileWritten() {
    StartProgram({});
    // Both files exist, so a question about the typed name would be possible too; only items.csv
    // may be named, because that is what the run writes.
    for (const char* name : {"items.txt", "items.csv"}) {
      QFile file(Out(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("old");
    }
    Find<QPlainTextEdit>(panel_, "input")->setPlainText(Address(1));
    messages_->ChooseFileNext(Out("items.txt"));
    messages_->AnswerNext(false);
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QCOMPARE(messages_->shown.front().text, SaveDialog::ReplaceQuestion({Out("items.csv")}));
    // No, then the dialog cancelled: no run.
    QCOMPARE(messages_->dialogs.size(), std::size_t{2});
    QVERIFY(!panel_->RunInProgress());
    QVERIFY(!program_->runs()->TaobaoInProgress());
  }

  void explanationBox() {
    StartProgram({});
    QTest::mouseClick(Find<QPushButton>(panel_, "Button2"), Qt::LeftButton);
    QCOMPARE(messages_->Texts(), QStringList{U("这是为了给发布商品而设的,你发布商品地址信息不会用别人的吧。\n"
                                               "如果你在省和市都留空的话，就会使用采集到的所在地。。。")});
  }

  // The long delay keeps the run alive through both attempts to close. close() returns false when
  // the window refuses; after Yes the run has ended by the time close() returns.
  void closingDuringARunAsks() {
    SampleSiteOptions options;
    options.latencyMs = 200;
    StartProgram(options);
    Find<QPlainTextEdit>(panel_, "input")->setPlainText(Address(1) + QLatin1Char('\n') + Address(2));
    messages_->ChooseFileNext(Out("closing.csv"));
    QTest::mouseClick(Find<QPushButton>(panel_, "start"), Qt::LeftButton);
    QVERIFY(panel_->RunInProgress());
    messages_->AnswerNext(false);
    QVERIFY(!program_->main()->close());
    QCOMPARE(messages_->shown.back().text, U("淘宝商品采集尚未完成，还要退出程序吗？"));
    QVERIFY(panel_->RunInProgress());
    messages_->AnswerNext(true);
    QVERIFY(program_->main()->close());
    QVERIFY(!panel_->RunInProgress());
  }

 private:
  void StartProgram(const SampleSiteOptions& options) {
    StartSite(options);
    // A failed QVERIFY inside StartSite leaves only StartSite, so the failure has to be asked for
    // here before the site's address is used.
    if (QTest::currentTestFailed()) return;
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    program_->main()->Tabs()->setCurrentIndex(1);
    panel_ = program_->windows->Taobao();
    QVERIFY(panel_ != nullptr);
    // The folder is made here, so that the chosen paths lie in one that exists.
    QDir().mkpath(dir_->Path() + QStringLiteral("/out"));
  }

  QString Address(int k) const {
    // Address(1) has the id 520000000001. The number exceeds 32 bits, hence the wide type, and the
    // "spm" part after it makes sure the id is picked out from among other parameters.
    return QStringLiteral("http://%1/item.htm?id=%2&spm=a1z10")
        .arg(QString::fromStdString(site_->HostPort()))
        .arg(520000000000ULL + static_cast<unsigned long long>(k));
  }

  QString Out(const char* name) const { return dir_->Path() + QStringLiteral("/out/") + QString::fromUtf8(name); }

  void SaveScreenshot(const QString& name = QStringLiteral("taobao-tab.png")) {
    const QString dir = qEnvironmentVariable("QUELLIX_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    Find<QLineEdit>(panel_, "m_sheng")->setText(U("浙江"));
    Find<QLineEdit>(panel_, "m_shi")->setText(U("杭州"));
    QTest::qWait(200);
    program_->main()->grab().save(dir + QLatin1Char('/') + name);
  }

  // Belongs to the program, not to the test; valid from StartProgram until cleanup() drops the
  // program.
  TaobaoPanel* panel_ = nullptr;
};

QUELLIX_GUI_TEST_MAIN(TaobaoPanelTest)

#include "TaobaoPanelTest.moc"
