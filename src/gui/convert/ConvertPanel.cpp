/*
 * Turns pasted or copied text into text with converted links, and builds share texts and poster
 * contents from the results. Start() finds the materials on the window thread and hands them to a
 * worker, which posts its result back for Show() to display. WithItemDetails() uses the same
 * worker slot to look up missing titles and pictures, so one job runs at a time and a joinable
 * worker_ means busy. Widgets and conversions_ are touched on the window thread alone. Row i of
 * the table belongs to conversions_[i], which ticking, sharing and posters rely on.
 */
#include "gui/convert/ConvertPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "core/convert/KeptConversions.h"
#include "core/convert/ShareTemplates.h"
#include "core/convert/ShareText.h"
#include "core/fetch/HttpFetcher.h"
#include "core/history/ConversionStore.h"
#include "core/text/Gbk.h"
#include "gui/common/GbkText.h"

namespace quellix {
namespace {

// The order must match the header labels set in the constructor. kColumns stays last because its
// value, 9, is the column count.
enum Column { kStatus, kTitle, kPrice, kFinalPrice, kCoupon, kCommission, kLink, kCouponLink, kPassword, kColumns };

QString StatusText(convert::ConvertStatus status) {
  switch (status) {
    case convert::ConvertStatus::Ok:
      return U("已转链");
    case convert::ConvertStatus::NotPromoted:
      return U("未参加推广");
    case convert::ConvertStatus::Refused:
      return U("被平台拒绝");
    case convert::ConvertStatus::Failed:
      // Leaves the switch for the shared return below, which also covers a value outside the
      // enumeration.
      break;
  }
  return U("失败");
}

}  // namespace

ConvertPanel::ConvertPanel(SetupSource setups, std::string historyFile, QWidget* parent)
    : QWidget(parent), setups_(std::move(setups)), historyFile_(std::move(historyFile)) {
  setObjectName(QStringLiteral("TConvertForm"));
  auto* layout = new QVBoxLayout(this);
  input_ = new QPlainTextEdit(this);
  input_->setObjectName(QStringLiteral("m_convertInput"));
  input_->setPlaceholderText(U("把链接、淘口令或整段线报粘贴到这里，然后点“开始转链”。"));
  start_ = new QPushButton(U("开始转链"), this);
  start_->setObjectName(QStringLiteral("m_convertStart"));
  anew_ = new QCheckBox(U("重新转链"), this);
  anew_->setObjectName(QStringLiteral("m_convertAnew"));
  anew_->setToolTip(U("不勾时，10 分钟内转过的链接直接用上次的结果。"));
  output_ = new QPlainTextEdit(this);
  output_->setObjectName(QStringLiteral("m_convertOutput"));
  output_->setReadOnly(true);
  copy_ = new QPushButton(U("复制"), this);
  copy_->setObjectName(QStringLiteral("m_convertCopy"));
  copy_->setEnabled(false);
  watch_ = new QCheckBox(U("监视剪贴板"), this);
  watch_->setObjectName(QStringLiteral("m_watchClipboard"));
  watch_->setToolTip(U("勾上后，在任何地方复制的链接或淘口令都会自动转链，转好后在托盘消息里点一下即可复制结果。"));
  notice_ = new QLabel(this);
  notice_->setObjectName(QStringLiteral("m_convertNotice"));
  notice_->setWordWrap(true);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("m_convertTable"));
  table_->setHorizontalHeaderLabels({U("状态"), U("标题"), U("价格"), U("券后价"), U("优惠券"), U("佣金比率"),
                                     U("推广短链接"), U("券短链接"), U("淘口令")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  template_ = new QComboBox(this);
  template_->setObjectName(QStringLiteral("m_shareTemplate"));
  // Needs template_ and notice_ to exist already. The folder is still empty here, so the built-in
  // templates are listed until SetShareTemplateFolder() names one.
  LoadTemplates();
  share_ = new QPushButton(U("生成分享文字"), this);
  share_->setObjectName(QStringLiteral("m_shareBuild"));
  share_->setToolTip(U("为表格里勾选的商品按所选模板生成分享文字。"));
  shareText_ = new QPlainTextEdit(this);
  shareText_->setObjectName(QStringLiteral("m_shareText"));
  shareText_->setReadOnly(true);
  shareText_->setMaximumHeight(120);
  shareCopy_ = new QPushButton(U("复制分享文案"), this);
  shareCopy_->setObjectName(QStringLiteral("m_shareCopy"));
  shareCopy_->setToolTip(U("按所选模板生成勾选商品的分享文案，并复制到剪贴板。"));
  poster_ = new QPushButton(U("生成海报"), this);
  poster_->setObjectName(QStringLiteral("m_convertPoster"));
  poster_->setToolTip(U("为表格里勾选的已转链商品生成带二维码的海报图片。"));

  auto* texts = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(U("粘贴的文字"), this));
  left->addWidget(input_, 1);
  auto* startRow = new QHBoxLayout;
  startRow->addWidget(start_, 1);
  startRow->addWidget(anew_);
  left->addLayout(startRow);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(U("换成你的链接后的文字"), this));
  right->addWidget(output_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy_, 1);
  buttons->addWidget(watch_);
  right->addLayout(buttons);
  texts->addLayout(left, 1);
  texts->addLayout(right, 1);
  layout->addLayout(texts, 1);
  layout->addWidget(notice_);
  layout->addWidget(table_, 1);
  auto* shareRow = new QHBoxLayout;
  shareRow->addWidget(new QLabel(U("分享模板"), this));
  shareRow->addWidget(template_);
  shareRow->addWidget(share_);
  shareRow->addStretch(1);
  shareRow->addWidget(shareCopy_);
  shareRow->addWidget(poster_);
  layout->addLayout(shareRow);
  layout->addWidget(shareText_);

  connect(start_, &QPushButton::clicked, this, [this] { Start(); });
  connect(copy_, &QPushButton::clicked, this, [this] { CopyResult(); });
  // Share texts show the items' titles, which the conversion method does not give.
  connect(share_, &QPushButton::clicked, this, [this] { WithItemDetails(false, [this] { BuildShareText(); }); });
  // One click: the share text of the ticked rows by the chosen template, shown and copied.
  connect(shareCopy_, &QPushButton::clicked, this, [this] {
    // The copying sits inside the callback because a look-up may finish long after the click. With
    // no row ticked the share text ends up empty and the clipboard keeps what it had.
    WithItemDetails(false, [this] {
      BuildShareText();
      if (!shareText_->toPlainText().isEmpty()) PutOnClipboard(shareText_->toPlainText());
    });
  });
  connect(poster_, &QPushButton::clicked, this, [this] { WantPosters(); });
  // Connected whether or not watching is on; ClipboardChanged() checks the box each time. The
  // panel's own copies arrive here too.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
  connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int row = table_->rowAt(at.y());
    // rowAt gives -1 below the last row, where there is nothing to copy or open.
    if (row < 0) return;
    QMenu menu(this);
    menu.addAction(U("复制这一行"), this, [this, row] { CopyRow(row); });
    // The coupon link is preferred and the plain promotion link is the fallback. The text is
    // captured by value, so the action does not depend on the cell later.
    const QString link = table_->item(row, kCouponLink)->text().isEmpty() ? table_->item(row, kLink)->text()
                                                                          : table_->item(row, kCouponLink)->text();
    if (!link.isEmpty()) menu.addAction(U("打开链接"), this, [link] { QDesktopServices::openUrl(QUrl(link)); });
    menu.exec(table_->viewport()->mapToGlobal(at));
  });
}

// Runs on the window thread, so it blocks until the worker has noticed the abort flag and
// returned.
ConvertPanel::~ConvertPanel() {
  // Abandons the requests in flight at once, so the wait is short.
  if (flags_) flags_->RequestAbort();
  // Destroying a joinable std::thread would end the program, and the worker still uses this object
  // to post its result. A call already posted but not delivered is dropped by Qt together with its
  // receiver.
  if (worker_.joinable()) worker_.join();
}

// Each check that fails returns before a thread exists, so Converting() stays false.
// ClipboardChanged() uses that to tell whether a conversion really began.
void ConvertPanel::Start() {
  if (Converting()) return;
  convert::ConvertSetup setup;
  QString problem;
  if (!setups_ || !setups_(&setup, &problem)) {
    notice_->setText(problem);
    return;
  }
  // Kept as a member because Show() rewrites this very text with the materials found in it;
  // editing the input box meanwhile has no effect on the result.
  text_ = convert::ConversionText(input_->toPlainText().toStdString());
  auto materials = std::make_shared<std::vector<convert::Material>>(convert::FindMaterials(text_));
  if (materials->empty()) {
    notice_->setText(U("没有找到链接、淘口令或商品 ID：请把商品链接、淘口令或整段分享文字粘贴进来。"));
    return;
  }
  start_->setEnabled(false);
  notice_->setText(U("正在转链……"));
  // Each run gets new flags, so a stop request of an earlier run cannot end this one. The worker
  // holds its own shared pointer to them.
  flags_ = std::make_shared<StopFlags>();
  // The worker of the last conversion has ended (Converting() was false).
  worker_ = std::thread([this, setup, materials, flags = flags_, history = historyFile_, anew = anew_->isChecked()] {
    // The check box was read in the capture list, on the window thread. In here no widget may be
    // touched; everything needed came in as a copy or a shared pointer.
    ConversionStore store(history);
    HttpFetcher gateway(*flags);
    HttpFetcherOptions noRedirects;
    // Links are fetched with a redirect limit of zero, while the gateway fetcher keeps the default
    // options. Both share the run's flags, so one abort reaches either.
    noRedirects.maxRedirects = 0;
    HttpFetcher links(*flags, noRedirects);
    auto result = std::make_shared<convert::ConvertResult>(convert::ConvertKeeping(
        *materials, setup, store, anew, ConversionStore::NowSeconds(),
        [&gateway](const std::string& url) { return gateway.Fetch(url); },
        [&links](const std::string& url) { return links.Fetch(url); }, &flags->stopRequested));
    // An abort comes from the destructor, which is waiting in join(), so there is no one left to
    // show the result to.
    if (flags->abortRequested.load()) return;
    QMetaObject::invokeMethod(
        this,
        [this, materials, result] {
          // Until this join worker_ stays joinable even though its function is done, which keeps
          // Converting() true and other jobs out. It comes before Show() so that whoever hears
          // conversionFinished finds the panel free again.
          if (worker_.joinable()) worker_.join();
          Show(*materials, *result);
        },
        Qt::QueuedConnection);
  });
}

// Replaces the results of the previous run as a whole. The materials and result.conversions must
// be parallel, entry i of both describing the same material.
void ConvertPanel::Show(const std::vector<convert::Material>& materials, const convert::ConvertResult& result) {
  conversions_ = result.conversions;
  output_->setPlainText(Utf8(convert::RewriteText(text_, materials, conversions_)));
  copy_->setEnabled(true);
  start_->setEnabled(true);
  QStringList notices;
  for (const std::string& n : result.notices) notices << FromGbk(n);
  int converted = 0;
  table_->setRowCount(static_cast<int>(materials.size()));
  for (std::size_t i = 0; i < materials.size(); ++i) {
    const convert::Conversion& c = conversions_[i];
    // The comparison counts as 1 or 0, so this sums the successful rows.
    converted += c.status == convert::ConvertStatus::Ok;
    const int row = static_cast<int>(i);
    auto set = [this, row](int column, const QString& text) {
      table_->setItem(row, column, new QTableWidgetItem(text));
    };
    set(kStatus, StatusText(c.status));
    // The converted rows are ticked for the share text.
    table_->item(row, kStatus)->setFlags(table_->item(row, kStatus)->flags() | Qt::ItemIsUserCheckable);
    // A tick is just the starting choice; the user can tick a failed row as well, so readers of
    // the ticks check the status too.
    table_->item(row, kStatus)->setCheckState(c.status == convert::ConvertStatus::Ok ? Qt::Checked : Qt::Unchecked);
    set(kTitle, c.title.empty() ? Utf8(materials[i].text) : Utf8(c.title));
    set(kPrice, Utf8(c.price));
    set(kFinalPrice, Utf8(c.finalPrice));
    set(kCoupon, Utf8(c.coupon));
    set(kCommission, c.commissionRate.empty() ? QString() : Utf8(c.commissionRate) + QStringLiteral(" %"));
    set(kLink, Utf8(c.shortUrl.empty() ? c.url : c.shortUrl));
    set(kCouponLink, Utf8(c.couponShortUrl.empty() ? c.couponUrl : c.couponShortUrl));
    set(kPassword, Utf8(c.tpwd));
    if (!c.message.empty()) table_->item(row, kStatus)->setToolTip(FromGbk(c.message));
    // Each material that was not converted gets its own line in the notice, besides the tooltip on
    // its status cell.
    if (c.status != convert::ConvertStatus::Ok) notices << Utf8(materials[i].text) + U("：") + FromGbk(c.message);
  }
  // The summary is put in front after the loop because the count is known only now: with two of
  // three converted it reads 2 and 3, followed by the gateway's notices and the failures.
  notices.prepend(U("转好了 %1 个，共 %2 个。").arg(converted).arg(materials.size()));
  if (fromClipboard_) {
    // Reset here so that the next conversion, started by the button, makes no offer.
    fromClipboard_ = false;
    if (converted > 0) {
      // A copy of the text as it is now: a later conversion by hand changes the output box but not
      // what the tray message promised.
      offer_ = output_->toPlainText();
      const QString message = U("复制的内容已转链（转好了 %1 个，共 %2 个）：点这条消息把结果复制到剪贴板。")
                                  .arg(converted)
                                  .arg(materials.size());
      notices.prepend(message);
      Q_EMIT offerReady(message);
    }
  }
  notice_->setText(notices.join(QLatin1Char('\n')));
  Q_EMIT conversionFinished();
}

std::vector<convert::Conversion> ConvertPanel::TickedConversions() const {
  std::vector<convert::Conversion> ticked;
  for (int row = 0; row < table_->rowCount() && row < static_cast<int>(conversions_.size()); ++row) {
    const convert::Conversion& c = conversions_[static_cast<std::size_t>(row)];
    // Both conditions are needed, since a row without a usable link can be ticked by hand.
    if (table_->item(row, kStatus)->checkState() == Qt::Checked && c.status == convert::ConvertStatus::Ok) {
      ticked.push_back(c);
    }
  }
  return ticked;
}

void ConvertPanel::BuildShareText() {
  const std::vector<convert::Conversion> ticked = TickedConversions();
  const auto& templates = templates_;
  // A combo box without a selection reports -1, which becomes the first template here.
  const int chosen = std::clamp(template_->currentIndex(), 0, static_cast<int>(templates.size()) - 1);
  if (ticked.empty()) {
    notice_->setText(U("没有勾选已转链的商品：请在表格里勾选要分享的商品，再点“生成分享文字”或“复制分享文案”。"));
    // Emptying the text also tells the copy button's handler that there is nothing to put on the
    // clipboard.
    shareText_->clear();
    return;
  }
  shareText_->setPlainText(Utf8(convert::ShareTextOf(templates[static_cast<std::size_t>(chosen)].text, ticked)));
}

void ConvertPanel::WantPosters() {
  // Checked before the look-up because WithItemDetails() calls back at once when nothing is
  // lacking, and with no ticks that would ask for zero posters.
  if (TickedConversions().empty()) {
    notice_->setText(U("没有勾选已转链的商品：请在表格里勾选要做海报的商品，再点“生成海报”。"));
    return;
  }
  WithItemDetails(true, [this] {
    std::vector<poster::PosterContent> contents;
    // The ticks are read again here, after the look-up has stored the details in conversions_; a
    // list taken before it would lack the pictures.
    for (const convert::Conversion& c : TickedConversions()) contents.push_back(poster::PosterContentOfConversion(c));
    Q_EMIT postersWanted(contents);
  });
}

// The callback runs on the window thread either way. When the panel is busy or the setup cannot be
// used it is dropped, not kept for later.
void ConvertPanel::WithItemDetails(bool pictures, std::function<void()> then) {
  if (Converting()) return;
  // The rows whose item lacks its title (or its picture, when asked), and those items.
  auto rows = std::make_shared<std::vector<std::size_t>>();
  auto lacking = std::make_shared<std::vector<convert::Conversion>>();
  for (int row = 0; row < table_->rowCount() && row < static_cast<int>(conversions_.size()); ++row) {
    const convert::Conversion& c = conversions_[static_cast<std::size_t>(row)];
    if (table_->item(row, kStatus)->checkState() != Qt::Checked || c.status != convert::ConvertStatus::Ok) continue;
    // With a title but no picture address, a row is skipped for a share text (pictures false) and
    // looked up for a poster (pictures true).
    if (!c.title.empty() && (!pictures || !c.pictureUrl.empty())) continue;
    rows->push_back(static_cast<std::size_t>(row));
    lacking->push_back(c);
  }
  // Also the way taken when no row is ticked, so the callback has to cope with an empty choice.
  if (lacking->empty()) {
    then();
    return;
  }
  convert::ConvertSetup setup;
  QString problem;
  if (!setups_ || !setups_(&setup, &problem)) {
    notice_->setText(problem);
    return;
  }
  const std::vector<QPushButton*> buttons = {start_, poster_, share_, shareCopy_};
  // All four buttons that could ask for another job are off until the result arrives. Copied texts
  // are held off by Converting() instead.
  for (QPushButton* button : buttons) button->setEnabled(false);
  notice_->setText(U("正在向开放平台查询商品的标题和图片……"));
  flags_ = std::make_shared<StopFlags>();
  // Looked up off the window thread, and kept with the rows for the next time.
  worker_ = std::thread([this, setup, rows, lacking, buttons, then = std::move(then), flags = flags_] {
    HttpFetcher gateway(*flags);
    convert::FillItemDetails(
        *lacking, setup, [&gateway](const std::string& url) { return gateway.Fetch(url); }, &flags->stopRequested);
    // On abort the callback is never posted, so neither it nor the buttons are touched while the
    // panel is being destroyed.
    if (flags->abortRequested.load()) return;
    QMetaObject::invokeMethod(
        this,
        [this, rows, lacking, buttons, then] {
          if (worker_.joinable()) worker_.join();
          for (std::size_t i = 0; i < rows->size(); ++i) {
            // rows and lacking are parallel: if rows 0 and 3 lacked a title, lacking[1] goes back
            // to conversions_[3]. The ticks may have changed since, which does not matter for
            // storing.
            if ((*rows)[i] < conversions_.size()) conversions_[(*rows)[i]] = (*lacking)[i];
          }
          for (QPushButton* button : buttons) button->setEnabled(true);
          // Cleared before the callback, which may write a notice of its own. The callback runs
          // whether or not every detail was found.
          notice_->clear();
          then();
        },
        Qt::QueuedConnection);
  });
}

void ConvertPanel::SetShareTemplateFolder(std::string folder) {
  templateFolder_ = std::move(folder);
  LoadTemplates();
}

// Refills the list from scratch, so templates_ and the combo box keep the same order and an index
// into one fits the other.
void ConvertPanel::LoadTemplates() {
  std::vector<std::string> skipped;
  templates_ = templateFolder_.empty() ? convert::DefaultShareTemplates()
                                       : convert::LoadShareTemplates(templateFolder_, &skipped);
  // The choice is remembered by name, since positions can shift when files come or go.
  const QString current = template_->currentText();
  template_->clear();
  for (const convert::ShareTemplate& t : templates_) template_->addItem(Utf8(t.name));
  // findText gives -1 when the chosen template is gone, and the first entry is selected then.
  template_->setCurrentIndex(std::max(0, template_->findText(current)));
  if (!skipped.empty()) {
    QStringList names;
    for (const std::string& name : skipped) names << Utf8(name);
    notice_->setText(
        U("这些分享模板文件太大或读不出来，没有列出：%1。模板文件要小于 64 KB。").arg(names.join(U("、"))));
  }
}

void ConvertPanel::showEvent(QShowEvent* event) {
  LoadTemplates();
  QWidget::showEvent(event);
}

void ConvertPanel::CopyResult() {
  PutOnClipboard(output_->toPlainText());
}

// Clearing the offer makes a second click on the same message do nothing.
void ConvertPanel::AcceptOffer() {
  if (offer_.isEmpty()) return;
  PutOnClipboard(offer_);
  offer_.clear();
}

void ConvertPanel::PutOnClipboard(const QString& text) {
  // Set before setText because the change signal can arrive during that call, and
  // ClipboardChanged() must already recognise the text.
  ownClipboard_ = text;  // not converted again when the clipboard tells of it
  QApplication::clipboard()->setText(text);
}

void ConvertPanel::ClipboardChanged() {
  // A text copied while a job is running is passed over, not queued.
  if (!watch_->isChecked() || Converting()) return;
  const QString text = QApplication::clipboard()->text();
  if (text.isEmpty() || text == ownClipboard_) return;
  // Ordinary copied text without any material stops here, so the input box is overwritten just for
  // text that can be converted.
  if (convert::FindMaterials(convert::ConversionText(text.toStdString())).empty()) return;
  input_->setPlainText(text);
  // Set before Start(), and Show() consumes it. If Start() gave up, for example over an unusable
  // setup, no Show() will follow, so the line after it takes the mark back.
  fromClipboard_ = true;
  Start();
  if (!Converting()) fromClipboard_ = false;
}

void ConvertPanel::CopyRow(int row) {
  QStringList cells;
  // Relies on Show() having put an item into every column of the row. The tabs let the row paste
  // into spreadsheet cells.
  for (int column = 0; column < kColumns; ++column) cells << table_->item(row, column)->text();
  PutOnClipboard(cells.join(QLatin1Char('\t')));
}

}  // namespace quellix
