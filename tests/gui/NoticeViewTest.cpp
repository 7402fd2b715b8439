// The notice strip: which requests and links it lets through, the page that
// comes with the program, and a notice host on the loopback address whose
// page asks for a script, another host and a local file.

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <optional>
#include <utility>

#include "GuiTestSupport.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Hosts.h"
#include "gui/mainwindow/NoticeView.h"
#include "support/TestPaths.h"

using namespace quellix;

namespace {

const QString kDataDir = QString::fromStdString(quellix::testing::SourceDir() + "/data/");

// A loopback HTTP server that answers every request with one page and keeps
// the request lines it saw.
class PageServer : public QObject {
 public:
  // Listening without a port number lets the system pick a free one, so two servers can run side
  // by side in one test. Host() therefore gives a usable address only once the constructor has
  // run.
  explicit PageServer(QByteArray body) : body_(std::move(body)) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal may stand for several waiting connections, so the loop takes them
      // until none is left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The socket is also the context object, so the handler goes away with it.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray head = socket->readAll();
          // Only the request line is kept, up to the first carriage return, so tests can compare
          // it without the browser's headers.
          requests.append(QString::fromLatin1(head.left(head.indexOf('\r'))));
          // Content-Length counts the bytes of the body, not characters.
          socket->write(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
              "Content-Length: " +
              QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
          // Data still queued is sent before the connection closes, so the page arrives whole.
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

  // Filled while the event loop runs, in order of arrival.
  QStringList requests;

 private:
  QTcpServer server_;
  QByteArray body_;
};

// The page's text, or an empty text when it does not come within 10 seconds.
QString PageText(QWebEnginePage* page) {
  // The text arrives through a callback, possibly after the wait below has given up. Shared
  // ownership keeps the slot alive for such a late call, and the optional tells "not here yet"
  // from a page whose text is empty.
  auto text = std::make_shared<std::optional<QString>>();
  page->toPlainText([text](const QString& t) { *text = t; });
  if (!QTest::qWaitFor([text] { return text->has_value(); }, 10000)) return {};
  return **text;
}

}  // namespace

// The first three tests call the filter and page functions directly, without a browser. The last
// two show a real NoticeView, wait until it reports itself aligned and then read the text of the
// loaded page.
class NoticeViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void requestsReachOnlyTheNoticeHost() {
    const struct {
      const char* url;
      const char* host;
      bool allowed;
    } cases[] = {
        {"data:text/html,x", "", true},
        {"http://notice.example/soft/", "", false},
        {"file:///etc/passwd", "", false},
        {"http://notice.example/soft/?t=qelb", "notice.example", true},
        {"https://NOTICE.example/logo.png", "notice.example", true},
        {"http://notice.example:8080/x", "notice.example", true},
        {"http://other.example/x.png", "notice.example", false},
        {"http://notice.example.other.example/x", "notice.example", false},
        {"file:///etc/passwd", "notice.example", false},
        {"qrc:/x.png", "notice.example", false},
        {"ftp://notice.example/x", "notice.example", false},
        {"http://127.0.0.1:8765/soft/", "127.0.0.1:8765", true},
        {"http://127.0.0.1:9/soft/", "127.0.0.1:8765", false},
        {"http://127.0.0.1/soft/", "127.0.0.1:8765", false},
        {"http://127.0.0.1:8765/soft/", "bad host name/", false},
    };
    for (const auto& c : cases) {
      QVERIFY2(NoticeRequestAllowed(QUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.host)) == c.allowed,
               qPrintable(QStringLiteral("%1 with host '%2'").arg(QLatin1String(c.url), QLatin1String(c.host))));
    }
  }

  void clickedLinksOpenWebAddressesAndTheManualOnly() {
    const QString data = QStringLiteral("/opt/q/share/quellix/");
    const QUrl manual = QUrl::fromLocalFile(QStringLiteral("/opt/q/share/quellix/help/index.html"));
    // The result is the address to open; an empty one means the click opens nothing.
    QCOMPARE(NoticeLinkTarget(QUrl(QStringLiteral("https://example.org/a")), QString(), data),
             QUrl(QStringLiteral("https://example.org/a")));
    QCOMPARE(NoticeLinkTarget(QUrl(QStringLiteral("http://n.example/b")), QStringLiteral("n.example"), data),
             QUrl(QStringLiteral("http://n.example/b")));
    // The program's own page may open the manual, also through "..".
    QCOMPARE(NoticeLinkTarget(QUrl(QStringLiteral("file:///opt/q/share/quellix/notice/../help/index.html")), QString(),
                              data),
             manual);
    // A link to a section of the manual keeps its fragment.
    QUrl withPart = manual;
    withPart.setFragment(QStringLiteral("about"));
    QCOMPARE(NoticeLinkTarget(withPart, QString(), data), withPart);
    // Nothing else on the disk, and nothing local from a remote page.
    for (const char* local :
         {"file:///opt/q/share/quellix/help/../../../../etc/passwd", "file:///opt/q/share/quellix/helpful.html",
          "file:///opt/q/share/quellix/help", "file:///etc/passwd"}) {
      // The first address starts inside help but its four ".." steps lead to /opt/etc/passwd. The
      // second only shares the letters "help", and the third names the folder itself, not a page
      // in it.
      QVERIFY2(NoticeLinkTarget(QUrl(QString::fromLatin1(local)), QString(), data).isEmpty(), local);
    }
    // The very address accepted above is refused as soon as a notice host is given.
    QVERIFY(NoticeLinkTarget(manual, QStringLiteral("n.example"), data).isEmpty());
    for (const char* other : {"javascript:alert(1)", "mailto:a@b.example", "data:text/html,x", "http:///nohost"}) {
      QVERIFY2(NoticeLinkTarget(QUrl(QString::fromLatin1(other)), QString(), data).isEmpty(), other);
    }
  }

  void bundledPageShowsVersionAndLicence() {
    const QString html = BundledNoticeHtml(kDataDir);
    QVERIFY(html.contains(QString::fromUtf8(ApplicationTitle())));
    // The licence line is compared in escaped form, as it stands in the HTML.
    QVERIFY(html.contains(QString::fromUtf8(LicenceLine()).toHtmlEscaped()));
    QVERIFY(!html.contains(QStringLiteral("@TITLE@")) && !html.contains(QStringLiteral("@LICENCE@")));
    // Relative to the notice folder this leads to the manual, the same ".." route the link test
    // accepts.
    QVERIFY(html.contains(QStringLiteral("href=\"../help/index.html\"")));
    QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    QVERIFY(!html.contains(QStringLiteral("http://")));
    // A missing data folder gives an empty page text.
    QVERIFY(BundledNoticeHtml(QStringLiteral("/nonexistent/")).isEmpty());
  }

  void withoutNoticeHostTheStripShowsTheBundledPage() {
    AppPaths paths;
    paths.dataDir = kDataDir.toStdString();
    Hosts hosts;
    // The empty notice host selects the bundled page; it is set before the view is built from
    // these hosts.
    hosts.Set(HostKind::Notice, "");
    NoticeView view(paths, hosts);
    view.resize(800, 13);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.Aligned(), 20000);
    QCOMPARE(view.Browser()->geometry(), view.rect());
    const QString text = PageText(view.Browser()->page());
    QVERIFY2(text.contains(QString::fromUtf8(ApplicationTitle())), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("GPL-3.0-or-later")));
    QWebEngineSettings* settings = view.Browser()->page()->settings();
    QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    // An off-the-record profile leaves no cookies or cache on the disk.
    QVERIFY(view.Browser()->page()->profile()->isOffTheRecord());
  }

  void noticeHostPageRunsNoScriptAndReachesNothingElse() {
    // Built first because its port goes into the body of the notice page.
    PageServer other(QByteArray("x"));
    const QByteArray body =
        "<html><body><p id=\"t\">plain notice</p>"
        "<img src=\"http://" +
        other.Host().toLatin1() +
        "/pixel.png\"><img src=\"file:///etc/hostname\">"
        "<iframe src=\"file:///etc/hostname\"></iframe>"
        "<script>document.getElementById('t').textContent='script ran';</script>"
        "</body></html>";
    PageServer notice(body);
    AppPaths paths;
    paths.dataDir = kDataDir.toStdString();
    Hosts hosts;
    hosts.SetAll("127.0.0.1:9");
    // Set after SetAll, so that the notice host alone differs from the others.
    hosts.Set(HostKind::Notice, notice.Host().toStdString());
    NoticeView view(paths, hosts);
    view.resize(800, 13);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.Aligned(), 20000);
    QVERIFY(!notice.requests.isEmpty());
    QCOMPARE(notice.requests.first(), QStringLiteral("GET /soft/?t=qelb&c=FF2020&b=E3EEFD HTTP/1.1"));
    const QString text = PageText(view.Browser()->page());
    QVERIFY2(text.contains(QStringLiteral("plain notice")), qPrintable(text));
    // The script would replace "plain notice" with "script ran", so the two checks together show
    // the page loaded and its script did not run.
    QVERIFY(!text.contains(QStringLiteral("script ran")));
    // Give a late picture request time to arrive where it must not.
    QTest::qWait(500);
    QVERIFY2(other.requests.isEmpty(), qPrintable(other.requests.join(QLatin1Char('\n'))));
    // Further requests to the notice host must stay under /soft/ too; one for /favicon.ico, say,
    // would fail here.
    for (const QString& request : notice.requests) {
      QVERIFY2(request.startsWith(QStringLiteral("GET /soft/")), qPrintable(request));
    }
  }
};

QTEST_MAIN(NoticeViewTest)
#include "NoticeViewTest.moc"
