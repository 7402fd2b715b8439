/*
 * The result table: a read-only, row-selecting view that takes its column widths from the model
 * and turns mouse and keyboard input into signals for its owner. SetListModel must come first, as
 * the width and highlight functions do nothing without a model. The selection lives in the view;
 * SyncHighlights copies it into the model's rows when called, not on each change. The last press
 * position is remembered in mousePos_ before any signal goes out.
 */
#include "gui/app/ResultListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

#include "gui/app/ResultListModel.h"

namespace quellix {

namespace {
constexpr int kRowHeight = 21;
}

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
  // With this policy Qt delivers menu requests to contextMenuEvent, where they become a signal.
  setContextMenuPolicy(Qt::DefaultContextMenu);

  QHeaderView* rows = verticalHeader();
  rows->hide();
  // Lowers the style's own minimum, which could otherwise override the fixed row height.
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* columns = horizontalHeader();
  // Headers still report clicks although the view's own sorting is off.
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
}

void ResultListView::SetListModel(ResultListModel* model) {
  model_ = model;
  setModel(model);
  // The model announces column changes after this; the direct call below covers the columns it
  // already has.
  connect(model, &ResultListModel::columnsChanged, this, &ResultListView::ApplyColumnWidths);
  ApplyColumnWidths();
}

void ResultListView::ApplyColumnWidths() {
  if (model_ == nullptr) return;
  const std::vector<ColumnHeader>& columns = model_->Columns();
  // New columns start at -1, so a width of 0 or more differs from it and is applied the first
  // time.
  appliedWidths_.resize(columns.size(), -1);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    int width = columns[static_cast<std::size_t>(c)].width;
    // The title column shows a readable part of a title.
    if (c == kTitleColumn && width > 0) width = qMax(width, kTitleColumnWidth);
    int& applied = appliedWidths_[static_cast<std::size_t>(c)];
    // Only a width that changed in the model is applied, so a column the user has dragged keeps
    // its size when another column changes.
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

int ResultListView::RowAt(QPoint pos) const {
  // Only the left and top edges are checked here; rowAt itself gives -1 below the last row.
  if (pos.x() < 0 || pos.y() < 0) return -1;
  return rowAt(pos.y());
}

std::vector<int> ResultListView::HighlightedRows() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr) return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // The selection model promises no order, so the rows are sorted to give callers list order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ResultListView::SyncHighlights() {
  if (model_ == nullptr) return;
  std::vector<ItemRow>& rows = model_->MutableRows();
  // All marks are cleared first, or rows deselected since the last call would stay marked. View
  // row numbers index the model's rows directly, which relies on the view not reordering them.
  for (ItemRow& row : rows) row.highlighted = false;
  for (int r : HighlightedRows()) rows[static_cast<std::size_t>(r)].highlighted = true;
}

void ResultListView::mousePressEvent(QMouseEvent* event) {
  mousePos_ = event->position().toPoint();
  QTableView::mousePressEvent(event);
}

void ResultListView::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first, so the selection is settled when listeners of listClicked look at
  // it.
  QTableView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) Q_EMIT listClicked();
}

void ResultListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this event in place of the second press, so the position is stored here too. The base
  // class is not called, so its own doubleClicked and activated signals do not fire. The release
  // that follows still emits listClicked with the left button.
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
  // Acting on the release and skipping auto-repeat gives one signal per key stroke, however long
  // the key is held.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !event->isAutoRepeat()) {
    Q_EMIT deleteKeyReleased();
    return;
  }
  QTableView::keyReleaseEvent(event);
}

void ResultListView::contextMenuEvent(QContextMenuEvent* event) {
  Q_EMIT contextMenuWanted(event->globalPos());
  // Accepting the event keeps it from travelling on to the parent widget.
  event->accept();
}

}  // namespace quellix
