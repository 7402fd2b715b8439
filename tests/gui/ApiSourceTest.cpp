// The open platform's API as the source of the control centre's runs,
// against the sample site's gateway in-process: a run that fills the list,
// refusals and a bad PID told in plain words, the app secret kept out of
// config.ini, and "测试连接".

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "GuiTestSupport.h"
#include "SiteRunFixture.h"
#include "gui/collect/ControlCentre.h"
#include "gui/collect/SecretStore.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/run/ResultListModel.h"
#include "samplesite/SampleGateway.h"
#include "samplesite/SampleSite.h"

using namespace quellix;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

namespace {

const std::string_view kGateway = "/router/rest";
const QString kDemoSecret = QString::fromLatin1(samplesite::kDemoAppSecret);

}  // namespace

// Qt Test calls each private slot as a test, with init and cleanup around every one, so no test
// inherits another's program or site. The class has Q_OBJECT inside a .cpp, which is why the moc
// output is included after it.
class ApiSourceTest : public QObject, private SiteRunFixture {
  Q_OBJECT

 private Q_SLOTS:
  void init() { MakeFixture(); }
  void cleanup() { DropFixture(); }

  void apiRunFillsTheListAndWarnsOnce() {
    StartSite({});
    Start(QString::fromLatin1(samplesite::kDemoAppKey), kDemoSecret);
    ControlCentre* centre = program_->centre();
    // A credit range: the API cannot ask for it.
    Find<QComboBox>(centre, "m_sc")->setCurrentIndex(3);

    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(messages_->Texts().contains(kFinished), 20000);
    // The end message and the end of the run are waited for separately: the message alone does not
    // prove that the run has been wound up.
    QTRY_VERIFY(!program_->runs()->CollectionInProgress());
    const int rows = program_->main()->Model()->RowCount();
    // One page, as chosen in Start, brings 40 items.
    QCOMPARE(rows, 40);
    QVERIFY(RequestsTo(kGateway) >= 1);
    // The page source was not asked.
    for (const std::string& target : site_->RequestLog()) {
      // rfind with position 0 can match only at the start, so this is a prefix test:
      // "/router/rest" gives npos and passes, "/spreader/auction_list.htm" gives 0 and fails.
      QVERIFY2(target.rfind("/spreader/", 0) != 0, target.c_str());
    }
    // Every row has its title from the answers.
    for (int r = 0; r < rows; ++r) QVERIFY(!program_->main()->Model()->Row(r).cells[ItemField::Title].empty());
    // The warning about the credit range came once, before the run, in Chinese.
    QCOMPARE(CountContaining(messages_->Texts(), U("不能按这些条件搜索")), 1);
    // The secret appears in no message.
    for (const QString& text : messages_->Texts()) QVERIFY(!text.contains(kDemoSecret));
    QVERIFY(Find<QPushButton>(centre, "save")->isEnabled());
    HoldForScreenshot();
  }

  void refusalsAreToldWithThePlatformsCode() {
    struct Case {
      const char* name;
      const char* appKey;
      const char* secret;
      bool noPermission;
      const char* meaning;
      const char* code;
    };
    // Each case spoils one thing and leaves the rest valid, so the code in the answer can only
    // come from that one: the key, the secret, or the permission switched off at the site.
    const Case cases[] = {
        {"unknown app key", "99999999", samplesite::kDemoAppSecret, false, "开放平台不认识这个 App Key", "code 29"},
        {"wrong secret", samplesite::kDemoAppKey, "not-the-secret", false, "签名被拒绝", "code 25"},
        {"no permission", samplesite::kDemoAppKey, samplesite::kDemoAppSecret, true, "没有调用", "code 11"},
    };
    for (const Case& c : cases) {
      // A kNoData left over from the previous case would satisfy the wait below before this run
      // had ended.
      messages_->shown.clear();
      SampleSiteOptions options;
      // The refusal is an option of the site, fixed when it starts, so every case needs a site of
      // its own.
      options.gateway.noPermission = c.noPermission;
      StartSite(options);
      Start(QString::fromLatin1(c.appKey), QString::fromLatin1(c.secret));
      QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
      QTRY_VERIFY2_WITH_TIMEOUT(messages_->Texts().contains(kNoData), c.name, 20000);
      const QStringList texts = messages_->Texts();
      const auto told = std::find_if(texts.begin(), texts.end(),
                                     [&](const QString& text) { return text.contains(QString::fromLatin1(c.code)); });
      // The iterator is checked before it is used below: told + 1 is read only when told is a real
      // message and not the last one.
      QVERIFY2(told != texts.end(), c.name);
      // Why the run stopped comes just before the end message, in Chinese, with the platform's own code.
      QVERIFY2(told + 1 != texts.end() && *(told + 1) == kNoData, c.name);
      QVERIFY2(told->contains(U(c.meaning)), qPrintable(*told));
      QVERIFY2(told->contains(U("采集已停止")), qPrintable(*told));
      for (const QString& text : texts) QVERIFY(!text.contains(QString::fromLatin1(samplesite::kDemoAppSecret)));
      QCOMPARE(program_->main()->Model()->RowCount(), 0);
      QVERIFY(Find<QPushButton>(program_->centre(), "start")->isEnabled());
      // The program goes first, because it was set up with the address of this site.
      program_.reset();
      site_.reset();
    }
  }

  void setupFaultsAreToldBeforeAnyCall() {
    struct Case {
      const char* pid;
      const char* appKey;
      const char* secret;
      const char* told;
    };
    // The first two PIDs fail on their form: "12345" has no mm_ prefix and "mm_1_2" has two
    // numbers instead of three. The last two cases carry a good PID, so that the empty key or
    // secret is what gets reported.
    const Case cases[] = {
        {"12345", samplesite::kDemoAppKey, samplesite::kDemoAppSecret, "mm_A_B_C"},
        {"mm_1_2", samplesite::kDemoAppKey, samplesite::kDemoAppSecret, "mm_A_B_C"},
        {"mm_1_2_3", "", samplesite::kDemoAppSecret, "App Key"},
        {"mm_1_2_3", samplesite::kDemoAppKey, "", "App Secret"},
    };
    // One site serves all the cases, so the zero requests checked in each round also cover the
    // rounds before it.
    StartSite({});
    for (const Case& c : cases) {
      messages_->shown.clear();
      Start(QString::fromLatin1(c.appKey), QString::fromLatin1(c.secret));
      // Replaces the valid PID that Start has just filled in.
      Find<QLineEdit>(program_->centre(), "m_pid")->setText(QString::fromLatin1(c.pid));
      QTest::mouseClick(Find<QPushButton>(program_->centre(), "start"), Qt::LeftButton);
      // Compared straight after the click without waiting, so the refusal has to be shown while
      // the click is being handled, and exactly once.
      QCOMPARE(messages_->shown.size(), std::size_t{1});
      QVERIFY2(messages_->shown.front().text.contains(QString::fromLatin1(c.told)),
               qPrintable(messages_->shown.front().text));
      QVERIFY(!program_->runs()->CollectionInProgress());
      QCOMPARE(RequestsTo(kGateway), 0);
      program_.reset();
    }
  }

  void secretStaysOutOfConfigIni() {
    const QString secret = QStringLiteral("s3cret-Value-42");
    {
      // No site is needed here, as nothing is fetched. The inner block ends together with this
      // program, so its widget pointers cannot be used after the reset.
      program_ = std::make_unique<Program>(dir_->Options());
      ControlCentre* centre = program_->centre();
      auto* secretEdit = Find<QLineEdit>(centre, "m_appsecret");
      QCOMPARE(secretEdit->echoMode(), QLineEdit::Password);
      Find<QComboBox>(centre, "m_source")->setCurrentIndex(1);
      Find<QComboBox>(centre, "m_signmethod")->setCurrentIndex(2);
      Find<QLineEdit>(centre, "m_appkey")->setText(QStringLiteral("12345678"));
      Find<QLineEdit>(centre, "m_materialid")->setText(QStringLiteral("6708"));
      secretEdit->setText(secret);
      QVERIFY(program_->main()->close());
      program_.reset();
    }
    const QString config = dir_->ReadConfig();
    QVERIFY2(config.contains(QStringLiteral("[OpenPlatform]\r\n")), qPrintable(config));
    // The line breaks on both sides make the match cover a whole line: a longer key ending in
    // "source" or a longer value would not pass.
    QVERIFY(config.contains(QStringLiteral("\r\nsource=api\r\n")));
    QVERIFY(config.contains(QStringLiteral("\r\nsign_method=hmac-sha256\r\n")));
    QVERIFY(config.contains(QStringLiteral("\r\napp_key=12345678\r\n")));
    QVERIFY(config.contains(QStringLiteral("\r\nmaterial_id=6708\r\n")));
    QVERIFY(!config.contains(secret));
    // The value is spelled "s3cret", so this check is independent of the one above: it also rules
    // out a key such as app_secret with nothing after it.
    QVERIFY(!config.contains(QStringLiteral("secret")));

    // The secret is in a file of its own, readable by the user alone.
    const QString file = SecretStore::FileBeside(dir_->ConfigFile());
    QFile stored(file);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(stored.readAll()).trimmed(), secret);
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Any single group or other bit fails the test: mode 0600 leaves 0 under the mask, while 0644
    // leaves the two read bits.
    QVERIFY((QFileInfo(file).permissions() & others).toInt() == 0);

    // The next start finds it; an emptied field removes it.
    program_ = std::make_unique<Program>(dir_->Options());
    auto* secretEdit = Find<QLineEdit>(program_->centre(), "m_appsecret");
    QCOMPARE(secretEdit->text(), secret);
    QCOMPARE(Find<QComboBox>(program_->centre(), "m_source")->currentIndex(), 1);
    // Emptying the field changes nothing on disk that is checked yet; the file is looked for only
    // after the window has closed, and it must be gone, not merely empty.
    secretEdit->clear();
    QVERIFY(program_->main()->close());
    program_.reset();
    QVERIFY(!QFile::exists(file));
    for (const QString& text : messages_->Texts()) QVERIFY(!text.contains(secret));
  }

  void testConnectionTellsTheAnswer() {
    StartSite({});
    struct Case {
      QString secret;
      const char* told;
    };
    const Case cases[] = {{kDemoSecret, "连接成功"}, {QStringLiteral("not-the-secret"), "code 25"}};
    for (const Case& c : cases) {
      messages_->shown.clear();
      Start(QString::fromLatin1(samplesite::kDemoAppKey), c.secret);
      // The site outlives both cases and its log keeps growing, so the call is measured as a
      // difference and not as a total of 1.
      const int callsBefore = RequestsTo(kGateway);
      auto* test = Find<QPushButton>(program_->centre(), "m_testapi");
      QVERIFY(test->isEnabled());
      QTest::mouseClick(test, Qt::LeftButton);
      // The answer comes from the gateway after the click has returned, hence the retrying
      // compare. The button is waited for in the same way below.
      QTRY_COMPARE_WITH_TIMEOUT(messages_->shown.size(), std::size_t{1}, 20000);
      QVERIFY2(messages_->shown.front().text.contains(U(c.told)), qPrintable(messages_->shown.front().text));
      QCOMPARE(RequestsTo(kGateway), callsBefore + 1);
      QTRY_VERIFY(test->isEnabled());
      // No run was started and the list stays as it was.
      QCOMPARE(program_->main()->Model()->RowCount(), 0);
      program_.reset();
    }
  }

  void pagesSourceLeavesTheApiFieldsOff() {
    program_ = std::make_unique<Program>(dir_->Options());
    ControlCentre* centre = program_->centre();
    auto* source = Find<QComboBox>(centre, "m_source");
    QCOMPARE(source->currentIndex(), 0);  // default: the pages, as before
    for (const char* name : {"m_appkey", "m_appsecret", "m_testapi", "m_method", "m_signmethod", "m_materialid"}) {
      // Looked up as QWidget, the common base, because the names mix line edits, combo boxes and a
      // button.
      QVERIFY2(!centre->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), name);
    }
    // The fields are checked right after this call with no wait, so they have to follow the source
    // before setCurrentIndex returns.
    source->setCurrentIndex(1);
    for (const char* name : {"m_appkey", "m_appsecret", "m_testapi", "m_method", "m_signmethod", "m_materialid"}) {
      QVERIFY2(centre->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), name);
    }
  }

 private:
  // The program against the site with the API source chosen, a PID and one page.
  void Start(const QString& appKey, const QString& secret) {
    // StartSite must have run, since site_ is dereferenced here. The new Program is built before
    // the assignment destroys an old one, so callers that loop reset program_ first, or two
    // programs would exist at once on the same folder.
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    ControlCentre* centre = program_->centre();
    Find<QComboBox>(centre, "m_source")->setCurrentIndex(1);
    Find<QLineEdit>(centre, "m_appkey")->setText(appKey);
    Find<QLineEdit>(centre, "m_appsecret")->setText(secret);
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_1_2_3"));
    Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(0);
  }

  // With QUELLIX_SCREENSHOT_HOLD_MS set, the windows stay shown that long
  // after the run (to take a picture of the screen on a real display).
  void HoldForScreenshot() {
    const int ms = qEnvironmentVariableIntValue("QUELLIX_SCREENSHOT_HOLD_MS");
    // An unset or non-numeric variable reads as 0, so ordinary runs return here.
    if (ms <= 0) return;
    program_->centre()->ShowAndActivate();
    // qWait keeps handling events, so the windows go on painting; a plain sleep would freeze them.
    QTest::qWait(ms);
  }
};

QUELLIX_GUI_TEST_MAIN(ApiSourceTest)
#include "ApiSourceTest.moc"
