#pragma once

// The notice strip at the bottom of the main window (Panel5 with its browser
// web1). Without a notice host it shows the page that comes with the program
// (data folder "notice/notice.html": version, licence, manual, what is new);
// with one it shows that host's notice page. Either way the page runs without
// JavaScript, reads no local file and loads nothing from any other host. A
// clicked link opens in the desktop's browser, never inside the strip.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <string>

class QWebEngineView;

namespace quellix {

struct AppPaths;
class Hosts;
class LockedWebProfile;

// Whether the strip may load url: a data: address, or an http(s) address on
// the notice host (and its port, when the setting names one). Nothing at all
// without a notice host, and never a local file.
bool NoticeRequestAllowed(const QUrl& url, const QString& noticeHost);

// Where a link clicked in the strip goes: http(s) addresses as they are, and
// for the program's own page (no notice host) files of the manual; anything
// else gives an empty QUrl.
QUrl NoticeLinkTarget(const QUrl& url, const QString& noticeHost, const QString& dataDir);

// The program's own notice page: the text of notice.html with "@TITLE@" and
// "@LICENCE@" filled in; empty when the file cannot be read.
QString BundledNoticeHtml(const QString& dataDir);

class NoticeView : public QWidget {
  Q_OBJECT

 public:
  NoticeView(const AppPaths& paths, const Hosts& hosts, QWidget* parent = nullptr);
  ~NoticeView() override;
  Q_DISABLE_COPY_MOVE(NoticeView)

  QWebEngineView* Browser() const { return web1_; }
  // Whether the first complete page has aligned the browser to the strip.
  bool Aligned() const { return aligned_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Load();

  QString dataDir_;
  QString noticeHost_;
  bool aligned_ = false;
  LockedWebProfile* profile_ = nullptr;
  QWebEngineView* web1_ = nullptr;
};

}  // namespace quellix
