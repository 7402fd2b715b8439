// The tab "转链" against the sample site's gateway in-process: a pasted text
// converted by the conversion method and, when that is refused, by the
// search route; the converted text copied to the clipboard; the table.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "core/convert/ShareTemplates.h"
#include "core/platform/Utf8Path.h"
#include "gui/collect/ControlCentre.h"
#include "gui/convert/ConvertPanel.h"
#include "gui/mainwindow/MainWindow.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleGateway.h"

using namespace quellix;
using samplesite::SampleSiteOptions;

namespace {

// Creates the parent folders first, since an output stream does not create them. Binary mode keeps
// "\r\n" as given on every platform, and the temporary stream closes at the end of the statement,
// so the file is complete before the caller goes on.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// Qt Test runs all slots on one object, so item_ and notPromoted_ keep their values from slot to
// slot, while init() and cleanup() renew the fixture around each one. QObject has to stay the
// first base, because moc requires it.
class ConvertPanelTest : public QObject, private SiteRunFixture {
  Q_OBJECT

 private Q_SLOTS:
  void init() { MakeFixture(); }
  void cleanup() { DropFixture(); }

  // One pasted text carries a promoted and a non-promoted item. The first link must be replaced
  // and the second left as it was, with the words and the line break around both unchanged.
  void conversionMethodRewritesThePastedText() {
    StartSite({});
    StartProgram();
    const std::string base = "https://item.taobao.com/item.htm?id=";
    const QString pasted = U("【今日好价】") + QString::fromStdString(base + std::to_string(item_->id)) +
                           U(" 快抢\n没推广的 ") + QString::fromStdString(base + std::to_string(notPromoted_->id));
    Convert(pasted);
    const QString expected = U("【今日好价】https://s.click.taobao.com/c") +
                             QString::fromStdString(samplesite::Base62(item_->id)) + U("a3 快抢\n没推广的 ") +
                             QString::fromStdString(base + std::to_string(notPromoted_->id));
    QCOMPARE(Find<QPlainTextEdit>(panel(), "m_convertOutput")->toPlainText(), expected);
    auto* table = Find<QTableWidget>(panel(), "m_convertTable");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), U("已转链"));
    QCOMPARE(table->item(1, 0)->text(), U("未参加推广"));
    QVERIFY(Find<QLabel>(panel(), "m_convertNotice")->text().contains(U("没有参加淘宝客推广")));
    QTest::mouseClick(Find<QPushButton>(panel(), "m_convertCopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    // Two links were pasted but the gateway saw one request, so both ids travel together. Asking
    // once per link would give 2 here.
    QCOMPARE(RequestsTo("/router/rest?"), 1);

    // The share text of the ticked rows, by the QQ group's template.
    QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
    Find<QComboBox>(panel(), "m_shareTemplate")->setCurrentIndex(1);
    QTest::mouseClick(Find<QPushButton>(panel(), "m_shareBuild"), Qt::LeftButton);
    const QString link =
        U("https://s.click.taobao.com/c") + QString::fromStdString(samplesite::Base62(item_->id)) + U("a3");
    // The title comes from the 【】 part of the pasted text. FindItems picks an item without a cash
    // coupon, so the price after coupon equals Price() and the template says 无券.
    QCOMPARE(Find<QPlainTextEdit>(panel(), "m_shareText")->toPlainText(),
             U("【今日好价】\n券后 ") + QString::fromStdString(item_->Price()) + U(" 元（无券）\n领券下单：") + link);
    // With the last ticked row unticked, building again must clear the earlier share text as well
    // as ask for a tick, so that no stale text is left to copy.
    table->item(0, 0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(Find<QPushButton>(panel(), "m_shareBuild"), Qt::LeftButton);
    QVERIFY(Find<QPlainTextEdit>(panel(), "m_shareText")->toPlainText().isEmpty());
    QVERIFY(Find<QLabel>(panel(), "m_convertNotice")->text().contains(U("勾选")));
    HoldForScreenshot();
  }

  // "复制分享文案" makes the share text of the ticked rows by the chosen
  // template and copies it in one click.
  void shareCopyCopiesTheShareTextInOneClick() {
    StartSite({});
    StartProgram();
    Convert(U("【今日好价】") +
            QString::fromStdString("https://item.taobao.com/item.htm?id=" + std::to_string(item_->id)));
    Find<QComboBox>(panel(), "m_shareTemplate")->setCurrentIndex(1);
    // Emptied first, so that the comparison below can only pass by what this click copies.
    QApplication::clipboard()->clear();
    QTest::mouseClick(Find<QPushButton>(panel(), "m_shareCopy"), Qt::LeftButton);
    const QString expected = U("【今日好价】\n券后 ") + QString::fromStdString(item_->Price()) +
                             U(" 元（无券）\n领券下单：https://s.click.taobao.com/c") +
                             QString::fromStdString(samplesite::Base62(item_->id)) + U("a3");
    // Compared without waiting: the title was already in the pasted text, so no gateway request
    // stands between the click and the copy.
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(Find<QPlainTextEdit>(panel(), "m_shareText")->toPlainText(), expected);
    SaveScreenshot(program_->main(), "convert-share-copied.png");
    // Nothing ticked: nothing copied over what the clipboard holds.
    Find<QTableWidget>(panel(), "m_convertTable")->item(0, 0)->setCheckState(Qt::Unchecked);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::mouseClick(Find<QPushButton>(panel(), "m_shareCopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // A bare link brings no title, nor does the conversion method: the
    // item's title is asked for by id before the share text is made, once.
    Find<QCheckBox>(panel(), "m_convertAnew")->setChecked(true);
    Convert(QString::fromStdString("https://item.taobao.com/item.htm?id=" + std::to_string(item_->id)));
    // Counted after the conversion, so that the only request added from here on is the title
    // lookup: asked + 1 after the first click, and still asked + 1 after the second, which uses
    // the title already fetched.
    const int asked = RequestsTo("/router/rest?");
    QApplication::clipboard()->clear();
    QTest::mouseClick(Find<QPushButton>(panel(), "m_shareCopy"), Qt::LeftButton);
    const QString titled = U("【") + QString::fromStdString(item_->title) + U("】\n券后 ");
    // Polled because the title comes from the gateway, so the clipboard is filled only after the
    // click has returned. On a timeout the message shows the clipboard and the panel's notice.
    QTRY_VERIFY2(
        QApplication::clipboard()->text().startsWith(titled),
        qPrintable(QApplication::clipboard()->text() + U(" / ") + Find<QLabel>(panel(), "m_convertNotice")->text()));
    QCOMPARE(RequestsTo("/router/rest?"), asked + 1);
    QTest::mouseClick(Find<QPushButton>(panel(), "m_shareCopy"), Qt::LeftButton);
    QCOMPARE(RequestsTo("/router/rest?"), asked + 1);
    QVERIFY(Find<QPlainTextEdit>(panel(), "m_shareText")->toPlainText().startsWith(titled));
  }

  // The user's template files beside config.ini follow the built-in ones;
  // one added while the program runs is listed when the tab is shown again.
  void userShareTemplatesAreListedAndFilled() {
    StartSite({});
    const std::string folder = convert::ShareTemplateFolder(dir_->Options(site_->HostPort()).paths.configFile);
    // Written before StartProgram, so the template is there when the tab is first shown. The file
    // has "\r\n" line ends, while the text read back from the edit field below has "\n".
    WriteFile(platform::Utf8Path(folder) / platform::Utf8Path("朋友圈.txt"), "到手 $(券后价) 元\r\n$(短链接)\r\n");
    StartProgram();
    auto* pages = Find<QTabWidget>(program_->main(), "PageControl1");
    auto* templates = Find<QComboBox>(panel(), "m_shareTemplate");
    Convert(QString::fromStdString("https://item.taobao.com/item.htm?id=" + std::to_string(item_->id)));
    // Two built-in templates plus the one from the folder; the user's template therefore sits at
    // index 2.
    QCOMPARE(templates->count(), 3);
    QCOMPARE(templates->itemText(2), U("朋友圈"));
    templates->setCurrentIndex(2);
    QTest::mouseClick(Find<QPushButton>(panel(), "m_shareBuild"), Qt::LeftButton);
    QTRY_COMPARE(Find<QPlainTextEdit>(panel(), "m_shareText")->toPlainText(),
                 U("到手 ") + QString::fromStdString(item_->Price()) + U(" 元\nhttps://s.click.taobao.com/c") +
                     QString::fromStdString(samplesite::Base62(item_->id)) + U("a3\n"));

    WriteFile(platform::Utf8Path(folder) / "a.txt", "$(标题)");
    // The tab has to be left before it is shown again: selecting the page that is already current
    // changes nothing, and the folder would not be read anew.
    pages->setCurrentIndex(0);
    pages->setCurrentWidget(panel());
    QCOMPARE(templates->count(), 4);
    // The new "a" is listed before 朋友圈 and moves it from index 2 to 3. The choice has to be
    // restored by name, since keeping index 2 would silently switch to the other template.
    QCOMPARE(templates->itemText(2), QStringLiteral("a"));
    QCOMPARE(templates->currentText(), U("朋友圈"));  // the choice stays
  }

  void searchRouteWhenTheConversionIsRefused() {
    SampleSiteOptions options;
    // Has to be set before StartSite, which takes the options. The route taken shows in the link:
    // "/c" after a conversion in the other tests, "/s" after a search here.
    options.gateway.conversionRefused = true;
    StartSite(options);
    StartProgram();
    Convert(U("【淘宝】https://m.tb.cn/h.") + QString::fromStdString(samplesite::Base62(item_->id)) +
            U("?tk=AbCdEf12GhI 「好物」 点击链接直接打开"));
    const QString output = Find<QPlainTextEdit>(panel(), "m_convertOutput")->toPlainText();
    QVERIFY2(output.startsWith(U("【淘宝】https://s.click.taobao.com/s")), qPrintable(output));
    // The short link is replaced together with its "?tk=..." query, up to the blank; the words
    // after it stay.
    QVERIFY(output.endsWith(U(" 「好物」 点击链接直接打开")));
    auto* table = Find<QTableWidget>(panel(), "m_convertTable");
    QCOMPARE(table->item(0, 0)->text(), U("已转链"));
    QCOMPARE(table->item(0, 1)->text(), QString::fromStdString(item_->title));
    QVERIFY(!table->item(0, 8)->text().isEmpty());  // the 口令
    QVERIFY(Find<QLabel>(panel(), "m_convertNotice")->text().contains(U("改走搜索路线")));
    HoldForScreenshot();
  }

  void aConversionWithinTenMinutesIsUsedAgainUnlessAskedAnew() {
    StartSite({});
    StartProgram();
    const QString link = QString::fromStdString("https://item.taobao.com/item.htm?id=" + std::to_string(item_->id));
    Convert(link);
    const QString first = Find<QPlainTextEdit>(panel(), "m_convertOutput")->toPlainText();
    QCOMPARE(RequestsTo("/router/rest?"), 1);
    Convert(link);
    QCOMPARE(RequestsTo("/router/rest?"), 1);  // kept in the history file
    QCOMPARE(Find<QPlainTextEdit>(panel(), "m_convertOutput")->toPlainText(), first);
    QVERIFY(Find<QLabel>(panel(), "m_convertNotice")->text().contains(U("10 分钟内转过")));
    // Ticking this passes over the kept result, so the count goes from 1 to 2. The output is the
    // same because the sample site answers the same link for the same item.
    Find<QCheckBox>(panel(), "m_convertAnew")->setChecked(true);
    Convert(link);
    QCOMPARE(RequestsTo("/router/rest?"), 2);
    QCOMPARE(Find<QPlainTextEdit>(panel(), "m_convertOutput")->toPlainText(), first);
  }

  void copiedLinksAreConvertedAndOfferedWhileWatching() {
    StartSite({});
    StartProgram();
    const QString link = QString::fromStdString("https://item.taobao.com/item.htm?id=" + std::to_string(item_->id));
    QSignalSpy offers(panel(), &ConvertPanel::offerReady);
    // Not watching: a copied link is left alone.
    QApplication::clipboard()->setText(link);
    // Gives the event loop time to deliver a clipboard change, so the checks that nothing happened
    // are not made too early.
    QTest::qWait(50);
    QVERIFY(!panel()->Converting());
    QCOMPARE(offers.count(), 0);

    Find<QCheckBox>(panel(), "m_watchClipboard")->setChecked(true);
    QApplication::clipboard()->setText(U("朋友发来的：") + link);
    QTRY_COMPARE_WITH_TIMEOUT(offers.count(), 1, 20000);
    QTRY_VERIFY(!panel()->Converting());
    QVERIFY(offers.at(0).at(0).toString().contains(U("点这条消息")));
    const QString converted =
        U("朋友发来的：https://s.click.taobao.com/c") + QString::fromStdString(samplesite::Base62(item_->id)) + U("a3");
    QCOMPARE(Find<QPlainTextEdit>(panel(), "m_convertOutput")->toPlainText(), converted);
    // The click on the offer copies the result, which is not converted again;
    // text without a material is not converted at all.
    panel()->AcceptOffer();
    QCOMPARE(QApplication::clipboard()->text(), converted);
    QApplication::clipboard()->setText(U("只是一句话"));
    QTest::qWait(50);
    QVERIFY(!panel()->Converting());
    QCOMPARE(offers.count(), 1);
    // The total for the whole slot: of the four texts put on the clipboard, only the link copied
    // while watching led to a request.
    QCOMPARE(RequestsTo("/router/rest?"), 1);
    HoldForScreenshot();
  }

  void missingSettingsAreToldInThePanel() {
    StartSite({});
    // Built directly instead of by StartProgram, which would fill in the app key, the secret and
    // the PID. The missing settings must be noticed before anything is sent, so the checks after
    // the click need no waiting.
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    FindItems();
    Find<QPlainTextEdit>(panel(), "m_convertInput")->setPlainText(QStringLiteral("612345678901"));
    QTest::mouseClick(Find<QPushButton>(panel(), "m_convertStart"), Qt::LeftButton);
    QVERIFY(!panel()->Converting());
    QVERIFY(Find<QLabel>(panel(), "m_convertNotice")->text().contains(U("PID")));
    QCOMPARE(RequestsTo("/router/rest"), 0);
  }

 private:
  // Usable only once program_ is set; the panel belongs to the program's windows and goes with
  // them.
  ConvertPanel* panel() const { return program_->windows->Convert(); }

  void FindItems() {
    // Static because item_ and notPromoted_ point into it and outlive a single slot; a local
    // catalogue would leave them dangling.
    static const samplesite::Catalogue catalogue(1, 200);
    for (const samplesite::SampleItem& item : catalogue.Items()) {
      if (item.codePlaceholder && !notPromoted_) notPromoted_ = &item;
      // Takes the first match and keeps it, also when a later slot calls this again. Coupon items
      // are passed over because the expected share texts are written for an item without one.
      if (!item.codePlaceholder && !item.cashCoupon && !item_) item_ = &item;
    }
  }

  // Needs StartSite first, since the options carry the site's address. The key, secret and PID are
  // typed into the control centre before a conversion starts; without them it is refused, as
  // missingSettingsAreToldInThePanel shows.
  void StartProgram() {
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    ControlCentre* centre = program_->centre();
    Find<QLineEdit>(centre, "m_appkey")->setText(QString::fromLatin1(samplesite::kDemoAppKey));
    Find<QLineEdit>(centre, "m_appsecret")->setText(QString::fromLatin1(samplesite::kDemoAppSecret));
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_1_2_3"));
    FindItems();
    QVERIFY(item_ && notPromoted_);
  }

  // Shows the tab, enters the text, clicks and returns when the conversion is over, so callers can
  // read the result at once. A kept result passes the same waits without a request.
  void Convert(const QString& text) {
    auto* pages = Find<QTabWidget>(program_->main(), "PageControl1");
    pages->setCurrentWidget(panel());
    QCOMPARE(pages->tabText(pages->currentIndex()), U("转链"));
    Find<QPlainTextEdit>(panel(), "m_convertInput")->setPlainText(text);
    QTest::mouseClick(Find<QPushButton>(panel(), "m_convertStart"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel()->Converting(), 20000);
    // Waits for the button too, because a click on a disabled button is ignored and the next
    // Convert in the same slot would then do nothing.
    QTRY_VERIFY(Find<QPushButton>(panel(), "m_convertStart")->isEnabled());
  }

  void HoldForScreenshot() {
    // An unset or non-numeric variable reads as 0, so ordinary runs return here without delay.
    const int ms = qEnvironmentVariableIntValue("QUELLIX_SCREENSHOT_HOLD_MS");
    if (ms <= 0) return;
    program_->centre()->hide();  // the tab alone, not covered by the control centre
    Find<QTabWidget>(program_->main(), "PageControl1")->setCurrentWidget(panel());
    program_->main()->show();
    program_->main()->raise();
    program_->main()->activateWindow();
    QTest::qWait(ms);
  }

  const samplesite::SampleItem* item_ = nullptr;
  const samplesite::SampleItem* notPromoted_ = nullptr;
};

QUELLIX_GUI_TEST_MAIN(ConvertPanelTest)
#include "ConvertPanelTest.moc"
