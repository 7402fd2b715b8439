#pragma once

// The rows of the result list listshow: one ItemRow per collected item, shown
// as a tick column, the field columns of the catalogue and the link kind. The ticks are
// the list's own, kept beside the rows; the highlight is the view's
// selection. The column
// captions, widths and alignments are the list's ColumnHeaders, which the
// control centre's field boxes switch. Cells are GBK; they become QString only
// when shown.

#include <QAbstractTableModel>

#include <functional>
#include <vector>

#include "core/fields/ItemFields.h"

namespace quellix {

class ResultListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // After the field columns: "链接类型", what the row's promotion link is
  // (推广链接 / 搜索链接 / 券链接). It is the list's own, worked out from the
  // row when shown: no field, no export and no template has it.
  static constexpr int kLinkKindColumn = kColumnCount;
  static constexpr int kListColumnCount = kColumnCount + 1;

  explicit ResultListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Rows in display order.
  const std::vector<ItemRow>& Rows() const { return rows_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const ItemRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  // Appends one row at the end, ticked or not (a run's rows come ticked).
  // The row takes the next position of the run (NextPosition).
  void AppendRow(ItemRow row, bool ticked);
  void Clear();
  // Clears the list for a run: the rows appended next take the positions 0, 1, ...
  void StartRun();
  // The position the next row appended takes: the order in which the run
  // listed its rows, which sorting and removing rows do not change.
  std::size_t NextPosition() const { return nextPosition_; }
  // The tick of each position of the run so far; a row no longer in the
  // list (removed, cleared) counts as not ticked.
  std::vector<char> TicksByPosition() const;
  // Removes every row for which remove(index) is true.
  void RemoveRowsWhere(const std::function<bool(int)>& remove);
  // Sets the tick of every row to newTick(its tick, its index).
  void SetTicks(const std::function<bool(bool, int)>& newTick);
  void SetTicked(int row, bool ticked);
  bool IsTicked(int row) const { return ticks_[static_cast<std::size_t>(row)] != 0; }
  int TickedCount() const;
  // The positions of the ticked rows in display order.
  std::vector<std::size_t> TickedPositions() const;

  // Orders the rows with CompareRows for list column `column` (1-24); the
  // selection travels with its rows.
  void Sort(int column, bool ascending);

  const std::vector<ColumnHeader>& Columns() const { return columns_; }
  // Replaces the captions, widths and alignments; columnsChanged() follows.
  void SetColumns(std::vector<ColumnHeader> columns);

 Q_SIGNALS:
  void columnsChanged();

 private:
  std::vector<ItemRow> rows_;
  std::vector<char> ticks_;             // one per row: ticked or not
  std::vector<std::size_t> positions_;  // one per row: its position in the run
  std::size_t nextPosition_ = 0;
  std::vector<ColumnHeader> columns_;
};

}  // namespace quellix
