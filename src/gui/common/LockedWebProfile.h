#pragma once

// The browser profile of the program's embedded views that show pages it
// does not trust (the notice strip, the picture-text preview): off the
// record, no JavaScript, no window opened by a page, no local file, no
// storage, no plug-in, no prefetch. Each request goes through a rule of the
// view; what the rule refuses is blocked and remembered.

#include <QUrl>

namespace quellix {

// Whether url is an http or https address with a host.
bool IsWebAddress(const QUrl& url);

}  // namespace quellix

#if QUELLIX_GUI_WEBENGINE

#include <QList>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>

#include <functional>
#include <mutex>

namespace quellix {

class LockedWebProfile : public QWebEngineProfile {
 public:
  // Whether a view may make the request for url, of this kind of resource.
  using RequestRule = std::function<bool(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type)>;

  LockedWebProfile(RequestRule rule, QObject* parent);
  ~LockedWebProfile() override;
  Q_DISABLE_COPY_MOVE(LockedWebProfile)

  // The addresses blocked so far, in order.
  QList<QUrl> Refused() const;

 private:
  class Filter;
  void Refuse(const QUrl& url);

  mutable std::mutex mutex_;
  QList<QUrl> refused_;
};

}  // namespace quellix

#endif
