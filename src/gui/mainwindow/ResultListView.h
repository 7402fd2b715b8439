#pragma once

// The view of the result list (object name "listshow"): grid lines, 21-pixel
// rows, whole-row highlighting of several rows at once that stays visible
// without the focus, a tick box in column 0. It reports the list's events to
// the main window, which carries out the commands.
//
// While rows are being appended at the end (a run), laying the list out and
// bringing the new row into view would repaint the whole list for every row:
// from the first such row until 40 ms pass without one, the layout and the
// scrollTo calls are gathered and carried out together every 40 ms, so the
// list repaints at most about 25 times a second however fast rows arrive.
// Cells paint their shortened ("…") text from a cache that lives until the
// rows, the cells or the column widths change.

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableView>
#include <QTimer>

#include <vector>

namespace quellix {

class ResultListModel;

class ResultListView : public QTableView {
  Q_OBJECT

 public:
  // The title column (field 0) opens this wide, wider than the catalogue's width.
  static constexpr int kTitleColumn = 1;
  static constexpr int kTitleColumnWidth = 240;

  explicit ResultListView(QWidget* parent = nullptr);

  void SetListModel(ResultListModel* model);
  ResultListModel* ListModel() const { return model_; }

  // The point of the last mouse press in the list, in viewport coordinates.
  QPoint MousePos() const { return mousePos_; }
  void SetMousePos(QPoint pos) { mousePos_ = pos; }
  // The row under a viewport point, or -1.
  int RowAt(QPoint pos) const;
  // The highlighted rows in ascending order.
  std::vector<int> HighlightedRows() const;
  // Sets the list's columns from the model's ColumnHeaders (width 0 hides).
  // Only columns whose catalogue width changed are touched, so widths the
  // user dragged stay as they are.
  void ApplyColumnWidths();

  // As QTableView's; while rows are being appended, gathered (the last
  // request wins) and carried out with the next layout.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void doItemsLayout() override;
  // Carries out a gathered layout and scrollTo now, if one waits.
  void FlushAppends();

 Q_SIGNALS:
  void listClicked();        // after every click in the list
  void listDoubleClicked();  // after a double-click
  void deleteKeyReleased();  // Delete or Backspace released
  void contextMenuWanted(QPoint globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ResultListModel* model_ = nullptr;
  QPoint mousePos_{-1, -1};
  std::vector<int> appliedWidths_;
  void RowsAppended();

  QTimer appendTimer_;
  bool appending_ = false;       // rows came at the end within the last 40 ms
  bool rowsSinceFlush_ = false;  // rows came since the last gathered layout
  bool layoutPending_ = false;
  QPersistentModelIndex pendingScroll_;
  ScrollHint pendingHint_ = EnsureVisible;
};

}  // namespace quellix
