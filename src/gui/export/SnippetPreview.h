#pragma once

// The preview window: an embedded browser m_web that shows a picture-text
// code filled from the first result row. Non-modal; it is a child window of
// the format manager, so that it stays usable beside the manager and its
// editors, which are modal.

#include <QString>
#include <QWidget>

#include <string_view>
#include <vector>

#include "core/fields/ItemFields.h"

class QWebEngineProfile;
class QWebEngineView;

namespace quellix {

class Hosts;

class SnippetPreview : public QWidget {
  Q_OBJECT

 public:
  // Places itself 312 px right of and 10 px above the screen-centred
  // position and loads the empty page.
  explicit SnippetPreview(QWidget* owner);
  ~SnippetPreview() override;

  // "图文代码效果预览", the caption of every preview.
  static QString PreviewCaption();

  // What a preview shows for a picture-text template: the template filled
  // from the first row in Snippet mode; without rows, the template itself.
  static QString FilledCode(std::string_view gbkTemplate, const std::vector<ItemRow>& rows, const Hosts& hosts);

  // Replaces the document with `html`, sets the caption and shows the window
  // (without activating it when it is already shown).
  void ShowHtml(const QString& caption, const QString& html);
  // The document last given to ShowHtml.
  QString Html() const { return html_; }
  QWebEngineView* Web() const { return web_; }

 private:
  QWebEngineProfile* profile_ = nullptr;
  QWebEngineView* web_ = nullptr;
  QString html_;
};

}  // namespace quellix
