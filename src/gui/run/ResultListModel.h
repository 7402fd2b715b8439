#pragma once

// The rows of the result list listshow: one ItemRow per collected item, shown
// as a tick column and the 24 field columns of the catalogue. The column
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
  explicit ResultListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Rows in display order. The highlight flags are those last synchronised
  // by the view (ResultListView::Rows()).
  const std::vector<ItemRow>& Rows() const { return rows_; }
  std::vector<ItemRow>& MutableRows() { return rows_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const ItemRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  // Appends one row at the end (the only change a run makes).
  void AppendRow(ItemRow row);
  void Clear();
  // Removes every row for which remove(row, index) is true.
  void RemoveRowsWhere(const std::function<bool(const ItemRow&, int)>& remove);
  // Sets the tick of every row for which the function gives a value.
  void SetTicks(const std::function<bool(const ItemRow&, int)>& newTick);
  void SetTicked(int row, bool ticked);
  int TickedCount() const;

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
  std::vector<ColumnHeader> columns_;
};

}  // namespace quellix
