#pragma once

// The tab "转链": a box to paste a link, a 淘口令 or a whole deal message
// into, "开始转链", the text with the promoter's own links ("复制" puts it
// on the clipboard as plain text) and a table of the materials with their
// status, title, prices, coupon, commission, links and 口令; "生成海报" asks
// for the posters of the ticked converted materials. The conversion (and the
// look-up of the pictures for posters) runs on a thread of its own; closing
// the panel abandons it within a bounded wait.

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/convert/Converter.h"
#include "core/convert/ShareText.h"
#include "core/fetch/PageFetcher.h"
#include "core/poster/PosterContent.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quellix {

class ConvertPanel final : public QWidget {
  Q_OBJECT

 public:
  // The setup of a conversion as the control centre's settings give it
  // (PID, app key, secret, gateway); false with *problem (what to do) when
  // they cannot be used.
  using SetupSource = std::function<bool(convert::ConvertSetup* setup, QString* problem)>;

  ConvertPanel(SetupSource setups, std::string historyFile, QWidget* parent = nullptr);
  ~ConvertPanel() override;
  ConvertPanel(const ConvertPanel&) = delete;
  ConvertPanel& operator=(const ConvertPanel&) = delete;

  bool Converting() const { return worker_.joinable(); }
  // The folder of the user's share templates (ShareTemplateFolder), read
  // again each time the tab is shown.
  void SetShareTemplateFolder(std::string folder);
  // Puts the text converted from the clipboard on the clipboard (the click
  // on the tray message of offerReady).
  void AcceptOffer();

 Q_SIGNALS:
  // A conversion ended and its results are shown.
  void conversionFinished();
  // "监视剪贴板" is on and what was copied is converted: the message to offer
  // it with (AcceptOffer copies it).
  void offerReady(const QString& message);
  // "生成海报": what the posters of the ticked converted materials show,
  // their pictures' addresses filled in.
  void postersWanted(const std::vector<poster::PosterContent>& contents);

 private:
  void Start();
  void Show(const std::vector<convert::Material>& materials, const convert::ConvertResult& result);
  void CopyResult();
  void CopyRow(int row);
  void ClipboardChanged();
  void BuildShareText();
  void WantPosters();
  // Calls `then` once every ticked converted item has its title (and its
  // picture when `pictures`): at once, or after asking the platform for
  // them off the window thread.
  void WithItemDetails(bool pictures, std::function<void()> then);
  // The converted materials whose rows are ticked.
  std::vector<convert::Conversion> TickedConversions() const;
  void LoadTemplates();
  void showEvent(QShowEvent* event) override;
  void PutOnClipboard(const QString& text);

  SetupSource setups_;
  std::string historyFile_;
  QPlainTextEdit* input_ = nullptr;
  QPushButton* start_ = nullptr;
  QPlainTextEdit* output_ = nullptr;
  QPushButton* copy_ = nullptr;
  QLabel* notice_ = nullptr;
  QTableWidget* table_ = nullptr;
  QCheckBox* watch_ = nullptr;
  QCheckBox* anew_ = nullptr;
  QComboBox* template_ = nullptr;
  std::string templateFolder_;
  std::vector<convert::ShareTemplate> templates_;
  QPushButton* share_ = nullptr;
  QPlainTextEdit* shareText_ = nullptr;
  QPushButton* shareCopy_ = nullptr;
  QPushButton* poster_ = nullptr;
  bool fromClipboard_ = false;  // the conversion in progress is of a copied text
  QString offer_;               // the converted copied text, until accepted
  QString ownClipboard_;        // what the panel put on the clipboard itself
  std::string text_;            // the text converted last (UTF-8)
  std::vector<convert::Conversion> conversions_;
  std::thread worker_;
  std::shared_ptr<StopFlags> flags_;  // of the conversion in progress
};

}  // namespace quellix
