#include "gui/app/TForm1.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>

#include "gui/app/GbkText.h"
#include "core/fields/ItemFields.h"
#include "core/settings/AppPaths.h"

namespace quellix {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(QString::fromUtf8(ApplicationTitle()));

  auto* tabs = new QTabWidget(this);
  listshow_ = new QTreeWidget(tabs);
  listshow_->setObjectName(QStringLiteral("listshow"));
  listshow_->setRootIsDecorated(false);
  listshow_->setSelectionMode(QAbstractItemView::ExtendedSelection);

  const std::vector<ColumnHeader> columns = StartColumns();
  QStringList captions;
  for (const ColumnHeader& column : columns) captions << FromGbk(column.caption);
  listshow_->setHeaderLabels(captions);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const int width = columns[static_cast<std::size_t>(c)].width;
    listshow_->setColumnHidden(c, width == 0);
    if (width > 0) listshow_->setColumnWidth(c, width);
  }
  tabs->addTab(listshow_, QString::fromUtf8("淘客数据采集"));
  setCentralWidget(tabs);
  resize(1000, 600);
}

}  // namespace quellix
