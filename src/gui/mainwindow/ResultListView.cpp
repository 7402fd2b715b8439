/*
 * Shows the result model in a table and gathers the layout work that a stream of appended rows
 * would cause. An append at the end of the model reaches RowsAppended, which starts a timer; while
 * it runs, the layout and scroll overrides just note what was asked, and FlushAppends carries it
 * out. A removal, reset or layout change of the model flushes early. A delegate paints cells with
 * shortened text kept by row and column, and drops it when row numbers or texts may have changed.
 * Mouse and key handlers turn input into signals.
 */
#include "gui/mainwindow/ResultListView.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "gui/run/ResultListModel.h"

namespace quellix {

namespace {
constexpr int kRowHeight = 21;
// Time between two layouts of the list while rows are being appended.
constexpr int kAppendIntervalMs = 40;
constexpr qsizetype kMaxCachedCells = 8192;
// The column "链接类型" after the fields: wide enough for "推广链接".
constexpr int kLinkKindColumnWidth = 70;

// Paints cells as the standard delegate does, with the shortened text of each
// cell kept until the model's rows or cells change (the key holds the width
// the text was shortened for and the font's metrics stay those of the view).
class ElidedTextDelegate final : public QStyledItemDelegate {
 public:
  explicit ElidedTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  // The cache knows a cell just by its row and column number, so a model change that can renumber
  // cells or alter their text has to empty it, or old text would be painted.
  void Watch(QAbstractItemModel* model) {
    const auto clear = [this] { cache_.clear(); };
    connect(model, &QAbstractItemModel::modelReset, this, clear);
    connect(model, &QAbstractItemModel::layoutChanged, this, clear);
    connect(model, &QAbstractItemModel::rowsRemoved, this, clear);
    // Rows added at the end leave the others where they were.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this, model](const QModelIndex&, int, int last) {
      // With 10 rows after the insert, last = 9 is an append and the cache stays; last = 4 pushed
      // five older rows down, so their numbers now belong to other cells.
      if (last + 1 < model->rowCount()) cache_.clear();
    });
    connect(model, &QAbstractItemModel::rowsMoved, this, clear);
    connect(model, &QAbstractItemModel::columnsInserted, this, clear);
    connect(model, &QAbstractItemModel::columnsRemoved, this, clear);
    connect(model, &QAbstractItemModel::dataChanged, this, clear);
    connect(model, &QAbstractItemModel::headerDataChanged, this, clear);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!opt.text.isEmpty()) {
      const QStyle* style = opt.widget != nullptr ? opt.widget->style() : nullptr;
      if (style != nullptr) {
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        // The style leaves a margin on either side of the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const int width = textRect.width() - 2 * margin;
        // Row in the upper 32 bits, column in the lower: row 2, column 3 gives 2 * 4294967296 + 3
        // = 8589934595.
        const quint64 key =
            (static_cast<quint64>(static_cast<quint32>(index.row())) << 32) | static_cast<quint32>(index.column());
        // A few screens of cells; scrolled-away cells are shortened again.
        if (cache_.size() > kMaxCachedCells && !cache_.contains(key)) cache_.clear();
        // Taken after the possible clear above, which would leave the reference dangling. A fresh
        // entry starts with width -1 and so gets its text below; a resized column differs in width
        // and is shortened again without emptying the cache.
        Entry& entry = cache_[key];
        if (entry.width != width) {
          entry.width = width;
          entry.text = opt.fontMetrics.elidedText(opt.text, opt.textElideMode, width);
        }
        opt.text = entry.text;
        // The text already fits, so the style need not measure and shorten it once more.
        opt.textElideMode = Qt::ElideNone;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
      }
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  struct Entry {
    int width = -1;
    QString text;
  };
  // Mutable because paint() is const but fills it.
  mutable QHash<quint64, Entry> cache_;
};
}  // namespace

ResultListView::ResultListView(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("listshow"));
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSortingEnabled(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(kRowHeight);
  // Fixed keeps the user from dragging rows to another height.
  rows->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* columns = horizontalHeader();
  columns->setSectionsClickable(true);
  columns->setHighlightSections(false);
  columns->setSortIndicatorShown(false);
  columns->setStretchLastSection(false);
  columns->setMinimumSectionSize(1);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // The highlight stays visible when the list loses the focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(colours);

  setItemDelegate(new ElidedTextDelegate(this));
  appendTimer_.setSingleShot(true);
  connect(&appendTimer_, &QTimer::timeout, this, &ResultListView::FlushAppends);
}

void ResultListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (appending_) {
    // Held as a persistent index: it follows its row when others are inserted or removed before
    // the flush, and turns invalid if the row itself goes, which drops the scroll.
    pendingScroll_ = index;
    pendingHint_ = hint;
    return;
  }
  QTableView::scrollTo(index, hint);
}

void ResultListView::doItemsLayout() {
  if (appending_) {
    layoutPending_ = true;
    return;
  }
  QTableView::doItemsLayout();
}

void ResultListView::RowsAppended() {
  rowsSinceFlush_ = true;
  if (!appending_) {
    appending_ = true;
    appendTimer_.start(kAppendIntervalMs);
  }
}

// Runs on the timer and, through SetListModel, at once on other model changes. Rows arriving at 0
// and 10 ms are laid out at 40 ms and the timer starts again; if none came by 80 ms, more is false
// and layouts are immediate again.
void ResultListView::FlushAppends() {
  appendTimer_.stop();
  const bool more = rowsSinceFlush_;
  rowsSinceFlush_ = false;
  // Rows still arriving: gather again for the next 40 ms.
  appending_ = false;
  // appending_ is false by now, so calls the base class makes back into the overrides are carried
  // out, not gathered. The layout goes before the scroll, which needs the new row's position.
  if (layoutPending_) {
    layoutPending_ = false;
    QTableView::doItemsLayout();
  }
  if (pendingScroll_.isValid()) {
    const QModelIndex index = pendingScroll_;
    pendingScroll_ = QPersistentModelIndex();
    QTableView::scrollTo(index, pendingHint_);
  }
  if (more) {
    appending_ = true;
    appendTimer_.start(kAppendIntervalMs);
  }
}

void ResultListView::SetListModel(ResultListModel* model) {
  model_ = model;
  setModel(model);
  // The delegate has no Q_OBJECT macro, so qobject_cast cannot be used on it.
  if (auto* delegate = dynamic_cast<ElidedTextDelegate*>(itemDelegate())) delegate->Watch(model);
  connect(model, &QAbstractItemModel::rowsInserted, this, [this, model](const QModelIndex&, int, int last) {
    if (last + 1 == model->rowCount()) RowsAppended();
  });
  // Anything but an append is laid out at once, with what was gathered.
  const auto flush = [this] {
    if (appending_) FlushAppends();
  };
  connect(model, &QAbstractItemModel::modelReset, this, flush);
  connect(model, &QAbstractItemModel::layoutChanged, this, flush);
  connect(model, &QAbstractItemModel::rowsRemoved, this, flush);
  connect(model, &ResultListModel::columnsChanged, this, &ResultListView::ApplyColumnWidths);
  ApplyColumnWidths();
  setColumnWidth(ResultListModel::kLinkKindColumn, kLinkKindColumnWidth);
}

void ResultListView::ApplyColumnWidths() {
  if (model_ == nullptr) return;
  const std::vector<ColumnHeader>& columns = model_->Columns();
  appliedWidths_.resize(columns.size(), -1);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    int width = columns[static_cast<std::size_t>(c)].width;
    // The title column shows a readable part of a title.
    if (c == kTitleColumn && width > 0) width = qMax(width, kTitleColumnWidth);
    int& applied = appliedWidths_[static_cast<std::size_t>(c)];
    // Compares with the width last taken from the model, not the one on screen: a column applied
    // at 80 and dragged to 120 stays at 120 while the model still says 80.
    if (width == applied) continue;
    applied = width;
    if (width <= 0) {
      setColumnHidden(c, true);
    } else {
      setColumnHidden(c, false);
      setColumnWidth(c, width);
    }
  }
}

// Only the height decides the row, so a point right of the last column still hits one. The initial
// mouse position (-1, -1) gives -1, as does a point below the last row.
int ResultListView::RowAt(QPoint pos) const {
  if (pos.x() < 0 || pos.y() < 0) return -1;
  return rowAt(pos.y());
}

std::vector<int> ResultListView::HighlightedRows() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr) return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // selectedRows() promises no order, so the rows are sorted here.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ResultListView::mousePressEvent(QMouseEvent* event) {
  // Stored before the base class changes the selection, so slots called from there already see
  // this press.
  mousePos_ = event->position().toPoint();
  QTableView::mousePressEvent(event);
}

void ResultListView::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) Q_EMIT listClicked();
}

// The base class is not called, so its own double-click handling does not run. The release that
// follows still arrives: a left double-click emits listClicked, listDoubleClicked, listClicked.
void ResultListView::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePos_ = event->position().toPoint();
  Q_EMIT listDoubleClicked();
}

void ResultListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
    selectAll();
    return;
  }
  QTableView::keyPressEvent(event);
}

void ResultListView::keyReleaseEvent(QKeyEvent* event) {
  // A held key sends repeated releases; skipping those gives one signal per key stroke.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !event->isAutoRepeat()) {
    Q_EMIT deleteKeyReleased();
    return;
  }
  QTableView::keyReleaseEvent(event);
}

void ResultListView::contextMenuEvent(QContextMenuEvent* event) {
  Q_EMIT contextMenuWanted(event->globalPos());
  event->accept();
}

}  // namespace quellix
