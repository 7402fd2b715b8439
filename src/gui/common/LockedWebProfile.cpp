#include "gui/common/LockedWebProfile.h"

namespace quellix {

bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
         !url.host().isEmpty();
}

}  // namespace quellix

#if QUELLIX_GUI_WEBENGINE

#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>

namespace quellix {

class LockedWebProfile::Filter : public QWebEngineUrlRequestInterceptor {
 public:
  Filter(LockedWebProfile* profile, RequestRule rule)
      : QWebEngineUrlRequestInterceptor(profile), profile_(profile), rule_(std::move(rule)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (rule_ && rule_(info.requestUrl(), info.resourceType())) return;
    info.block(true);
    profile_->Refuse(info.requestUrl());
  }

 private:
  LockedWebProfile* profile_;
  RequestRule rule_;
};

LockedWebProfile::LockedWebProfile(RequestRule rule, QObject* parent) : QWebEngineProfile(parent) {
  setUrlRequestInterceptor(new Filter(this, std::move(rule)));
  QWebEngineSettings* s = settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
  s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
}

LockedWebProfile::~LockedWebProfile() = default;

QList<QUrl> LockedWebProfile::Refused() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

void LockedWebProfile::Refuse(const QUrl& url) {
  const std::lock_guard<std::mutex> lock(mutex_);
  refused_.append(url);
}

}  // namespace quellix

#endif
