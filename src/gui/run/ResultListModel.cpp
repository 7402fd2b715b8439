#include "gui/run/ResultListModel.h"

#include <algorithm>
#include <numeric>

#include "core/collect/LinkKind.h"
#include "gui/common/GbkText.h"

namespace quellix {
namespace {

// Long cells (descriptions, review pages) are shown cut: the list shows one
// line of each cell anyway, and converting megabytes on every paint would make
// scrolling slow.
constexpr std::size_t kShownBytes = 1024;

std::string_view ShownPart(const std::string& cell) {
  if (cell.size() <= kShownBytes) return cell;
  // Cut at a character boundary: GBK lead bytes are 0x81 to 0xFE.
  std::size_t i = 0;
  while (i < kShownBytes) {
    const auto byte = static_cast<unsigned char>(cell[i]);
    const std::size_t step = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
    if (i + step > kShownBytes) break;
    i += step;
  }
  return std::string_view(cell).substr(0, i);
}

Qt::Alignment AlignmentOf(Align align) {
  return (align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

ResultListModel::ResultListModel(QObject* parent) : QAbstractTableModel(parent), columns_(StartColumns()) {}

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kListColumnCount;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowCount()) return {};
  const ItemRow& row = Row(index.row());
  const int column = index.column();
  if (column == 0) {
    if (role == Qt::CheckStateRole) return IsTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (column == kLinkKindColumn) {
    if (role == Qt::DisplayRole) return FromGbk(LinkKindCaption(LinkKindOf(row)));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(Align::Centre));
    return {};
  }
  const std::string& cell = row.cells[FieldAt(static_cast<std::size_t>(column - 1))];
  switch (role) {
    case Qt::DisplayRole:
      return FromGbk(ShownPart(cell));
    case Qt::ToolTipRole:
      return cell.empty() || cell.size() > kShownBytes ? QVariant() : QVariant(FromGbk(cell));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(columns_[static_cast<std::size_t>(column)].align));
    default:
      return {};
  }
}

bool ResultListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= RowCount()) return false;
  SetTicked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kListColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (section == kLinkKindColumn) {
    if (role == Qt::DisplayRole) return U("链接类型");
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(Align::Centre));
    return {};
  }
  const ColumnHeader& header = columns_[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return FromGbk(header.caption);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(header.align));
  return {};
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) result |= Qt::ItemIsUserCheckable;
  return result;
}

void ResultListModel::AppendRow(ItemRow row, bool ticked) {
  const int at = RowCount();
  beginInsertRows(QModelIndex(), at, at);
  rows_.push_back(std::move(row));
  ticks_.push_back(ticked ? 1 : 0);
  positions_.push_back(nextPosition_++);
  endInsertRows();
}

void ResultListModel::Clear() {
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  ticks_.clear();
  positions_.clear();
  endResetModel();
}

void ResultListModel::StartRun() {
  Clear();
  nextPosition_ = 0;
}

std::vector<char> ResultListModel::TicksByPosition() const {
  std::vector<char> ticks(nextPosition_, 0);
  for (std::size_t r = 0; r < positions_.size(); ++r) ticks[positions_[r]] = ticks_[r];
  return ticks;
}

void ResultListModel::RemoveRowsWhere(const std::function<bool(int)>& remove) {
  // From the end, one contiguous run of rows at a time.
  int row = RowCount() - 1;
  while (row >= 0) {
    if (!remove(row)) {
      --row;
      continue;
    }
    const int last = row;
    while (row - 1 >= 0 && remove(row - 1)) --row;
    beginRemoveRows(QModelIndex(), row, last);
    rows_.erase(rows_.begin() + row, rows_.begin() + last + 1);
    ticks_.erase(ticks_.begin() + row, ticks_.begin() + last + 1);
    positions_.erase(positions_.begin() + row, positions_.begin() + last + 1);
    endRemoveRows();
    --row;
  }
}

void ResultListModel::SetTicks(const std::function<bool(bool, int)>& newTick) {
  for (int r = 0; r < RowCount(); ++r) ticks_[static_cast<std::size_t>(r)] = newTick(IsTicked(r), r) ? 1 : 0;
  if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(RowCount() - 1, 0), {Qt::CheckStateRole});
}

void ResultListModel::SetTicked(int row, bool ticked) {
  if (row < 0 || row >= RowCount()) return;
  ticks_[static_cast<std::size_t>(row)] = ticked ? 1 : 0;
  Q_EMIT dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

int ResultListModel::TickedCount() const {
  return static_cast<int>(std::count(ticks_.begin(), ticks_.end(), 1));
}

std::vector<std::size_t> ResultListModel::TickedPositions() const {
  std::vector<std::size_t> positions;
  for (std::size_t r = 0; r < ticks_.size(); ++r) {
    if (ticks_[r] != 0) positions.push_back(r);
  }
  return positions;
}

void ResultListModel::Sort(int column, bool ascending) {
  if (column < 1 || column >= kColumnCount) return;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return CompareRows(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)], column, ascending) < 0;
  });
  std::vector<ItemRow> sorted;
  sorted.reserve(rows_.size());
  std::vector<char> sortedTicks;
  sortedTicks.reserve(ticks_.size());
  std::vector<std::size_t> sortedPositions;
  sortedPositions.reserve(positions_.size());
  std::vector<int> newRowOf(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(std::move(rows_[static_cast<std::size_t>(order[i])]));
    sortedTicks.push_back(ticks_[static_cast<std::size_t>(order[i])]);
    sortedPositions.push_back(positions_[static_cast<std::size_t>(order[i])]);
    newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  }
  rows_ = std::move(sorted);
  ticks_ = std::move(sortedTicks);
  positions_ = std::move(sortedPositions);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before) {
    after.append(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
  }
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultListModel::SetColumns(std::vector<ColumnHeader> columns) {
  columns_ = std::move(columns);
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  Q_EMIT columnsChanged();
}

}  // namespace quellix
