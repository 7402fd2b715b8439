/*
 * Shows a picture-text code as a web page in a small window of its own. FilledCode turns a
 * template and the result rows into the HTML, and ShowHtml hands that to the browser view.
 * Requests the page then makes pass through RequestAllowed, which the web profile calls. In a
 * build without the web engine the window still opens and keeps its HTML, but draws no page.
 */
#include "gui/export/SnippetPreview.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#if QUELLIX_GUI_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

#include "core/export/SubstituteFields.h"
#include "gui/common/GbkText.h"
#include "gui/common/LockedWebProfile.h"

namespace quellix {
namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 460;
constexpr int kRightOfCentre = 312;
constexpr int kAboveCentre = 10;

}  // namespace

SnippetPreview::SnippetPreview(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("TViewHTML"));
  // Showing a preview leaves the focus in the window that asked for it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(PreviewCaption());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
#if QUELLIX_GUI_WEBENGINE
  // Off the record: the previews leave nothing on disk. A previewed code
  // runs no script and reaches no local file; only its pictures load.
  profile_ = new LockedWebProfile(
      [](const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type) {
        return RequestAllowed(url, type == QWebEngineUrlRequestInfo::ResourceTypeImage,
                              type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame);
      },
      this);
  web_ = new QWebEngineView(this);
  web_->setObjectName(QStringLiteral("m_web"));
  web_->setPage(new QWebEnginePage(profile_, web_));
  layout->addWidget(web_);
#endif

  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // On a 1920 x 1080 screen x is (1920 - 420) / 2 + 312 = 1062 and y is (1080 - 460) / 2 - 10 =
    // 300.
    move((area.width() - width()) / 2 + kRightOfCentre, (area.height() - height()) / 2 - kAboveCentre);
  }
#if QUELLIX_GUI_WEBENGINE
  web_->load(QUrl(QStringLiteral("about:blank")));
#endif
}

SnippetPreview::~SnippetPreview() {
#if QUELLIX_GUI_WEBENGINE
  // The page goes before its profile.
  delete web_;
  web_ = nullptr;
#endif
}

QString SnippetPreview::PreviewCaption() {
  return QString::fromUtf8("图文代码效果预览");
}

// The main frame is decided first, whatever picture says. setHtml loads its text as a data:
// address, so refusing that scheme would leave the preview blank.
bool SnippetPreview::RequestAllowed(const QUrl& url, bool picture, bool mainFrame) {
  if (mainFrame) {
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("data") || url == QUrl(QStringLiteral("about:blank"));
  }
  return picture && IsWebAddress(url);
}

QString SnippetPreview::FilledCode(std::string_view gbkTemplate, const std::vector<ItemRow>& rows, const Hosts& hosts,
                                   EmptyCells emptyCells) {
  // front() on an empty vector is undefined, so this test has to come before the substitution.
  if (rows.empty()) return FromGbk(gbkTemplate);
  return FromGbk(SubstituteFields(gbkTemplate, rows.front(), SubstitutionMode::Snippet, hosts, emptyCells));
}

QList<QUrl> SnippetPreview::Refused() const {
#if QUELLIX_GUI_WEBENGINE
  return profile_->Refused();
#else
  return {};
#endif
}

void SnippetPreview::ShowHtml(const QString& caption, const QString& html) {
  // Kept in both kinds of build, so Html() answers even where no browser exists.
  html_ = html;
#if QUELLIX_GUI_WEBENGINE
  web_->setHtml(html);
#endif
  setWindowTitle(caption);
  if (isHidden()) show();
}

}  // namespace quellix
