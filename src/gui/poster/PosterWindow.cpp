/*
 * Lets the user choose a layout, an image type and a folder, shows the first poster as a preview
 * and writes the whole set as files. Preview and batch each run on a thread of their own with
 * their own stop flags; their results come back as queued calls on the window's thread, which
 * joins the worker before it touches the widgets. A joinable worker therefore means work in
 * progress, and that is what the code tests before it starts another. Each accepted Open raises a
 * generation number, by which a finished preview of older contents is recognised and dropped.
 */
#include "gui/poster/PosterWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/fetch/PageFetcher.h"
#include "core/platform/Utf8Path.h"
#include "core/poster/PosterLayout.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "render/PosterBatch.h"
#include "render/PosterRenderer.h"

namespace quellix {
namespace {

constexpr const char* kSection = "Poster";
constexpr int kPreviewWidth = 360;
constexpr int kPreviewHeight = 560;
constexpr int kSideWidth = 460;

// How a layout is listed: the built-in ones by their shape, the user's by
// their folder's name.
QString LayoutCaption(const std::string& name) {
  if (name == "tall") return U("竖图 750×1334（微信）");
  if (name == "square") return U("方图 1080×1080");
  if (name == "wide") return U("横图 1200×628");
  return Utf8(name);
}

// A layout file's fault as the user reads it: the fault names the file's
// line and what to change.
QString LayoutProblem(const QString& name, const poster::LayoutError& error) {
  // Both texts go into one arg call, so a "%2" inside the layout's name is not taken for a
  // placeholder.
  return U("海报版式“%1”用不了：%2\n改好版式文件后重新选它，或者选别的版式。").arg(name, FromGbk(error.message));
}

QString NoFolderText() {
  return U("还没有选择保存海报的文件夹：请点“选择文件夹……”选一个。");
}

// The summary of a batch: what was written, then each poster that was not
// with its reason (a reason shared by many, such as the stop, once with the
// first of their ids), then what was drawn in place of something.
QString Summary(const render::PosterBatchResult& result, std::size_t total, const QString& folder, bool stopped) {
  constexpr std::size_t kNamed = 3;  // ids named with a shared reason
  QStringList lines;
  // The folder is filled in last, so a percent sign in its path is never read as a placeholder.
  lines << (stopped ? U("已停止：写好了 %1 张海报（共 %2 张），保存在 %3。")
                    : U("写好了 %1 张海报（共 %2 张），保存在 %3。"))
               .arg(result.written)
               .arg(total)
               .arg(QDir::toNativeSeparators(folder));
  std::vector<std::pair<std::string, QStringList>> reasons;  // in the order they first come
  for (const render::PosterFile& file : result.posters) {
    if (file.error.empty()) continue;
    auto same = std::find_if(reasons.begin(), reasons.end(), [&file](const auto& r) { return r.first == file.error; });
    // insert returns the place of the new entry, so same is valid below whether the reason was
    // known or not.
    if (same == reasons.end()) same = reasons.insert(reasons.end(), {file.error, {}});
    same->second << Utf8(file.itemId);
  }
  // Three posters that failed for one reason give three lines; a fourth turns them into one line
  // with the count 4 and the first three ids.
  for (const auto& [reason, ids] : reasons) {
    if (static_cast<std::size_t>(ids.size()) <= kNamed) {
      for (const QString& id : ids) lines << U("%1：没有生成，%2").arg(id, FromGbk(reason));
    } else {
      lines << U("%1 张没有生成，%2：%3 等").arg(ids.size()).arg(FromGbk(reason), ids.mid(0, kNamed).join(U("、")));
    }
  }
  // Posters with an error are not skipped here and neither are written ones: a poster can be
  // written and still have had something replaced.
  for (const render::PosterFile& file : result.posters) {
    for (const std::string& note : file.notes) lines << U("%1：%2").arg(Utf8(file.itemId), FromGbk(note));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Builds the widgets first and connects them last. No preview is drawn yet, since there are no
// contents; Open starts the first one.
PosterWindow::PosterWindow(PosterWindowSetup setup, QWidget* owner)
    : QWidget(owner, Qt::Window), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("TPosterForm"));
  setWindowTitle(U("生成海报"));
  layout_ = new QComboBox(this);
  layout_->setObjectName(QStringLiteral("m_posterLayout"));
  fileType_ = new QComboBox(this);
  fileType_->setObjectName(QStringLiteral("m_posterType"));
  fileType_->addItem(U("PNG 图片"), QStringLiteral("png"));
  fileType_->addItem(U("JPEG 图片（质量 90）"), QStringLiteral("jpeg"));
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("m_posterFolder"));
  folder_->setReadOnly(true);
  folder_->setPlaceholderText(U("还没有选择：点“选择文件夹……”"));
  chooseFolder_ = new QPushButton(U("选择文件夹……"), this);
  chooseFolder_->setObjectName(QStringLiteral("m_posterChooseFolder"));
  chooseFolder_->setMinimumWidth(chooseFolder_->sizeHint().width() +
                                 chooseFolder_->fontMetrics().averageCharWidth() * 2);
  previewLabel_ = new QLabel(this);
  previewLabel_->setObjectName(QStringLiteral("m_posterPreview"));
  previewLabel_->setAlignment(Qt::AlignCenter);
  // Fixed, so that the label does not follow the shape of each poster; PreviewDrawn scales the
  // picture to this size.
  previewLabel_->setFixedSize(kPreviewWidth, kPreviewHeight);
  previewLabel_->setWordWrap(true);
  previewLabel_->setFrameShape(QFrame::StyledPanel);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("m_posterCount"));
  write_ = new QPushButton(U("生成海报"), this);
  write_->setObjectName(QStringLiteral("m_posterWrite"));
  stop_ = new QPushButton(U("停止"), this);
  stop_->setObjectName(QStringLiteral("m_posterStop"));
  stop_->setEnabled(false);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("m_posterProgress"));
  progress_->setValue(0);
  copy_ = new QPushButton(U("复制图片"), this);
  copy_->setObjectName(QStringLiteral("m_posterCopy"));
  copy_->setToolTip(U("把预览的海报复制到剪贴板，可以直接粘贴到微信或 QQ 的聊天里。"));
  copy_->setEnabled(false);
  openFolder_ = new QPushButton(U("打开文件夹"), this);
  openFolder_->setObjectName(QStringLiteral("m_posterOpenFolder"));
  summary_ = new QPlainTextEdit(this);
  summary_->setObjectName(QStringLiteral("m_posterSummary"));
  summary_->setReadOnly(true);

  auto* choices = new QFormLayout;
  choices->addRow(U("版式"), layout_);
  choices->addRow(U("图片格式"), fileType_);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(chooseFolder_);
  choices->addRow(U("保存到"), folderRow);
  auto* side = new QVBoxLayout;
  side->addLayout(choices);
  side->addWidget(count_);
  auto* writeRow = new QHBoxLayout;
  writeRow->addWidget(write_, 1);
  writeRow->addWidget(stop_);
  side->addLayout(writeRow);
  side->addWidget(progress_);
  auto* moreRow = new QHBoxLayout;
  moreRow->addWidget(copy_);
  moreRow->addWidget(openFolder_);
  side->addLayout(moreRow);
  side->addWidget(new QLabel(U("结果"), this));
  side->addWidget(summary_, 1);
  auto* sidePanel = new QWidget(this);
  sidePanel->setLayout(side);
  sidePanel->setMinimumWidth(kSideWidth);
  side->setContentsMargins(0, 0, 0, 0);
  auto* whole = new QHBoxLayout(this);
  whole->addWidget(previewLabel_);
  whole->addWidget(sidePanel, 1);

  ReloadLayouts();
  connect(layout_, &QComboBox::currentIndexChanged, this, [this] { DrawPreview(); });
  connect(chooseFolder_, &QPushButton::clicked, this, [this] { ChooseFolder(); });
  connect(write_, &QPushButton::clicked, this, [this] { WritePosters(); });
  // Only a request: the worker goes on until the flag is looked at, and its queued end call still
  // shows the summary. abortRequested is left alone, because the worker reports nothing once that
  // is set.
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (batchFlags_) batchFlags_->stopRequested = true;
    stop_->setEnabled(false);
  });
  connect(copy_, &QPushButton::clicked, this, [this] { CopyPicture(); });
  connect(openFolder_, &QPushButton::clicked, this, [this] { OpenFolder(); });
}

// Both threads use this window, so they must have ended before its members go; a std::thread
// destroyed while joinable would also terminate the program. Both are told to abort before either
// is joined, so they wind down side by side. A worker that sees the abort queues nothing more, and
// a call already queued is discarded by Qt together with its receiver.
PosterWindow::~PosterWindow() {
  // Abandons the requests in flight at once, so the waits are short.
  for (const std::shared_ptr<StopFlags>& flags : {previewFlags_, batchFlags_}) {
    if (flags) flags->RequestAbort();
  }
  if (previewWorker_.joinable()) previewWorker_.join();
  if (batchWorker_.joinable()) batchWorker_.join();
}

void PosterWindow::LoadFrom(const ProfileFile& settings) {
  const QString layout = FromGbk(settings.ReadString(kSection, "Layout", "tall"));
  const int at = layout_->findData(layout);
  // A layout that is no longer listed leaves the current choice as it is.
  if (at >= 0) layout_->setCurrentIndex(at);
  const QString type = FromGbk(settings.ReadString(kSection, "FileType", "png")).toLower();
  // An unknown type gives -1 from findData and so falls back to entry 0, PNG.
  fileType_->setCurrentIndex(std::max(0, fileType_->findData(type)));
  folder_->setText(FromGbk(settings.ReadString(kSection, "Folder", "")));
}

// Stores the data of the entries, such as "tall" or "jpeg", not their captions, because LoadFrom
// looks them up by data.
void PosterWindow::StoreInto(ProfileFile& settings) const {
  settings.WriteString(kSection, "Layout", ToGbk(layout_->currentData().toString()));
  settings.WriteString(kSection, "FileType", ToGbk(fileType_->currentData().toString()));
  settings.WriteString(kSection, "Folder", ToGbk(Folder()));
}

// Fills the list anew and keeps the choice by its name, as its index may have moved. Signals are
// blocked because clearing and filling change the current index, and each change would ask for a
// preview from a half-filled list. A name that has gone falls back to the first entry.
void PosterWindow::ReloadLayouts() {
  const QString current = layout_->currentData().toString();
  const QSignalBlocker quiet(layout_);
  layout_->clear();
  for (const std::string& name : poster::LayoutNames(setup_.dataDir, setup_.configFile)) {
    layout_->addItem(LayoutCaption(name), Utf8(name));
  }
  layout_->setCurrentIndex(std::max(0, layout_->findData(current)));
}

void PosterWindow::Open(std::vector<poster::PosterContent> contents) {
  if (Writing()) {
    show();
    raise();
    activateWindow();
    Messages().Information(this, ApplicationCaption(),
                           U("海报还在生成：请等它写完，或者点“停止”，再为新勾选的商品生成海报。"));
    return;
  }
  // The contents and the generation change together, so a preview still being drawn for the old
  // contents is known as such when it arrives. DrawPreview comes last because it needs the new
  // contents and the reloaded list.
  contents_ = std::move(contents);
  ++generation_;
  ReloadLayouts();
  count_->setText(U("共 %1 张海报，预览的是第一张。").arg(contents_.size()));
  summary_->clear();
  // A range from 0 to 0 would make Qt show the bar as a busy indicator, so an empty set counts as
  // 1.
  progress_->setMaximum(static_cast<int>(std::max<std::size_t>(1, contents_.size())));
  progress_->setValue(0);
  show();
  raise();
  activateWindow();
  DrawPreview();
}

QString PosterWindow::Folder() const {
  return folder_->text();
}

std::optional<poster::PosterLayout> PosterWindow::ChosenLayout(QString* problem) const {
  const QString name = layout_->currentData().toString();
  poster::LayoutError error;
  std::optional<poster::PosterLayout> layout =
      poster::LoadLayout(name.toStdString(), setup_.dataDir, setup_.configFile, &error);
  if (!layout) *problem = LayoutProblem(name, error);
  return layout;
}

void PosterWindow::ChooseFolder() {
  const std::optional<QString> chosen = Messages().ChooseFolder(this, U("选择保存海报的文件夹"), Folder());
  // A cancelled dialog gives no value and leaves the folder as it was.
  if (chosen) folder_->setText(QDir::toNativeSeparators(*chosen));
}

// Starts the worker for the first poster, one at a time. A request that comes while it draws is
// only noted, and PreviewDrawn takes it up: ten layout changes during one drawing cost one more
// drawing, not ten.
void PosterWindow::DrawPreview() {
  if (contents_.empty()) return;
  if (previewWorker_.joinable()) {
    previewAgain_ = true;  // drawn again once the one in progress is shown
    return;
  }
  // Cleared only when a drawing can start: the layout read next is the latest choice, so it
  // answers the requests noted before.
  previewAgain_ = false;
  QString problem;
  std::optional<poster::PosterLayout> layout = ChosenLayout(&problem);
  // An unusable layout ends here without a worker. The old poster is dropped, so that copying
  // cannot hand out one of another layout, and previewShown is still emitted because it reports
  // failures too.
  if (!layout) {
    preview_ = QImage();
    previewLabel_->setPixmap(QPixmap());
    previewLabel_->setText(problem);
    copy_->setEnabled(false);
    Q_EMIT previewShown();
    return;
  }
  // An earlier poster stays visible until its successor is ready; the waiting text is for a
  // preview with nothing to show.
  if (preview_.isNull()) previewLabel_->setText(U("正在画预览……"));
  previewFlags_ = std::make_shared<StopFlags>();
  const std::uint64_t generation = generation_;
  // A picture already fetched for these contents is handed to the worker, so a change of layout
  // costs a drawing and no request. A null image counts as fetched as well and is not asked for
  // again until the next Open. The 0 in pictureOf_ cannot match, as Open has made the generation
  // at least 1.
  std::optional<QImage> picture;
  if (pictureOf_ == generation) picture = picture_;
  // The worker reads copies of its input, so the members may change meanwhile. It uses this only
  // for the queued call, because widgets may be touched on the window's thread alone. The captured
  // shared pointer keeps the flags alive for the fetcher.
  previewWorker_ = std::thread([this, generation, picture, layout = std::move(*layout), content = contents_.front(),
                                flags = previewFlags_, pictures = setup_.pictures, network = setup_.network] {
    QImage image;
    QStringList told;  // why the picture is a placeholder, what was drawn in place of something
    if (picture) {
      image = *picture;
    } else if (!content.pictureUrl.empty()) {
      HttpFetcher fetcher(*flags, network);
      const std::vector<poster::Picture> fetched =
          poster::FetchPictures({content.pictureUrl}, pictures, fetcher, &flags->stopRequested);
      // Starts as the reason of the fetch and is handed on to the decoding, so the step that
      // failed is the one told. A missing picture does not end the work: DrawPoster is called with
      // a null image.
      std::string reason = fetched.empty() ? std::string() : fetched.front().reason;
      if (!fetched.empty() && !fetched.front().bytes.empty())
        image = render::DecodePicture(fetched.front().bytes, &reason);
      if (image.isNull() && !reason.empty()) told << FromGbk(reason);
    }
    const render::DrawnPoster drawn = render::DrawPoster(layout, content, image);
    for (const std::string& note : drawn.notes) told << FromGbk(note);
    const QString why = drawn.image.isNull() ? FromGbk(drawn.error) : told.join(QLatin1Char('\n'));
    if (flags->abortRequested.load()) return;
    QMetaObject::invokeMethod(
        this,
        [this, generation, image, poster = drawn.image, why] {
          // The join must come before PreviewDrawn: while the worker is joinable, DrawPreview
          // would only set previewAgain_ and nothing would be left to take it up. The thread has
          // no work after queueing this call, so the wait is short.
          if (previewWorker_.joinable()) previewWorker_.join();
          PreviewDrawn(generation, image, poster, why);
        },
        Qt::QueuedConnection);
  });
}

// Ends a drawing in one of three ways: for older contents it starts a new drawing, for a layout
// changed meanwhile it keeps the picture and draws again, and otherwise it shows the poster.
// previewShown is emitted only in the last case.
void PosterWindow::PreviewDrawn(std::uint64_t generation, const QImage& picture, const QImage& poster,
                                const QString& why) {
  if (generation != generation_) {
    DrawPreview();  // of contents opened since: their own preview follows
    return;
  }
  // Kept before previewAgain_ is tested, so the next drawing reuses this picture instead of
  // fetching it again.
  picture_ = picture;
  pictureOf_ = generation;
  if (previewAgain_) {
    DrawPreview();
    return;
  }
  preview_ = poster;
  copy_->setEnabled(!preview_.isNull());
  if (preview_.isNull()) {
    previewLabel_->setPixmap(QPixmap());
    previewLabel_->setText(U("这张海报画不出来：%1\n其他商品的海报照样可以生成。").arg(why));
  } else {
    // Fits the poster into 352 by 552 pixels, the label less 8 each way: 750 by 1334 becomes 310
    // by 552, 1080 by 1080 becomes 352 by 352. preview_ keeps the full size for the clipboard.
    previewLabel_->setPixmap(QPixmap::fromImage(
        preview_.scaled(previewLabel_->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    previewLabel_->setToolTip(why);
  }
  Q_EMIT previewShown();
}

// Checks what can fail before anything on the window changes: the layout first, then the folder.
// The batch then works from copies, and its end call gives the buttons back.
void PosterWindow::WritePosters() {
  if (Writing() || contents_.empty()) return;
  QString problem;
  std::optional<poster::PosterLayout> layout = ChosenLayout(&problem);
  if (!layout) {
    Messages().Information(this, ApplicationCaption(), problem);
    return;
  }
  // Asks once; if the dialog is cancelled the folder is still empty, and the second test ends with
  // a message.
  if (Folder().isEmpty()) ChooseFolder();
  if (Folder().isEmpty()) {
    Messages().Information(this, ApplicationCaption(), NoFolderText());
    return;
  }
  render::PosterBatchSetup batch;
  batch.layout = std::move(*layout);
  batch.folder = platform::Utf8Path(QDir::fromNativeSeparators(Folder()).toStdString());
  batch.type = fileType_->currentData().toString() == QStringLiteral("jpeg") ? render::PosterFileType::Jpeg
                                                                             : render::PosterFileType::Png;
  batch.pictures = setup_.pictures;
  summary_->setPlainText(U("正在生成海报……"));
  ShowProgress(0, static_cast<int>(contents_.size()));
  SetWriting(true);
  batchFlags_ = std::make_shared<StopFlags>();
  batchWorker_ = std::thread([this, contents = contents_, batch = std::move(batch), flags = batchFlags_,
                              network = setup_.network, folder = Folder()] {
    HttpFetcher fetcher(*flags, network);
    // The shared pointer carries the result into the queued call without copying it. MakePosters
    // is called off the window's thread, so its progress is queued as well instead of being set
    // directly.
    auto result = std::make_shared<render::PosterBatchResult>(render::MakePosters(
        contents, batch, fetcher,
        [this, flags](int done, int total) {
          if (flags->abortRequested.load()) return;
          QMetaObject::invokeMethod(
              this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
        },
        &flags->stopRequested));
    if (flags->abortRequested.load()) return;
    // Read before the call is queued, so a click on the stop button after the work has ended does
    // not turn the summary into a stopped one.
    const bool stopped = flags->stopRequested.load();
    QMetaObject::invokeMethod(
        this,
        [this, result, total = contents.size(), folder, stopped] {
          // Joined first, so Writing() is already false when the buttons come back, the message
          // opens and postersWritten is emitted; a receiver may call Open at once.
          if (batchWorker_.joinable()) batchWorker_.join();
          SetWriting(false);
          if (!result->folderError.empty()) {
            summary_->setPlainText(FromGbk(result->folderError));
            Messages().Information(
                this, ApplicationCaption(),
                U("海报没有生成：%1\n请点“选择文件夹……”换一个可以写入的文件夹。").arg(FromGbk(result->folderError)));
          } else {
            summary_->setPlainText(Summary(*result, total, folder, stopped));
          }
          Q_EMIT postersWritten();
        },
        Qt::QueuedConnection);
  });
}

void PosterWindow::ShowProgress(int done, int total) {
  // Kept at 1 or more for the same reason as in Open.
  progress_->setMaximum(std::max(1, total));
  progress_->setValue(done);
}

// Locks the choices the running batch was started with; copying the preview and opening the folder
// stay possible. This sets the widgets only: Writing() goes by the thread.
void PosterWindow::SetWriting(bool writing) {
  write_->setEnabled(!writing);
  stop_->setEnabled(writing);
  layout_->setEnabled(!writing);
  fileType_->setEnabled(!writing);
  chooseFolder_->setEnabled(!writing);
}

void PosterWindow::CopyPicture() {
  if (preview_.isNull()) return;
  // The poster in its full size, not the scaled picture on the label.
  QApplication::clipboard()->setImage(preview_);
}

void PosterWindow::OpenFolder() {
  if (Folder().isEmpty()) {
    Messages().Information(this, ApplicationCaption(), NoFolderText());
    return;
  }
  // The field holds the path with the platform's separators, so they are turned back into slashes
  // for the URL.
  OpenOnDesktop(this, QUrl::fromLocalFile(QDir::fromNativeSeparators(Folder())));
}

}  // namespace quellix
