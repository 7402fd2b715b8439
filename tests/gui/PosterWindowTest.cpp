// The window "生成海报" against the in-process sample site: opened from the
// ticked rows of a run, its preview, the posters written into the chosen
// folder with QR codes that read back to each row's link, the picture on the
// clipboard, "停止", a folder that cannot be written, the remembered choices,
// and the same poster from quellix-cli and from the desktop program.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "core/text/Gbk.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/GbkText.h"
#include "gui/convert/ConvertPanel.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/poster/PosterWindow.h"
#include "gui/run/ResultListModel.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleGateway.h"
#include "support/QrCodes.h"
#include "support/TestPaths.h"

using namespace quellix;
using samplesite::SampleSiteOptions;

namespace {

// The link a row's poster carries: the coupon link when the row has one,
// else the promotion link (GBK cells, ASCII addresses).
std::string LinkOfRow(const ItemRow& row) {
  const std::string& coupon = row.cells[ItemField::CouponUrl];
  return coupon.empty() ? row.cells[ItemField::PromotionLink] : coupon;
}

std::string ItemIdOfRow(const ItemRow& row) {
  const std::string& url = row.cells[ItemField::ItemUrl];
  return url.substr(url.rfind('=') + 1);
}

QImage Argb(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32);
}

QStringList PosterFiles(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class PosterWindowTest : public QObject, private SiteRunFixture {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    MakeFixture();
    out_ = std::make_unique<QTemporaryDir>();
    QVERIFY(out_->isValid());
  }
  void cleanup() {
    DropFixture();
    out_.reset();
  }

  void theTickedRowsOpenTheWindowWithAPreview() {
    StartSite(Items(3));
    RunOnePage();
    // Without a tick the user is told to tick rows, and nothing opens.
    ResultListModel* list = List();
    list->SetTicks([](bool, int) { return false; });
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "SavePoster"), Qt::LeftButton);
    QCOMPARE(messages_->Texts().back(), U("没有勾选商品：请先在列表里勾选要做海报的商品，再点“生成海报”。"));
    QVERIFY(!Window()->isVisible());

    list->SetTicked(1, true);
    list->SetTicked(2, true);
    OpenFromList();
    QCOMPARE(Find<QLabel>(Window(), "m_posterCount")->text(), U("共 2 张海报，预览的是第一张。"));
    QCOMPARE(Window()->Preview().size(), QSize(750, 1334));
    // The picture was fetched from the site for the preview.
    QVERIFY(RequestsTo("/bao/uploaded/") >= 1);

    // Another layout: drawn again, in its own size.
    auto* layouts = Find<QComboBox>(Window(), "m_posterLayout");
    QCOMPARE(layouts->count(), 3);
    QSignalSpy drawn(Window(), &PosterWindow::previewShown);
    layouts->setCurrentIndex(layouts->findData(QStringLiteral("square")));
    QTRY_COMPARE(drawn.count(), 1);
    QCOMPARE(Window()->Preview().size(), QSize(1080, 1080));
  }

  void aBadLayoutFileIsToldWithItsLine() {
    // A layout of the user's beside config.ini whose fourth line has a colour that is none.
    const QString folder = dir_->Path() + QStringLiteral("/template/poster/broken");
    QVERIFY(QDir().mkpath(folder));
    QFile layout(folder + QStringLiteral("/layout.txt"));
    QVERIFY(layout.open(QIODevice::WriteOnly));
    layout.write("# red title\ncanvas 750 1334\nqr 10 10 200 200\ntitle 10 300 500 100 colour=#12345g\n");
    layout.close();
    StartSite(Items(1));
    RunOnePage();
    OpenFromList();
    auto* layouts = Find<QComboBox>(Window(), "m_posterLayout");
    QCOMPARE(layouts->count(), 4);
    QSignalSpy drawn(Window(), &PosterWindow::previewShown);
    layouts->setCurrentIndex(layouts->findData(QStringLiteral("broken")));
    QTRY_COMPARE(drawn.count(), 1);
    const QString told = Find<QLabel>(Window(), "m_posterPreview")->text();
    QVERIFY2(told.startsWith(U("海报版式“broken”用不了：layout.txt 第 4 行：")), qPrintable(told));
    QVERIFY(Window()->Preview().isNull());
    QVERIFY(!Find<QPushButton>(Window(), "m_posterCopy")->isEnabled());
    // Writing with it tells the same and writes nothing.
    messages_->ChooseFolderNext(out_->path());
    QTest::mouseClick(Find<QPushButton>(Window(), "m_posterWrite"), Qt::LeftButton);
    QCOMPARE(messages_->Texts().back(), told);
    QVERIFY(PosterFiles(out_->path()).isEmpty());
  }

  void postersAreWrittenAndTheirCodesReadBackToTheLinks() {
    StartSite(Items(4));
    RunOnePage();
    OpenFromList();
    messages_->ChooseFolderNext(out_->path());
    QTest::mouseClick(Find<QPushButton>(Window(), "m_posterChooseFolder"), Qt::LeftButton);
    QCOMPARE(Find<QLineEdit>(Window(), "m_posterFolder")->text(), QDir::toNativeSeparators(out_->path()));
    WriteAndWait();

    const std::vector<ItemRow>& rows = List()->Rows();
    QCOMPARE(rows.size(), std::size_t{4});
    QStringList expected;
    for (const ItemRow& row : rows) expected << QString::fromStdString(ItemIdOfRow(row) + ".png");
    expected.sort();
    QCOMPARE(PosterFiles(out_->path()), expected);
    for (const ItemRow& row : rows) {
      const QImage poster(out_->filePath(QString::fromStdString(ItemIdOfRow(row) + ".png")));
      QCOMPARE(poster.size(), QSize(750, 1334));
      QCOMPARE(testing::ReadQrCodes(poster), std::vector<std::string>{LinkOfRow(row)});
    }
    auto* progress = Find<QProgressBar>(Window(), "m_posterProgress");
    QCOMPARE(progress->value(), progress->maximum());
    // The count, then what was drawn in place of something (characters no font has, ...), by item.
    const QStringList summary =
        Find<QPlainTextEdit>(Window(), "m_posterSummary")->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(summary.front(), U("写好了 4 张海报（共 4 张），保存在 %1。").arg(QDir::toNativeSeparators(out_->path())));
    for (const QString& line : summary.mid(1)) {
      QVERIFY2(!line.contains(U("没有生成")), qPrintable(line));
      QVERIFY2(expected.contains(line.section(U("："), 0, 0) + QStringLiteral(".png")), qPrintable(line));
    }

    // "打开文件夹" hands the folder to the desktop.
    QTest::mouseClick(Find<QPushButton>(Window(), "m_posterOpenFolder"), Qt::LeftButton);
    QCOMPARE(messages_->opened.back(), QUrl::fromLocalFile(out_->path()));

    // JPEG and the other choices are remembered in config.ini.
    auto* types = Find<QComboBox>(Window(), "m_posterType");
    types->setCurrentIndex(types->findData(QStringLiteral("jpeg")));
    auto* layouts = Find<QComboBox>(Window(), "m_posterLayout");
    layouts->setCurrentIndex(layouts->findData(QStringLiteral("wide")));
    WriteAndWait();
    QCOMPARE(QImage(out_->filePath(QString::fromStdString(ItemIdOfRow(rows[0]) + ".jpg"))).size(), QSize(1200, 628));
    program_->windows->SaveSettings();
    const QString config = dir_->ReadConfig();
    QVERIFY2(config.contains(U("[Poster]\r\nLayout=wide\r\nFileType=jpeg\r\nFolder=") +
                             QDir::toNativeSeparators(out_->path()) + QStringLiteral("\r\n")),
             qPrintable(config));
    // The next start offers them again.
    program_.reset();
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    QCOMPARE(Find<QComboBox>(Window(), "m_posterLayout")->currentData().toString(), QStringLiteral("wide"));
    QCOMPARE(Find<QComboBox>(Window(), "m_posterType")->currentData().toString(), QStringLiteral("jpeg"));
    QCOMPARE(Find<QLineEdit>(Window(), "m_posterFolder")->text(), QDir::toNativeSeparators(out_->path()));
  }

  void copyingPutsThePreviewOnTheClipboard() {
    StartSite(Items(1));
    RunOnePage();
    OpenFromList();
    QApplication::clipboard()->clear();
    QTest::mouseClick(Find<QPushButton>(Window(), "m_posterCopy"), Qt::LeftButton);
    const QImage copied = QApplication::clipboard()->image();
    QVERIFY(!copied.isNull());
    QCOMPARE(Argb(copied), Argb(Window()->Preview()));
  }

  void stopEndsTheWritingEarly() {
    // Every picture takes long to come: the posters are still being made when "停止" is clicked.
    SampleSiteOptions options = Items(40);
    options.faultPath = "/bao/uploaded/";
    options.delayEveryNth = 1;
    options.delayMs = 400;
    StartSite(options);
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    // Forty rows as a run leaves them, ticked; their pictures on the site.
    for (int i = 1; i <= 40; ++i) {
      const std::string id = std::to_string(520000000000 + i);
      const std::string site = "http://" + site_->HostPort();
      ItemRow row;
      row.cells[ItemField::Title] = Gbk("纯棉四件套");
      row.cells[ItemField::ItemUrl] = site + "/item.htm?id=" + id;
      row.cells[ItemField::PromotionLink] = site + "/click?e=" + id;
      row.cells[ItemField::PictureUrl] = site + "/bao/uploaded/i3/T3" + id + ".png";
      List()->AppendRow(row, true);
    }
    program_->centre()->EnableExportButtons(true);
    OpenFromList();
    messages_->ChooseFolderNext(out_->path());
    QSignalSpy written(Window(), &PosterWindow::postersWritten);
    QTest::mouseClick(Find<QPushButton>(Window(), "m_posterWrite"), Qt::LeftButton);
    QVERIFY(Window()->Writing());
    // Asked for posters again meanwhile: the user is told to wait, and the writing goes on.
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "SavePoster"), Qt::LeftButton);
    QVERIFY(messages_->Texts().back().startsWith(U("海报还在生成")));
    QVERIFY(Window()->Writing());
    auto* stop = Find<QPushButton>(Window(), "m_posterStop");
    QVERIFY(stop->isEnabled());
    QVERIFY(!Find<QPushButton>(Window(), "m_posterWrite")->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 20000);
    QVERIFY(!Window()->Writing());
    const QString summary = Find<QPlainTextEdit>(Window(), "m_posterSummary")->toPlainText();
    QVERIFY2(summary.startsWith(U("已停止：写好了 %1 张海报（共 40 张）").arg(PosterFiles(out_->path()).size())),
             qPrintable(summary));
    QVERIFY(PosterFiles(out_->path()).size() < 40);
    // The posters the stop left out are told once, not one line each.
    QCOMPARE(summary.count(U("已停止，这张海报没有生成")), 1);
    QVERIFY(Find<QPushButton>(Window(), "m_posterWrite")->isEnabled());
  }

  void aFolderThatCannotBeWrittenIsTold() {
    StartSite(Items(1));
    RunOnePage();
    OpenFromList();
    // A folder below a file cannot be made, whoever runs the test.
    QFile file(out_->filePath(QStringLiteral("a-file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    messages_->ChooseFolderNext(out_->filePath(QStringLiteral("a-file/posters")));
    WriteAndWait();
    QVERIFY2(messages_->Texts().back().startsWith(U("海报没有生成：")), qPrintable(messages_->Texts().back()));
    QVERIFY(messages_->Texts().back().endsWith(U("请点“选择文件夹……”换一个可以写入的文件夹。")));
    QCOMPARE(PosterFiles(out_->path()), QStringList{QStringLiteral("a-file")});
  }

  void theConvertedMaterialsOpenTheWindow() {
    StartSite({});
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    ControlCentre* centre = program_->centre();
    Find<QLineEdit>(centre, "m_appkey")->setText(QString::fromLatin1(samplesite::kDemoAppKey));
    Find<QLineEdit>(centre, "m_appsecret")->setText(QString::fromLatin1(samplesite::kDemoAppSecret));
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_1_2_3"));
    ConvertPanel* panel = program_->windows->Convert();
    auto* poster = Find<QPushButton>(panel, "m_convertPoster");
    // Nothing converted yet: the tab says to tick converted rows.
    QTest::mouseClick(poster, Qt::LeftButton);
    QVERIFY(Find<QLabel>(panel, "m_convertNotice")->text().startsWith(U("没有勾选已转链的商品")));
    QVERIFY(!Window()->isVisible());

    const samplesite::Catalogue catalogue(1, 200);
    QStringList links;
    for (const samplesite::SampleItem& item : catalogue.Items()) {
      if (!item.codePlaceholder && links.size() < 3) {
        links << QStringLiteral("https://item.taobao.com/item.htm?id=%1").arg(item.id);
      }
    }
    Find<QPlainTextEdit>(panel, "m_convertInput")->setPlainText(links.join(QLatin1Char('\n')));
    QTest::mouseClick(Find<QPushButton>(panel, "m_convertStart"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->Converting(), 20000);
    auto* table = Find<QTableWidget>(panel, "m_convertTable");
    QCOMPARE(table->rowCount(), 3);
    // The second row is left out.
    table->item(1, 0)->setCheckState(Qt::Unchecked);
    site_->ClearRequestLog();
    QSignalSpy drawn(Window(), &PosterWindow::previewShown);
    QTest::mouseClick(poster, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Window()->isVisible(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(drawn.count(), 1, 10000);
    QCOMPARE(Find<QLabel>(Window(), "m_posterCount")->text(), U("共 2 张海报，预览的是第一张。"));
    // The picture's address was looked up and the picture fetched for the preview.
    QVERIFY(RequestsTo("/bao/uploaded/") >= 1);
    SaveScreenshot(Window(), "poster-window.png");
    HoldForScreenshot();

    messages_->ChooseFolderNext(out_->path());
    WriteAndWait();
    // One poster per ticked item, its code the item's coupon link, else its promotion link.
    std::vector<std::string> expected;
    for (int row : {0, 2}) {
      const QString coupon = table->item(row, 7)->text();
      expected.push_back((coupon.isEmpty() ? table->item(row, 6)->text() : coupon).toStdString());
    }
    std::vector<std::string> read;
    const QStringList files = PosterFiles(out_->path());
    QCOMPARE(files.size(), 2);
    for (const QString& file : files) {
      const QImage image(out_->filePath(file));
      QVERIFY2(!image.isNull(), qPrintable(file));
      for (const std::string& code : testing::ReadQrCodes(image)) read.push_back(code);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(read.begin(), read.end());
    QCOMPARE(read, expected);
  }

  void theCommandLineAndTheDesktopDrawTheSamePoster() {
    StartSite(Items(1));
    // quellix-cli's poster of the run's one row.
    QTemporaryDir cliDir;
    QVERIFY(cliDir.isValid());
    QVERIFY(QFile::link(QString::fromStdString(testing::BinDir() + "/template"),
                        cliDir.filePath(QStringLiteral("template"))));
    const QString cliOut = out_->filePath(QStringLiteral("cli"));
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cli.start(QString::fromStdString(testing::BinDir() + "/quellix-cli"),
              {QStringLiteral("--appdir"), cliDir.path(), QStringLiteral("--all-hosts"),
               QString::fromStdString(site_->HostPort()), QStringLiteral("collect"), QStringLiteral("--set"),
               QStringLiteral("m_pid=mm_1_2_3"), QStringLiteral("--export"), QStringLiteral("poster:") + cliOut});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);

    // The desktop program's poster of the same row.
    RunOnePage();
    OpenFromList();
    const QString desktopOut = out_->filePath(QStringLiteral("desktop"));
    messages_->ChooseFolderNext(desktopOut);
    WriteAndWait();

    const QString name = QString::fromStdString(ItemIdOfRow(List()->Rows().front()) + ".png");
    QCOMPARE(PosterFiles(cliOut), QStringList{name});
    QCOMPARE(PosterFiles(desktopOut), QStringList{name});
    const QImage fromCli(cliOut + QLatin1Char('/') + name);
    const QImage fromDesktop(desktopOut + QLatin1Char('/') + name);
    QVERIFY(!fromCli.isNull());
    QCOMPARE(Argb(fromDesktop), Argb(fromCli));
  }

 private:
  static SampleSiteOptions Items(int count) {
    SampleSiteOptions options;
    options.items = count;
    return options;
  }

  ResultListModel* List() const { return program_->main()->Model(); }
  PosterWindow* Window() const { return program_->windows->Posters(); }

  // With QUELLIX_SCREENSHOT_HOLD_MS set, the window stays in front that long
  // (for a screenshot of the whole screen).
  void HoldForScreenshot() {
    const int ms = qEnvironmentVariableIntValue("QUELLIX_SCREENSHOT_HOLD_MS");
    if (ms <= 0) return;
    program_->centre()->hide();
    Window()->raise();
    Window()->activateWindow();
    QTest::qWait(ms);
  }

  // One page of the site's items into the list, every row ticked.
  void RunOnePage() {
    StartWithPid(0);
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(EndLines(messages_->Texts()).contains(kFinished), 20000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
  }

  // "生成海报" under the list, and the window's first preview.
  void OpenFromList() {
    QSignalSpy drawn(Window(), &PosterWindow::previewShown);
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "SavePoster"), Qt::LeftButton);
    QVERIFY(Window()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(drawn.count(), 1, 10000);
    QVERIFY(!Window()->Preview().isNull());
  }

  // "生成海报" in the window, until its summary is shown.
  void WriteAndWait() {
    QSignalSpy written(Window(), &PosterWindow::postersWritten);
    QTest::mouseClick(Find<QPushButton>(Window(), "m_posterWrite"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 20000);
  }

  std::unique_ptr<QTemporaryDir> out_;  // the folder the posters go into
};

QUELLIX_GUI_TEST_MAIN(PosterWindowTest)
#include "PosterWindowTest.moc"
