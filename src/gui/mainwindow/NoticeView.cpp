/*
 * Two filters decide what the strip may do: NoticeRequestAllowed judges each request the profile
 * passes to it, and NoticeLinkTarget judges the address of a clicked link. The constructor builds
 * profile, view and page in that order, connects loadFinished and only then calls Load, which
 * picks the bundled page or the host's page. Clicks reach NoticePage, which cancels the navigation
 * and hands an accepted target to the desktop. The notice host setting, trimmed once in the
 * constructor, steers all of this.
 */
#include "gui/mainwindow/NoticeView.h"

#include <QDir>
#include <QFile>
#include <QPalette>
#include <QResizeEvent>
#if QUELLIX_GUI_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

#include <utility>

#include "core/settings/AppPaths.h"
#include "core/settings/Hosts.h"
#include "gui/common/LockedWebProfile.h"
#include "gui/common/MessageSeam.h"

namespace quellix {
namespace {

constexpr int kStripHeight = 13;

#if QUELLIX_GUI_WEBENGINE
// An empty target means the link was refused, so the click does nothing.
void OpenLink(const QUrl& url, const QString& noticeHost, const QString& dataDir) {
  const QUrl target = NoticeLinkTarget(url, noticeHost, dataDir);
  if (!target.isEmpty()) OpenOnDesktop(nullptr, target);
}

// The strip's page: links leave for the desktop's browser, forms go nowhere.
class NoticePage : public QWebEnginePage {
 public:
  NoticePage(QWebEngineProfile* profile, QString noticeHost, QString dataDir, bool standIn, QObject* parent)
      : QWebEnginePage(profile, parent),
        noticeHost_(std::move(noticeHost)),
        dataDir_(std::move(dataDir)),
        standIn_(standIn) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (standIn_) {
      // The page of a link with a target window: the address goes to the
      // desktop's browser and the page goes away without loading anything.
      OpenLink(url, noticeHost_, dataDir_);
      // Deletion is deferred because the page is still inside its own callback here.
      deleteLater();
      return false;
    }
    if (type == NavigationTypeLinkClicked) {
      OpenLink(url, noticeHost_, dataDir_);
      return false;
    }
    if (type == NavigationTypeFormSubmitted) return false;
    // What remains, such as the navigation started by Load, takes the default path.
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }

  QWebEnginePage* createWindow(WebWindowType) override {
    return new NoticePage(profile(), noticeHost_, dataDir_, true, this);
  }

 private:
  QString noticeHost_;
  QString dataDir_;
  bool standIn_ = false;
};
#endif

}  // namespace

bool NoticeRequestAllowed(const QUrl& url, const QString& noticeHost) {
  // This test comes before the one for an empty host because setHtml delivers the bundled page as
  // a data: address.
  if (url.scheme().compare(QStringLiteral("data"), Qt::CaseInsensitive) == 0) return true;
  if (noticeHost.isEmpty() || !IsWebAddress(url)) return false;
  // Parsing the setting as an address splits host from port: "example.org:8080" gives host
  // example.org and port 8080.
  const QUrl notice(QStringLiteral("http://") + noticeHost + QStringLiteral("/"), QUrl::StrictMode);
  if (!notice.isValid() || notice.host().isEmpty()) return false;
  if (url.host().compare(notice.host(), Qt::CaseInsensitive) != 0) return false;
  if (notice.port() == -1) return true;
  const bool secure = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
  return url.port(secure ? 443 : 80) == notice.port();
}

QUrl NoticeLinkTarget(const QUrl& url, const QString& noticeHost, const QString& dataDir) {
  if (IsWebAddress(url)) return url;
  if (!noticeHost.isEmpty() || !url.isLocalFile() || dataDir.isEmpty()) return {};
  // Cleaning both paths resolves "..", so help/../notice/x becomes notice/x and fails the prefix
  // test. The slash added there keeps out a sibling such as "help2".
  const QString help = QDir::cleanPath(dataDir + QStringLiteral("/help"));
  const QString path = QDir::cleanPath(url.toLocalFile());
  if (!path.startsWith(help + QLatin1Char('/'))) return {};
  QUrl target = QUrl::fromLocalFile(path);
  // The local path carries no fragment, so it is copied over to keep a link's jump to a section.
  target.setFragment(url.fragment());
  return target;
}

QString BundledNoticeHtml(const QString& dataDir) {
  QFile file(QDir(dataDir).filePath(QStringLiteral("notice/notice.html")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString html = QString::fromUtf8(file.readAll());
  // The inserted texts are escaped, so "<" or "&" in them shows as a character and is not read as
  // markup.
  html.replace(QStringLiteral("@TITLE@"), QString::fromUtf8(ApplicationTitle()).toHtmlEscaped());
  html.replace(QStringLiteral("@LICENCE@"), QString::fromUtf8(LicenceLine()).toHtmlEscaped());
  return html;
}

NoticeView::NoticeView(const AppPaths& paths, const Hosts& hosts, QWidget* parent)
    : QWidget(parent),
      dataDir_(QString::fromStdString(paths.dataDir)),
      noticeHost_(QString::fromStdString(hosts.Get(HostKind::Notice)).trimmed()) {
  setObjectName(QStringLiteral("Panel5"));
  setFixedHeight(kStripHeight);
  setAutoFillBackground(true);
  QPalette pale = palette();
  pale.setColor(QPalette::Window, QColor(0xE3, 0xEE, 0xFD));
  setPalette(pale);

#if QUELLIX_GUI_WEBENGINE
  // Off the record: nothing is kept on disk. Every request the strip has no
  // business making is refused.
  profile_ = new LockedWebProfile(
      [host = noticeHost_](const QUrl& url, QWebEngineUrlRequestInfo::ResourceType) {
        return NoticeRequestAllowed(url, host);
      },
      this);
  // An unreachable host leaves the strip blank rather than showing an error page.
  profile_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

  // The browser waits above the visible part of the strip until its first
  // page is complete.
  web1_ = new QWebEngineView(this);
  web1_->setObjectName(QStringLiteral("web1"));
  web1_->setPage(new NoticePage(profile_, noticeHost_, dataDir_, false, web1_));
  web1_->setContextMenuPolicy(Qt::NoContextMenu);
  // Top -150 plus height 150 puts the lower edge at 0, just outside the strip.
  web1_->setGeometry(0, -150, 300, 150);
  connect(web1_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    // A failed load leaves the browser out of sight; after the first success, later loads change
    // nothing here.
    if (!ok || aligned_) return;
    aligned_ = true;
    web1_->setGeometry(rect());
  });
  Load();
#endif
}

// The profile was created before the view, and Qt deletes children in creation order, so the view
// must be deleted by hand first.
NoticeView::~NoticeView() {
#if QUELLIX_GUI_WEBENGINE
  // The pages go before their profile.
  delete web1_;
  web1_ = nullptr;
#endif
}

#if QUELLIX_GUI_WEBENGINE

void NoticeView::Load() {
  if (noticeHost_.isEmpty()) {
    const QString html = BundledNoticeHtml(dataDir_);
    // The base address ends in a slash, so relative links resolve from the notice folder:
    // "../help/a.html" leads to the data folder's help/a.html.
    if (!html.isEmpty()) web1_->setHtml(html, QUrl::fromLocalFile(QDir(dataDir_).filePath(QStringLiteral("notice/"))));
    return;
  }
  web1_->load(QUrl(QStringLiteral("http://") + noticeHost_ + QStringLiteral("/soft/?t=qelb&c=FF2020&b=E3EEFD")));
}

void NoticeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Before alignment a resize must not pull the browser into view; the loadFinished handler takes
  // the current size later.
  if (aligned_) web1_->setGeometry(rect());
}
#else
// Built without the browser: the strip stays blank.
void NoticeView::Load() {}

void NoticeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
}
#endif

}  // namespace quellix
