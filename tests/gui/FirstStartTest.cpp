// The first start of the desktop program: without config.ini the open
// platform's API is the source and the first-start guide opens; its bad
// inputs are each told in a sentence and keep nothing; a good key, secret
// and PID, tested, lead to a first API run on the sample gateway. A
// config.ini of 2.1 keeps its page source and opens no guide.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "gui/collect/ControlCentre.h"
#include "gui/collect/FirstStartGuide.h"
#include "gui/collect/SecretStore.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/program/ProgramWindows.h"
#include "gui/run/ResultListModel.h"
#include "samplesite/SampleGateway.h"
#include "samplesite/SampleSite.h"

using namespace quellix;

namespace {

const QString kDemoKey = QString::fromLatin1(samplesite::kDemoAppKey);
const QString kDemoSecret = QString::fromLatin1(samplesite::kDemoAppSecret);

}  // namespace

class FirstStartTest : public QObject, private SiteRunFixture {
  Q_OBJECT

 private Q_SLOTS:
  void init() { MakeFixture(); }
  void cleanup() { DropFixture(); }

  void theGuideLeadsFromNoConfigToAFirstApiRun() {
    StartSite({});
    StartNew(site_->HostPort());
    FirstStartGuide* guide = program_->windows->Guide();
    QVERIFY(guide != nullptr);
    QTRY_VERIFY(guide->isVisible());
    ControlCentre* centre = program_->centre();
    QCOMPARE(Find<QComboBox>(centre, "m_source")->currentIndex(), 1);
    QCOMPARE(Find<QComboBox>(centre, "m_source")->itemText(0), U("网页（旧版联盟页面）"));

    // Each bad input is one sentence in the guide, and nothing is taken.
    struct BadInput {
      const char* what;
      QString appKey, secret, pid, told;
    };
    const BadInput cases[] = {
        {"PID of the wrong shape", kDemoKey, kDemoSecret, QStringLiteral("mm_1_2"), U("PID 应为 mm_A_B_C 的形式")},
        {"no app key", QString(), kDemoSecret, QStringLiteral("mm_1_2_3"), U("请填写 App Key")},
        {"a PID of another site", kDemoKey, kDemoSecret,
         QStringLiteral("mm_1_2_") + QString::fromLatin1(samplesite::kForeignAdZone),
         U("PID 的网站和推广位不属于这个 App Key")},
        {"a secret of another key", kDemoKey, QStringLiteral("not-the-secret"), QStringLiteral("mm_1_2_3"),
         U("签名被拒绝")},
    };
    for (const BadInput& bad : cases) {
      Fill(bad.appKey, bad.secret, bad.pid);
      QTest::mouseClick(Find<QPushButton>(guide, "guideTest"), Qt::LeftButton);
      QTRY_VERIFY2(Result().contains(bad.told),
                   qPrintable(QString::fromLatin1(bad.what) + QStringLiteral(": ") + Result()));
      QVERIFY2(!Result().contains(kDemoSecret), bad.what);
      QTest::mouseClick(Find<QPushButton>(guide, "guideDone"), Qt::LeftButton);
      QVERIFY2(Result().contains(U("请先点“测试连接”")), bad.what);
      QVERIFY(guide->isVisible());
      QCOMPARE(Find<QLineEdit>(centre, "m_appkey")->text(), QString());
      QCOMPARE(Find<QLineEdit>(centre, "m_pid")->text(), QString());
    }
    QVERIFY(!QFile::exists(SecretStore::FileBeside(dir_->ConfigFile())));

    // A secret copied with a blank and a line end: trimmed, and said so.
    Fill(kDemoKey, kDemoSecret + QStringLiteral(" \n"), QStringLiteral("mm_1_2_3"));
    QTest::mouseClick(Find<QPushButton>(guide, "guideTest"), Qt::LeftButton);
    QTRY_VERIFY2(Result().contains(U("连接成功")), qPrintable(Result()));
    QVERIFY(Result().contains(U("App Secret 前后的空格或换行已去掉。")));
    QCOMPARE(Find<QLineEdit>(guide, "guideAppSecret")->text(), kDemoSecret);
    SaveScreenshot(guide, "first-start-guide");
    HoldForScreenshot();

    // Values changed after the test are not taken untested.
    Find<QLineEdit>(guide, "guidePid")->setText(QStringLiteral("mm_1_2_4"));
    QTest::mouseClick(Find<QPushButton>(guide, "guideDone"), Qt::LeftButton);
    QVERIFY(Result().contains(U("请先点“测试连接”")));
    Find<QLineEdit>(guide, "guidePid")->setText(QStringLiteral("mm_1_2_3"));

    // Done: the values go into the control centre, the secret into its store
    // (here the file, the tests having no secret service), told once.
    QTest::mouseClick(Find<QPushButton>(guide, "guideDone"), Qt::LeftButton);
    QVERIFY(!guide->isVisible());
    QCOMPARE(CountContaining(messages_->Texts(), U("App Secret 保存在只有你能读的文件")), 1);
    QCOMPARE(Find<QLineEdit>(centre, "m_appkey")->text(), kDemoKey);
    QCOMPARE(Find<QLineEdit>(centre, "m_appsecret")->text(), kDemoSecret);
    QCOMPARE(Find<QLineEdit>(centre, "m_pid")->text(), QStringLiteral("mm_1_2_3"));
    QVERIFY(QFile::exists(SecretStore::FileBeside(dir_->ConfigFile())));

    // The first run comes from the API.
    Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(0);
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(EndLines(messages_->Texts()).contains(kFinished), 20000);
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    QCOMPARE(program_->main()->Model()->RowCount(), 40);
    QVERIFY(RequestsTo("/router/rest") >= 2);  // the test and the run
    QCOMPARE(RequestsTo("/spreader/"), 0);

    // Saved: the API stays the source of the next start; the secret stays out of config.ini.
    program_->windows->SaveSettings();
    const QString config = dir_->ReadConfig();
    QVERIFY2(config.contains(QStringLiteral("source=api")), qPrintable(config));
    QVERIFY(!config.contains(kDemoSecret));
  }

  void anUnreachableGatewayIsToldInTheGuide() {
    StartNew("127.0.0.1:9");
    FirstStartGuide* guide = program_->windows->Guide();
    QVERIFY(guide != nullptr);
    Fill(kDemoKey, kDemoSecret, QStringLiteral("mm_1_2_3"));
    QTest::mouseClick(Find<QPushButton>(guide, "guideTest"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Result().contains(U("网关没有回答")), 20000);
    QTest::mouseClick(Find<QPushButton>(guide, "guideDone"), Qt::LeftButton);
    QVERIFY(guide->isVisible());
    QCOMPARE(Find<QLineEdit>(program_->centre(), "m_appkey")->text(), QString());
  }

  void aConfigOf21KeepsItsPageSourceAndOpensNoGuide() {
    dir_->WriteConfig(QStringLiteral("[Condition]\nm_pid=mm_1_2_3\n[Collection]\nm_pagesize=0\n"));
    StartSite({});
    StartNew(site_->HostPort());
    QVERIFY(program_->windows->Guide() == nullptr);
    ControlCentre* centre = program_->centre();
    QCOMPARE(Find<QComboBox>(centre, "m_source")->currentIndex(), 0);
    QCOMPARE(Find<QLineEdit>(centre, "m_pid")->text(), QStringLiteral("mm_1_2_3"));
    QTRY_VERIFY(centre->isVisible());
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget* window) {
      return window->objectName() == QStringLiteral("TFirstStart") && window->isVisible();
    }));
  }

 private:
  // The program as a user starts it, with every host at hostValue.
  void StartNew(const std::string& hostValue) {
    StartupOptions options = dir_->Options(hostValue);
    options.firstStartGuide = true;
    program_ = std::make_unique<Program>(options);
  }
  void Fill(const QString& appKey, const QString& secret, const QString& pid) {
    FirstStartGuide* guide = program_->windows->Guide();
    Find<QLineEdit>(guide, "guideAppKey")->setText(appKey);
    Find<QLineEdit>(guide, "guideAppSecret")->setText(secret);
    Find<QLineEdit>(guide, "guidePid")->setText(pid);
  }
  QString Result() const { return Find<QLabel>(program_->windows->Guide(), "guideResult")->text(); }
  // With QUELLIX_SCREENSHOT_HOLD_MS set, the windows stay shown that long
  // (to take a picture of the screen on a real display).
  static void HoldForScreenshot() {
    const int ms = qEnvironmentVariableIntValue("QUELLIX_SCREENSHOT_HOLD_MS");
    if (ms > 0) QTest::qWait(ms);
  }
};

QUELLIX_GUI_TEST_MAIN(FirstStartTest)
#include "FirstStartTest.moc"
