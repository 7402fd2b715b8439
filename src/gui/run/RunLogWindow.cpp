#include "gui/run/RunLogWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text/SafeFile.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/ScreenFit.h"

namespace quellix {
namespace {

constexpr int kLogWindowWidth = 720;
constexpr int kLogWindowHeight = 360;

// "第 7 个商品", or empty for a failure that is not one item's; an item
// whose promotion link became a search link is named by its title too:
// "第 7 个商品「标题」".
QString ItemText(const RunLogEntry& e) {
  if (e.item <= 0) return {};
  QString text = U("第 %1 个商品").arg(e.item);
  if (e.fallback == RunFallback::SearchLink && !e.detail.empty()) text += U("「") + FromGbk(e.detail) + U("」");
  return text;
}

// The entries by item number (a parallel run logs them as its items finish);
// failures that are no one item's come first.
std::vector<RunLogEntry> EntriesInItemOrder(const RunLog& log) {
  std::vector<RunLogEntry> entries = log.Entries();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const RunLogEntry& a, const RunLogEntry& b) { return a.item < b.item; });
  return entries;
}

}  // namespace

bool TellRunEnd(QWidget* owner, const QString& text, const RunLog& log) {
  if (log.Empty()) {
    Messages().Information(owner, ApplicationCaption(), text);
    return false;
  }
  return Messages().InformationWithChoice(owner, ApplicationCaption(),
                                          text + QLatin1Char('\n') + FromGbk(log.ChineseSummary()), U("查看日志"));
}

RunLogWindow::RunLogWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("TRunLog"));
  setWindowTitle(U("采集日志"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("m_logsummary"));
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary_);

  list_ = new QTableWidget(0, 5, this);
  list_->setObjectName(QStringLiteral("m_loglist"));
  list_->setHorizontalHeaderLabels({U("商品"), U("页面"), U("地址"), U("原因"), U("替代办法")});
  list_->verticalHeader()->hide();
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setWordWrap(false);
  list_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  layout->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* copy = new QPushButton(U("复制"), this);
  copy->setObjectName(QStringLiteral("m_logcopy"));
  auto* save = new QPushButton(U("保存…"), this);
  save->setObjectName(QStringLiteral("m_logsave"));
  auto* close = new QPushButton(U("关闭"), this);
  close->setObjectName(QStringLiteral("m_logclose"));
  connect(copy, &QPushButton::clicked, this, [this] { CopyText(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveText(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  buttons->addWidget(copy);
  buttons->addWidget(save);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(kLogWindowWidth, kLogWindowHeight);
}

void RunLogWindow::ShowLog(const RunLog& log) {
  log_ = log;
  QString summary = FromGbk(log_.ChineseSummary());
  for (const std::string& note : log_.Notes()) summary += QLatin1Char('\n') + FromGbk(note);
  summary_->setText(summary);
  const std::vector<RunLogEntry> entries = EntriesInItemOrder(log_);
  list_->setRowCount(static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RunLogEntry& e = entries[i];
    const int row = static_cast<int>(i);
    const QString cells[] = {ItemText(e), FromGbk(RunStepCaption(e.step)), FromGbk(e.address),
                             FromGbk(RunFailureCaption(e.failure, e.status)), FromGbk(RunFallbackCaption(e.fallback))};
    for (int column = 0; column < 5; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      item->setToolTip(cells[column]);
      list_->setItem(row, column, item);
    }
  }
  list_->resizeColumnsToContents();
  list_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  if (!shown_) {
    // Where it was at an earlier start, fitted onto today's screens.
    const QRect place = OpenPlace(savedPlace_, QRect(pos(), size()), ScreenAreas());
    resize(place.size());
    move(place.topLeft());
    shown_ = true;
  } else {
    // Beside an owner that is partly off the screens, or where a screen was:
    // on the primary screen, sized to fit.
    setGeometry(FitOnScreens(geometry(), ScreenAreas()));
  }
  show();
  raise();
  activateWindow();
}

QRect RunLogWindow::Place() const {
  return shown_ ? QRect(pos(), size()) : savedPlace_;
}

QRect RunLogWindow::OpenPlace(const QRect& saved, const QRect& current, const std::vector<QRect>& areas) {
  const bool usable = saved.width() >= kMinimumWidth && saved.height() >= kMinimumHeight;
  return FitOnScreens(usable ? saved : current, areas);
}

QString RunLogWindow::LogText(const RunLog& log) {
  QString text = FromGbk(log.ChineseSummary()) + QLatin1Char('\n');
  for (const RunLogEntry& e : EntriesInItemOrder(log)) {
    QString line = ItemText(e);
    if (!line.isEmpty()) line += U("：");
    line += FromGbk(RunStepCaption(e.step));
    if (!e.address.empty()) line += QLatin1Char(' ') + FromGbk(e.address);
    line += U("：") + FromGbk(RunFailureCaption(e.failure, e.status));
    if (e.fallback != RunFallback::None) line += U("；") + FromGbk(RunFallbackCaption(e.fallback));
    text += line + QLatin1Char('\n');
  }
  for (const std::string& note : log.Notes()) text += FromGbk(note) + QLatin1Char('\n');
  return text;
}

void RunLogWindow::CopyText() {
  QApplication::clipboard()->setText(Text());
}

void RunLogWindow::SaveText() {
  SaveFileRequest request;
  request.title = U("保存采集日志");
  request.filters = QStringList{U("文本文件 (*.txt)")};
  request.defaultSuffix = QStringLiteral("txt");
  const std::optional<SaveFileAnswer> answer = Messages().SaveFile(this, request);
  if (!answer || answer->fileName.isEmpty()) return;
  std::string error;
  if (!WriteFileSafely(QFile::encodeName(answer->fileName).toStdString(), Text().toStdString(), &error)) {
    Messages().Information(this, ApplicationCaption(), QFile::decodeName(QByteArray::fromStdString(error)));
  }
}

}  // namespace quellix
