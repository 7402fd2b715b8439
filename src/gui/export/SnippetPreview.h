#pragma once

// The preview window: an embedded browser m_web that shows a picture-text
// code filled from the first result row. The code comes from pages of the
// web: the browser runs none of its script, opens no local file and loads
// nothing from the network but pictures over http or https. Non-modal; it is a child window of
// the format manager, so that it stays usable beside the manager and its
// editors, which are modal.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <string_view>
#include <vector>

#include "core/export/SubstituteFields.h"
#include "core/fields/ItemFields.h"

class QWebEngineView;

namespace quellix {

class Hosts;
class LockedWebProfile;

class SnippetPreview : public QWidget {
  Q_OBJECT

 public:
  // Places itself 312 px right of and 10 px above the screen-centred
  // position and loads the empty page.
  explicit SnippetPreview(QWidget* owner);
  ~SnippetPreview() override;
  Q_DISABLE_COPY_MOVE(SnippetPreview)

  // "图文代码效果预览", the caption of every preview.
  static QString PreviewCaption();

  // What a preview shows for a picture-text template: the template filled
  // from the first row in Snippet mode; without rows, the template itself.
  static QString FilledCode(std::string_view gbkTemplate, const std::vector<ItemRow>& rows, const Hosts& hosts,
                            EmptyCells emptyCells = EmptyCells::Fallbacks);

  // Replaces the document with `html`, sets the caption and shows the window
  // (without activating it when it is already shown).
  void ShowHtml(const QString& caption, const QString& html);
  // Whether the preview may make a request for url: the document itself
  // (mainFrame) only as the code handed over (a data: address, or the empty
  // page), anything else only as a picture over http or https.
  static bool RequestAllowed(const QUrl& url, bool picture, bool mainFrame);
  // The addresses the preview has refused so far.
  QList<QUrl> Refused() const;

  // The document last given to ShowHtml.
  QString Html() const { return html_; }
  QWebEngineView* Web() const { return web_; }

 private:
  LockedWebProfile* profile_ = nullptr;
  QWebEngineView* web_ = nullptr;
  QString html_;
};

}  // namespace quellix
