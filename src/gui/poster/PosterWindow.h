#pragma once

// The window "生成海报": posters of the ticked rows of the list or of the
// converted materials. The layout (built-in ones and the user's own), the
// file type (PNG or JPEG) and the folder the posters go into; a preview of
// the first poster, drawn with its picture, again whenever the layout
// changes; "生成海报" writes one file per item on a worker thread behind a
// progress bar and "停止", then tells what was written and each poster that
// was not, with its reason; "复制图片" puts the previewed poster on the
// clipboard; "打开文件夹" opens the folder on the desktop. Fetching and
// drawing never happen on the window thread. config.ini keeps the choices
// in [Poster] Layout, FileType and Folder.

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/fetch/HttpFetcher.h"
#include "core/poster/PosterContent.h"
#include "core/poster/PosterLayout.h"
#include "core/poster/PosterPictures.h"
#include "core/text/ProfileFile.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quellix {

struct StopFlags;

// Where the window finds the layouts and fetches the pictures.
struct PosterWindowSetup {
  std::string dataDir;     // holds template/poster/ of the install
  std::string configFile;  // the user's template/poster/ is beside it
  poster::PictureSettings pictures;
  HttpFetcherOptions network;
};

class PosterWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit PosterWindow(PosterWindowSetup setup, QWidget* owner = nullptr);
  ~PosterWindow() override;
  PosterWindow(const PosterWindow&) = delete;
  PosterWindow& operator=(const PosterWindow&) = delete;

  // [Poster] Layout, FileType and Folder.
  void LoadFrom(const ProfileFile& settings);
  void StoreInto(ProfileFile& settings) const;

  // Shows the window for these posters and draws the first one's preview.
  // While posters are being written, the user is told to wait or stop them.
  void Open(std::vector<poster::PosterContent> contents);

  // The poster in the preview; null until one is drawn.
  const QImage& Preview() const { return preview_; }
  bool Writing() const { return batchWorker_.joinable(); }

 Q_SIGNALS:
  // A preview was drawn (or could not be) and is shown.
  void previewShown();
  // Writing the posters ended and its summary is shown.
  void postersWritten();

 private:
  void ReloadLayouts();
  // The layout chosen, read again (the user may have changed its file);
  // nothing with *problem (what to do) when it cannot be used.
  std::optional<poster::PosterLayout> ChosenLayout(QString* problem) const;
  void ChooseFolder();
  void DrawPreview();
  // `why`: why the poster could not be drawn, or what was drawn in place of
  // something (shown as the preview's tool tip).
  void PreviewDrawn(std::uint64_t generation, const QImage& picture, const QImage& poster, const QString& why);
  void WritePosters();
  void ShowProgress(int done, int total);
  void CopyPicture();
  void OpenFolder();
  QString Folder() const;
  void SetWriting(bool writing);

  PosterWindowSetup setup_;
  std::vector<poster::PosterContent> contents_;
  std::uint64_t generation_ = 0;  // counts the Open calls: a preview of older contents is dropped
  QImage picture_;                // the first poster's picture, once fetched
  std::uint64_t pictureOf_ = 0;   // the generation picture_ belongs to (0: none)
  QImage preview_;
  bool previewAgain_ = false;  // the layout or contents changed while a preview was drawn

  QComboBox* layout_ = nullptr;
  QComboBox* fileType_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* chooseFolder_ = nullptr;
  QLabel* previewLabel_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QPlainTextEdit* summary_ = nullptr;

  std::thread previewWorker_;
  std::shared_ptr<StopFlags> previewFlags_;
  std::thread batchWorker_;
  std::shared_ptr<StopFlags> batchFlags_;
};

}  // namespace quellix
