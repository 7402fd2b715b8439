// The main window, the result list and the control centre, driven by object
// name: start-up state, tabs and control centre, list commands, sorting,
// copying, the context menu, key filters, field boxes and config.ini.

#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include "GuiTestSupport.h"
#include "core/settings/AppPaths.h"
#include "core/text/Gbk.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/GbkText.h"
#include "gui/common/ScreenFit.h"
#include "gui/common/Startup.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/ResultListView.h"
#include "gui/program/QuitSignals.h"
#include "gui/run/ResultListModel.h"
#include "gui/run/RunLogWindow.h"

using namespace quellix;

namespace {

// Object names of the button bar over the list. Del follows the ticks and goes off whenever
// nothing is ticked; the other four depend on how the list was emptied, which the tests below tell
// apart.
const char* const kListButtons[] = {"All", "Inverse", "Cancel", "Del", "Clear"};
// View columns are not field indexes: column 0 holds the tick, so the column of a field has to
// come from ColumnOf.
const int kShopLinkColumn = ColumnOf(ItemField::ShopPromotionLink);

// Puts rows in the model without a collection run, then switches on the bar and refreshes the
// counter, since the tests read both straight afterwards. Rows are appended, so a second call adds
// to what is still listed.
void Fill(MainWindow* form, const std::vector<ListRow>& rows) {
  for (const ListRow& listed : rows) form->Model()->AppendRow(listed.row, listed.ticked);
  form->EnableListButtons(true);
  form->UpdateCounter();
}

// Rows 1 and 3 are ticked, which makes the counter read 2/5. The five rows hold the same text, so
// a test can tell them apart by index and tick but not by content; the sorting test brings rows of
// its own.
std::vector<ListRow> FiveRowsTwoTicked() {
  std::vector<ListRow> rows;
  for (int i = 0; i < 5; ++i) {
    rows.push_back(
        MakeRow({{ItemField::Title, "商品"}, {ItemField::Price, "1 元"}, {ItemField::ItemUrl, "http://item.example/1"}},
                i == 1 || i == 3));
  }
  return rows;
}

void ClickHeader(ResultListView* list, int column) {
  // The click goes to the header's viewport, the widget that receives mouse events in an item
  // view. sectionViewportPosition already allows for horizontal scrolling, and the middle of the
  // section keeps clear of the edges, where a press would start a resize instead of a sort.
  QHeaderView* header = list->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Presses in column 1, away from the tick in column 0. The press is what chooses the row the Copy
// and Open actions work on, so a test calls this before triggering them.
void PressOnRow(ResultListView* list, int row, Qt::MouseButton button = Qt::LeftButton) {
  const QPoint at = list->visualRect(list->model()->index(row, 1)).center();
  QTest::mousePress(list->viewport(), button, Qt::NoModifier, at);
  QTest::mouseRelease(list->viewport(), button, Qt::NoModifier, at);
}

// The model keeps its cells as GBK bytes, hence the conversion before a comparison with a QString.
// The row is the model's current one, so after a sort this reads the cell at its new place.
QString CellText(MainWindow* form, int row, ItemField field) {
  return FromGbk(form->Model()->Row(row).cells[field]);
}

// Two screen layouts as QTest data, "primary" and "second": a wide primary
// screen with a small one to its right, and a small primary screen with a
// tall one above it.
void TwoScreens() {
  // Shared by two data functions, so the column names must match the QFETCH names in both tests.
  // The first rectangle stands for the primary screen and is passed first in the list of areas.
  QTest::addColumn<QRect>("primary");
  QTest::addColumn<QRect>("second");
  // The second screen starts at x 1920, directly after the primary one's last pixel column 1919,
  // so a window can lie across both.
  QTest::newRow("wide and small") << QRect(0, 0, 1920, 1040) << QRect(1920, 0, 1280, 984);
  // The second screen covers y -1920 to -41 and is larger than the primary one in both directions.
  // A size that fits it may therefore still have to be cut for the primary screen, and negative
  // coordinates are valid places here.
  QTest::newRow("small and tall above") << QRect(0, 0, 1024, 728) << QRect(0, -1920, 1080, 1880);
}

}  // namespace

// Qt Test calls the private slots one by one, with init before and cleanup after each, and once
// more for each data row where a slot has a _data partner. Each test thus gets its own empty
// program folder and message recorder. The program itself is started by the test, because some
// write config.ini first, some start it twice and some need no window.
class WindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Prepares the recorder and the folder but no windows. The new folder has no config.ini, so a
  // plain Start() behaves as a first start.
  void init() {
    messages_ = std::make_unique<RecordingMessages>();
    dir_ = std::make_unique<TempProgramDir>();
    QVERIFY(dir_->IsValid());
  }

  void cleanup() {
    // The program goes first, while its folder and the message recorder still exist, because
    // destroying the windows may still use them. After a test that never started a program the
    // reset does nothing.
    program_.reset();
    dir_.reset();
    messages_.reset();
  }

  void startUpState() {
    Start();
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    // The control centre opens from the event loop after the start, so both its visibility and its
    // activation are waited for rather than checked at once.
    QTRY_VERIFY(centre->isVisible());
    QTRY_VERIFY(centre->isActiveWindow());
    QCOMPARE(form->windowTitle(), MainWindow::ProductLine());
    QVERIFY(!Find<QPushButton>(form, "m_showcond")->isEnabled());
    QVERIFY(Find<QPushButton>(form, "help")->isEnabled());
    for (const char* name : kListButtons) QVERIFY2(!Find<QPushButton>(form, name)->isEnabled(), name);
    // The counter reads ticked rows, then listed rows.
    QCOMPARE(Find<QLabel>(form, "showmsg")->text(), QStringLiteral("0/0"));
    QCOMPARE(Find<QTabWidget>(form, "PageControl1")->currentIndex(), 0);
    ResultListView* list = Find<ResultListView>(form, "listshow");
    QCOMPARE(list->model()->columnCount(), ResultListModel::kListColumnCount);
    // After the fields, the list's own column of the link kind, shown.
    QCOMPARE(list->model()->headerData(ResultListModel::kLinkKindColumn, Qt::Horizontal).toString(), U("链接类型"));
    // The fields take columns 1 to kFieldCount; the link kind lies outside that range and so is
    // not covered by the loop over hidden columns below.
    QVERIFY(!list->isColumnHidden(ResultListModel::kLinkKindColumn));
    QCOMPARE(list->columnWidth(0), 26);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), U(" √"));
    for (int c = 0; c <= 11; ++c) QVERIFY2(!list->isColumnHidden(c), qPrintable(QString::number(c)));
    // The title column is readable; the other columns keep their widths.
    QCOMPARE(list->columnWidth(1), ResultListView::kTitleColumnWidth);
    for (int c = 2; c <= 11; ++c) QCOMPARE(list->columnWidth(c), 80);
    // The optional fields start at column 12 and stay hidden until their box in the control centre
    // is ticked.
    for (int c = 12; c <= kFieldCount; ++c) QVERIFY2(list->isColumnHidden(c), qPrintable(QString::number(c)));
    // The mark in a heading tells whether the field is collected: (√) when it is on, ( ) when it
    // is off.
    QCOMPARE(list->model()->headerData(7, Qt::Horizontal).toString(), U(" 推广量(√)"));
    QCOMPARE(list->verticalHeader()->defaultSectionSize(), 21);
    QVERIFY(list->showGrid());
    // The control centre before the first run.
    QVERIFY(Find<QPushButton>(centre, "start")->isEnabled());
    QVERIFY(!Find<QPushButton>(centre, "Time_out")->isEnabled());
    QVERIFY(!Find<QPushButton>(centre, "Stop")->isEnabled());
    for (const char* name : {"save", "SavePicHTML", "SaveHTML"}) {
      QVERIFY2(!Find<QPushButton>(centre, name)->isEnabled(), name);
    }
    // The format manager needs no rows.
    QVERIFY(Find<QPushButton>(centre, "addformat")->isEnabled());
    QVERIFY(Find<QCheckBox>(centre, "toTray")->isEnabled());
    QCOMPARE(centre->windowTitle(), U("淘客采集控制中心"));
    // Defaults of a first start: five hearts to five golden crowns, one page.
    QCOMPARE(Find<QComboBox>(centre, "m_sc")->currentIndex(), 4);
    // Indexes count from 0, so 4 is the fifth rank and 19 the twentieth.
    QCOMPARE(Find<QComboBox>(centre, "m_ec")->currentIndex(), 19);
    QCOMPARE(Find<QComboBox>(centre, "m_cid")->count(), 94);
    QCOMPARE(Find<QComboBox>(centre, "m_loc")->count(), 64);
    QCOMPARE(Find<QComboBox>(centre, "m_sort")->count(), 9);
    QCOMPARE(Find<QComboBox>(centre, "m_pagesize")->count(), 100);
    // The entry at index n stands for n + 1 pages. The config tests rely on this: index 2 is saved
    // as 2 and shown as 3 pages.
    QCOMPARE(Find<QComboBox>(centre, "m_pagesize")->currentText(), U(" 1 页"));
    QCOMPARE(Find<QComboBox>(centre, "m_sc")->iconSize(), QSize(120, 16));
    // The lists open with their own row counts.
    const std::pair<const char*, int> visibleRows[] = {{"m_cid", 20}, {"m_sort", 10}, {"m_sc", 10},
                                                       {"m_ec", 10},  {"m_loc", 16},  {"m_pagesize", 14}};
    for (const auto& [name, rows] : visibleRows) {
      auto* box = Find<QComboBox>(centre, name);
      // Setting the row count is not enough. A style that answers true to SH_ComboBox_Popup opens
      // the list like a menu and ignores maxVisibleItems, so the hint is checked for each box as
      // well.
      QCOMPARE(box->maxVisibleItems(), rows);
      QStyleOptionComboBox option;
      option.initFrom(box);
      QVERIFY2(!box->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, box), name);
    }
    QVERIFY(Find<QLineEdit>(centre, "m_scom")->alignment() & Qt::AlignHCenter);
    QVERIFY(Find<QLineEdit>(centre, "m_pid")->alignment() & Qt::AlignHCenter);
    // The PID field holds a whole long PID.
    auto* pidEdit = Find<QLineEdit>(centre, "m_pid");
    // The layout gives the field its final width when the window is shown, so the width is not
    // read before that.
    QTRY_VERIFY(centre->isVisible());
    QVERIFY(pidEdit->width() >
            pidEdit->fontMetrics().horizontalAdvance(QStringLiteral("mm_123456789_123456789_123456789")));
    // Fixed fields ticked and disabled, optional ones unticked and enabled.
    QCheckBox* title = Find<QCheckBox>(centre, "title");
    // A fixed field is collected in every run, so its box is ticked and cannot be changed; the
    // optional box checked next is the opposite in both respects.
    QVERIFY(title->isChecked() && !title->isEnabled());
    QCheckBox* volume = Find<QCheckBox>(centre, "volume");
    QVERIFY(!volume->isChecked() && volume->isEnabled());
  }

  void controlCentreFollowsTheFirstTab() {
    // Two kinds of hiding are kept apart here: by a change of tab, which is undone when the first
    // tab returns, and by the user's close, which lasts until the button is pressed.
    Start();
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    QTRY_VERIFY(centre->isVisible());
    auto* tabs = Find<QTabWidget>(form, "PageControl1");
    auto* showCond = Find<QPushButton>(form, "m_showcond");

    // Second tab hides an open control centre, the first shows it again.
    tabs->setCurrentIndex(1);
    // Checked without waiting: the tab change hides and shows the window within the same call.
    QVERIFY(!centre->isVisible());
    tabs->setCurrentIndex(0);
    QVERIFY(centre->isVisible());

    // Closed by the user: stays closed across tab changes until 显示控制中心.
    centre->close();
    QVERIFY(!centre->isVisible());
    QVERIFY(showCond->isEnabled());
    // Going to the second tab and back would reopen a control centre hidden by the tab. After a
    // close by the user it must not.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    QVERIFY(!centre->isVisible());
    QTest::mouseClick(showCond, Qt::LeftButton);
    QVERIFY(centre->isVisible());
    QVERIFY(!showCond->isEnabled());
  }

  // The control centre is a tool window of the main window, of fixed size,
  // opened beside the list; "显示控制中心" is there whenever it is not in front.
  void controlCentreIsOwnedByTheMainWindowAndComesToTheFront() {
    Start();
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    auto* showCond = Find<QPushButton>(form, "m_showcond");
    QTRY_VERIFY(centre->isActiveWindow());
    QCOMPARE(centre->parentWidget(), form);
    // windowType gives the kind without the hint bits, so it can be compared exactly; the hints
    // are tested one by one through windowFlags.
    QCOMPARE(centre->windowType(), Qt::Tool);
    QVERIFY(!(centre->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(centre->windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what makes the window's size fixed.
    QCOMPARE(centre->minimumSize(), centre->maximumSize());
    QVERIFY(!showCond->isEnabled());

    // The main window comes in front: the button offers the control centre again.
    form->activateWindow();
    // Activation is answered by the window system as a later event, and the button follows from
    // that event, so both checks wait.
    QTRY_VERIFY(form->isActiveWindow());
    QTRY_VERIFY(showCond->isEnabled());
    QVERIFY(centre->isVisible());
    QTest::mouseClick(showCond, Qt::LeftButton);
    QTRY_VERIFY(centre->isActiveWindow());
    QVERIFY(!showCond->isEnabled());

    // The first place is beside the main window, not over its list.
    form->move(0, 0);
    // The smallest main window leaves the most room beside it, which makes the side-by-side case
    // more likely on the screen the test runs on.
    form->resize(form->minimumSizeHint());
    // The control centre was already placed when it opened, so the placement is asked for again
    // after the main window has moved.
    centre->PlaceBesideOwner();
    const QRect area = form->screen()->availableGeometry();
    // Which result is right depends on the screen. With room for both frames and 4 pixels more the
    // two must not overlap; on a narrower screen the control centre sits against the right edge
    // and may cover part of the main window.
    if (form->frameGeometry().width() + centre->frameGeometry().width() + 4 <= area.width()) {
      QVERIFY(!centre->frameGeometry().intersects(form->frameGeometry()));
    } else {
      QCOMPARE(centre->frameGeometry().right(), area.right());
    }
    // Holds in both cases: the title bar starts on the screen, so the window can be moved.
    QVERIFY(area.contains(centre->frameGeometry().topLeft()));
  }

  void listButtonsAndCounter() {
    Start();
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    Fill(form, FiveRowsTwoTicked());
    auto* counter = Find<QLabel>(form, "showmsg");
    auto* progress = Find<QProgressBar>(form, "m_progress");
    QCOMPARE(counter->text(), QStringLiteral("2/5"));
    QVERIFY(Find<QPushButton>(form, "Del")->isEnabled());

    QTest::mouseClick(Find<QPushButton>(form, "Cancel"), Qt::LeftButton);
    QCOMPARE(counter->text(), QStringLiteral("0/5"));
    // With no tick left Del is disabled, and a mouse click on a disabled button does nothing. The
    // next step therefore calls ListButtonClicked directly to reach the command's own handling of
    // an empty selection.
    QVERIFY(!Find<QPushButton>(form, "Del")->isEnabled());

    // "删除" with no ticked row removes nothing.
    form->ListButtonClicked(U("删除"));
    QCOMPARE(form->Model()->RowCount(), 5);
    QCOMPARE(counter->text(), QStringLiteral("0/5"));

    QTest::mouseClick(Find<QPushButton>(form, "All"), Qt::LeftButton);
    QCOMPARE(counter->text(), QStringLiteral("5/5"));
    // Of five ticked rows one is taken out, leaving four; reversing them leaves row 0 alone
    // ticked, hence 1/5.
    form->Model()->SetTicked(0, false);
    QTest::mouseClick(Find<QPushButton>(form, "Inverse"), Qt::LeftButton);
    QCOMPARE(counter->text(), QStringLiteral("1/5"));
    QVERIFY(form->Model()->IsTicked(0));

    // "清空" answered No changes nothing.
    progress->setRange(0, 40);
    // A value in the middle of the range shows whether the bar was touched: it must still be 17
    // after No and 0 after Yes.
    progress->setValue(17);
    messages_->AnswerNext(false);
    QTest::mouseClick(Find<QPushButton>(form, "Clear"), Qt::LeftButton);
    QCOMPARE(messages_->shown.back().caption, U("( ⊙ o ⊙ )"));
    QCOMPARE(messages_->shown.back().text, U("你要清空这些辛辛苦苦采集到的数据？"));
    QVERIFY(messages_->shown.back().kind == ShownMessage::Kind::Question);
    QCOMPARE(form->Model()->RowCount(), 5);
    QCOMPARE(counter->text(), QStringLiteral("1/5"));
    QCOMPARE(progress->value(), 17);
    for (const char* name : {"All", "Inverse", "Cancel", "Clear"}) QVERIFY(Find<QPushButton>(form, name)->isEnabled());

    // "删除" of the ticked row; the bar stays enabled even when the list empties.
    centre->EnableExportButtons(true);
    // Row 0 is the ticked one, so 5 rows become 4 with no tick left. The export buttons stay on
    // because there are still rows to export.
    QTest::mouseClick(Find<QPushButton>(form, "Del"), Qt::LeftButton);
    QCOMPARE(form->Model()->RowCount(), 4);
    QCOMPARE(counter->text(), QStringLiteral("0/4"));
    QVERIFY(Find<QPushButton>(centre, "save")->isEnabled());
    form->ListButtonClicked(U("全选"));
    // Removes the last four rows. Del switches the export buttons off when the list empties but
    // leaves All, Inverse, Cancel and Clear enabled, unlike Clear further down.
    QTest::mouseClick(Find<QPushButton>(form, "Del"), Qt::LeftButton);
    QCOMPARE(counter->text(), QStringLiteral("0/0"));
    QVERIFY(!Find<QPushButton>(centre, "save")->isEnabled());
    for (const char* name : {"All", "Inverse", "Cancel", "Clear"}) QVERIFY(Find<QPushButton>(form, name)->isEnabled());

    // "清空" answered Yes empties the list, the bar and the progress bar.
    Fill(form, FiveRowsTwoTicked());
    messages_->AnswerNext(true);
    QTest::mouseClick(Find<QPushButton>(form, "Clear"), Qt::LeftButton);
    QCOMPARE(form->Model()->RowCount(), 0);
    QCOMPARE(progress->value(), 0);
    QCOMPARE(counter->text(), QStringLiteral("0/0"));
    // Clear switches off the whole bar, so Fill or a run has to enable it again.
    for (const char* name : kListButtons) QVERIFY(!Find<QPushButton>(form, name)->isEnabled());
  }

  // The first click ticks the rows still open, 2/5 to 5/5, and the second clears them all. It is
  // not a reversal, which would have given 3/5 after the first click.
  void tickColumnHeaderTwice() {
    Start();
    MainWindow* form = program_->main();
    Fill(form, FiveRowsTwoTicked());
    auto* list = Find<ResultListView>(form, "listshow");
    auto* counter = Find<QLabel>(form, "showmsg");
    ClickHeader(list, 0);
    QCOMPARE(counter->text(), QStringLiteral("5/5"));
    QCOMPARE(form->Model()->TickedCount(), 5);
    ClickHeader(list, 0);
    QCOMPARE(counter->text(), QStringLiteral("0/5"));
    QCOMPARE(form->Model()->TickedCount(), 0);
  }

  void highlightCommandsAndKeys() {
    Start();
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    Fill(form, FiveRowsTwoTicked());
    centre->EnableExportButtons(true);
    auto* list = Find<ResultListView>(form, "listshow");
    auto* counter = Find<QLabel>(form, "showmsg");

    // Delete with no highlighted row does nothing, not even a counter refresh.
    counter->setText(QStringLiteral("marker"));
    // The marker text would be overwritten by any counter refresh, so it proves that the key
    // returned early instead of removing zero rows and updating the window.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(form->Model()->RowCount(), 5);
    QCOMPARE(counter->text(), QStringLiteral("marker"));

    // Highlight commands act on the highlighted rows only.
    list->selectRow(0);
    // Command 0 ticks, 1 unticks and 2 reverses the highlighted rows. From ticks on rows 1 and 3:
    // row 0 ticked gives 3/5, unticked again 2/5, and reversing row 1 leaves row 3 alone, 1/5.
    form->HighlightCommand(0);
    QCOMPARE(counter->text(), QStringLiteral("3/5"));
    form->HighlightCommand(1);
    QCOMPARE(counter->text(), QStringLiteral("2/5"));
    list->selectRow(1);
    form->HighlightCommand(2);
    QCOMPARE(counter->text(), QStringLiteral("1/5"));

    // Ctrl+A highlights every row; Delete then removes them all.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    // Highlight and tick are separate states: five rows are highlighted here while one is ticked,
    // and the Delete key goes by the highlight.
    QCOMPARE(list->HighlightedRows().size(), std::size_t{5});
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(form->Model()->RowCount(), 0);
    QCOMPARE(counter->text(), QStringLiteral("0/0"));
    // Emptying the list with the Delete key disables the whole bar, as Clear does and as the Del
    // button does not.
    for (const char* name : kListButtons) QVERIFY(!Find<QPushButton>(form, name)->isEnabled());
    for (const char* name : {"save", "SavePicHTML", "SaveHTML"}) {
      QVERIFY(!Find<QPushButton>(centre, name)->isEnabled());
    }
    // Formats are managed independently of the rows, so this button is not switched with the
    // export buttons.
    QVERIFY(Find<QPushButton>(centre, "addformat")->isEnabled());
  }

  void doubleClickReversesTheTick() {
    Start();
    MainWindow* form = program_->main();
    Fill(form, FiveRowsTwoTicked());
    auto* list = Find<ResultListView>(form, "listshow");
    // Aims at column 1 of row 2, so the tick changes through the double click on the row and not
    // through a click in the tick column. Row 2 starts unticked, which takes 2/5 to 3/5.
    const QPoint at = list->visualRect(form->Model()->index(2, 1)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(form->Model()->IsTicked(2));
    QCOMPARE(Find<QLabel>(form, "showmsg")->text(), QStringLiteral("3/5"));
  }

  void priceSortFlipsTheDirection() {
    Start();
    MainWindow* form = program_->main();
    // The prices are chosen so that sorting them as text fails the test: descending text order
    // would be 9.99, 100, 10.5, while by value it is 100, 10.5, 9.99.
    Fill(form, {MakeRow({{ItemField::Title, "a"}, {ItemField::Price, "10.5 元"}}),
                MakeRow({{ItemField::Title, "b"}, {ItemField::Price, "9.99 元"}}, true),
                MakeRow({{ItemField::Title, "c"}, {ItemField::Price, "100 元"}})});
    auto* list = Find<ResultListView>(form, "listshow");
    list->selectRow(1);  // the 9.99 row, ticked and highlighted
    // The first sort is descending. The tick and the highlight of the 9.99 row must travel with it
    // from row 1 to row 2, and to row 0 at the next click.
    ClickHeader(list, 3);
    QCOMPARE(CellText(form, 0, ItemField::Price), U("100 元"));
    QCOMPARE(CellText(form, 1, ItemField::Price), U("10.5 元"));
    QCOMPARE(CellText(form, 2, ItemField::Price), U("9.99 元"));
    QVERIFY(form->Model()->IsTicked(2));
    QCOMPARE(list->HighlightedRows(), std::vector<int>{2});
    ClickHeader(list, 3);
    QCOMPARE(CellText(form, 0, ItemField::Price), U("9.99 元"));
    QCOMPARE(CellText(form, 1, ItemField::Price), U("10.5 元"));
    QCOMPARE(CellText(form, 2, ItemField::Price), U("100 元"));
    QCOMPARE(list->HighlightedRows(), std::vector<int>{0});
    // One direction for all columns: the next sort, of a text column, is descending.
    ClickHeader(list, 1);
    // The direction flips with each sort whatever the column: descending, ascending, and now
    // descending again, so "c" comes first. A direction kept per column would need a different
    // expectation here.
    QCOMPARE(CellText(form, 0, ItemField::Title), U("c"));
  }

  // Each row keeps the position it came in at through sorting and removing;
  // a position whose row is gone reads as not ticked, and a new run starts
  // counting again while clearing the list does not.
  void rowsKeepTheirPositionInTheRun() {
    // The model is used on its own, without a window, since positions are purely its own
    // bookkeeping.
    ResultListModel model;
    const char* const prices[] = {"3", "1", "4", "1.5", "9"};
    for (const char* price : prices) {
      ItemRow row;
      row.cells[ItemField::Price] = price;
      model.AppendRow(std::move(row), true);
    }
    // No sort has happened yet, so row 2 is also position 2.
    model.SetTicked(2, false);
    model.Sort(ColumnOf(ItemField::Price), true);  // positions 1 3 0 2 4
    // Ascending by value: 1, 1.5, 3, 4, 9, which came in at positions 1, 3, 0, 2, 4.
    QCOMPARE(model.Row(0).cells[ItemField::Price], std::string("1"));
    model.SetTicked(1, false);  // position 3
    // Row 4 is now the price 9, which came in at position 4.
    model.RemoveRowsWhere([](int row) { return row == 4; });
    // The result is indexed by position, not by row. Positions 0 and 1 are still ticked, 2 and 3
    // were unticked, and 4 reads 0 because its row is gone. The length stays five, so what was
    // recorded by position during a run still lines up.
    QCOMPARE(model.TicksByPosition(), (std::vector<char>{1, 1, 0, 0, 0}));
    QCOMPARE(model.NextPosition(), std::size_t{5});
    model.Clear();
    // Clearing removes the rows but keeps the count, so five zeros remain; StartRun is what sets
    // the next position back to 0.
    QCOMPARE(model.TicksByPosition(), std::vector<char>(5, 0));
    model.StartRun();
    model.AppendRow(ItemRow(), true);
    QCOMPARE(model.TicksByPosition(), std::vector<char>{1});
  }

  void copyCommands() {
    Start();
    MainWindow* form = program_->main();
    // These two boxes switch on the fields for sales in 30 days and for the positive rate, which
    // are hidden by default and both appear in the whole-row text below.
    QTest::mouseClick(Find<QCheckBox>(program_->centre(), "volume"), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(program_->centre(), "goods"), Qt::LeftButton);
    Fill(form, {MakeRow({{ItemField::Title, "连衣裙"},
                         {ItemField::Price, "59.00 元"},
                         {ItemField::PromotionCount, "12 件"},
                         {ItemField::SoldIn30Days, "300 件"},
                         {ItemField::PositiveRate, "99.5 %"}})});
    auto* list = Find<ResultListView>(form, "listshow");
    PressOnRow(list, 0);
    Find<QAction>(form, "Copy44")->trigger();
    // One line per field, made of the heading without its mark, a colon and the value, each ended
    // by CR LF. The picture, which this row leaves empty, has no line.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             U("商品标题: 连衣裙\r\n商品价格: 59.00 元\r\n 推广量: 12 件\r\n30天售出: 300 件\r\n  好评率: 99.5 %\r\n"));
    Find<QAction>(form, "Copy0")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), U("连衣裙"));
    // An empty cell is still copied: it replaces the clipboard with empty text. That differs from
    // having no row at all, where the clipboard is left alone.
    Find<QAction>(form, "Copy1")->trigger();  // the picture cell is empty
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    // A press below the rows: no row, no copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // The list holds a single row, so a press 3 pixels above the bottom of the viewport meets no
    // row and also forgets the row pressed before.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, list->viewport()->height() - 3));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, list->viewport()->height() - 3));
    Find<QAction>(form, "Copy0")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  }

  void openGivesOnlyWebAddressesToTheDesktop() {
    Start();
    MainWindow* form = program_->main();
    Fill(form, {MakeRow({{ItemField::ItemUrl, "http://item.example/i1.htm"},
                         {ItemField::ShopUrl, "file:///etc/passwd"},
                         {ItemField::PromotionLink, "  https://s.example/c?x=1"}}),
                MakeRow({{ItemField::ItemUrl, "/usr/bin/xterm"}, {ItemField::ShopUrl, "javascript:alert(1)"}})});
    auto* list = Find<ResultListView>(form, "listshow");
    // Five Open actions follow and two addresses come through: the plain http address and the
    // https one, whose leading blanks are trimmed. The file: address, the bare path and the
    // javascript: address are dropped without a message, because cell text comes from collected
    // pages and must not start something on the desktop.
    PressOnRow(list, 0);
    Find<QAction>(form, "Open8")->trigger();
    Find<QAction>(form, "Open9")->trigger();
    Find<QAction>(form, "Open10")->trigger();
    PressOnRow(list, 1);
    Find<QAction>(form, "Open8")->trigger();
    Find<QAction>(form, "Open9")->trigger();
    // The recorder notes the addresses instead of handing them to the desktop, so the test opens
    // no browser.
    QCOMPARE(messages_->opened.size(), std::size_t{2});
    QCOMPARE(messages_->opened[0], QUrl(QStringLiteral("http://item.example/i1.htm")));
    QCOMPARE(messages_->opened[1], QUrl(QStringLiteral("https://s.example/c?x=1")));
  }

  void contextMenuEnabling() {
    Start();
    MainWindow* form = program_->main();
    Fill(form, {MakeRow({{ItemField::Title, "a"},
                         {ItemField::Properties, "颜色:红"},
                         {ItemField::ShopPromotionLink, "http://shop.example/p"}}),
                MakeRow({{ItemField::Title, "b"}, {ItemField::Description, "<p>x</p>"}})});
    auto* list = Find<ResultListView>(form, "listshow");
    auto* menu = Find<QMenu>(form, "PopupMenu2");
    // Sends the event a right click would cause, to the viewport and in its coordinates. sendEvent
    // delivers it before returning, so an unwanted menu would already be visible at the check
    // after the first call.
    auto openMenuAt = [&](int row) {
      const QPoint at = list->visualRect(form->Model()->index(row, 1)).center();
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
      QApplication::sendEvent(list->viewport(), &event);
    };

    openMenuAt(0);  // nothing highlighted: no menu
    QVERIFY(!menu->isVisible());

    list->selectRow(0);
    openMenuAt(0);
    QTRY_VERIFY(menu->isVisible());
    // An open popup takes the mouse and the keyboard, so it is hidden before the test goes on. The
    // actions keep the state they were given when it opened.
    menu->hide();
    // The entries follow the cells of the highlighted row: row 0 has properties (15) and a shop
    // promotion link (23) but no description (14). The second row turns 14 and 23 round.
    QVERIFY(!Find<QAction>(form, "Copy14")->isEnabled());
    QVERIFY(Find<QAction>(form, "Copy15")->isEnabled());
    QVERIFY(!Find<QAction>(form, "Copy18")->isEnabled());
    QVERIFY(!Find<QAction>(form, "Copy20")->isEnabled());
    QVERIFY(Find<QAction>(form, "Copy23")->isEnabled());
    QVERIFY(Find<QAction>(form, "Open23")->isEnabled());
    QVERIFY(Find<QAction>(form, "Copy44")->isEnabled());
    QCOMPARE(Find<QAction>(form, "Copy44")->toolTip(), U("把整行复制下来，你满意了吧……"));

    list->selectRow(1);
    // Sets the entries for the highlighted row without opening the menu, and returns true because
    // there is one.
    QVERIFY(form->PrepareContextMenu());
    QVERIFY(Find<QAction>(form, "Copy14")->isEnabled());
    QVERIFY(!Find<QAction>(form, "Copy23")->isEnabled());
    QVERIFY(!Find<QAction>(form, "Open23")->isEnabled());
    // Enabled although this row has no item address: this entry does not depend on its cell as 14
    // and 23 do.
    QVERIFY(Find<QAction>(form, "Open8")->isEnabled());

    // Every entry of the menu, with its number.
    QStringList entries;
    // Actions without an object name are passed over, so separators and the like do not have to be
    // listed.
    for (QAction* action : menu->findChildren<QAction*>()) {
      if (!action->objectName().isEmpty()) entries << action->objectName();
    }
    // findChildren returns the actions in an order that is of no interest here, so both lists are
    // sorted. The comparison is exact: an entry added to the menu must be added to the expected
    // list too.
    entries.sort();
    QStringList expected = {
        QStringLiteral("Open8"),    QStringLiteral("Open9"),    QStringLiteral("Open10"),  QStringLiteral("Open23"),
        QStringLiteral("Copy0"),    QStringLiteral("Copy1"),    QStringLiteral("Copy8"),   QStringLiteral("Copy9"),
        QStringLiteral("Copy10"),   QStringLiteral("Copy14"),   QStringLiteral("Copy15"),  QStringLiteral("Copy18"),
        QStringLiteral("Copy20"),   QStringLiteral("Copy23"),   QStringLiteral("Copy44"),  QStringLiteral("Operate0"),
        QStringLiteral("Operate1"), QStringLiteral("Operate2"), QStringLiteral("Operate3")};
    expected.sort();
    QCOMPARE(entries, expected);
  }

  void keyFilters_data() {
    // One row is a field, the keys typed into it, the text that must remain and the number of
    // beeps. Two kinds of refusal exist: a misplaced point in a decimal field is dropped silently,
    // other refused characters beep.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("beeps");
    QTest::newRow("point into empty decimal field is silent") << "m_scom"
                                                              << "."
                                                              << "" << 0;
    // The first point follows a digit and stays; the second is dropped, so "1.5." leaves "1.5".
    QTest::newRow("second point is silent") << "m_ecom"
                                            << "1.5."
                                            << "1.5" << 0;
    QTest::newRow("letter beeps") << "m_sp"
                                  << "2a"
                                  << "2" << 1;
    QTest::newRow("digits pass") << "m_ep"
                                 << "1290"
                                 << "1290" << 0;
    // \b stands for the Backspace key, which the filter must let through: "12" becomes "1".
    QTest::newRow("backspace passes") << "m_scom"
                                      << "12\b"
                                      << "1" << 0;
    // A whole-number field has no use for a point, so here it counts as a wrong character and
    // beeps.
    QTest::newRow("point in whole-number field beeps") << "m_st"
                                                       << "3."
                                                       << "3" << 1;
    QTest::newRow("minus beeps") << "m_et"
                                 << "-9"
                                 << "9" << 1;
    // The full-width five is a digit by Unicode's classification, so a filter built on
    // QChar::isDigit would accept it. Only ASCII digits may pass.
    QTest::newRow("wide character beeps") << "m_st"
                                          << "５"
                                          << "" << 1;
  }

  void keyFilters() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(int, beeps);
    Start();
    auto* edit = program_->centre()->findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    // Three ways to send a key: \b as the Backspace key, ASCII through keyClick, which takes a
    // char, and anything else as a raw key event carrying the character as its text.
    for (QChar c : typed) {
      if (c == QLatin1Char('\b')) {
        QTest::keyClick(edit, Qt::Key_Backspace);
      } else if (c.unicode() < 128) {
        QTest::keyClick(edit, c.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
    QCOMPARE(edit->text(), result);
    // Compared exactly, so a beep for an accepted key fails the row as much as a missing one.
    QCOMPARE(messages_->beeps, beeps);
  }

  // Select all, cut, paste, copy and undo reach the six range fields; a
  // letter after them is still refused.
  void editingShortcutsPassInTheRangeFields() {
    Start();
    ControlCentre* centre = program_->centre();
    for (const char* name : {"m_scom", "m_ecom", "m_st", "m_et", "m_sp", "m_ep"}) {
      auto* edit = Find<QLineEdit>(centre, name);
      // Copied text is pasted into a different field, which shows that it went through the
      // clipboard. The target is m_ep, or m_sp when m_ep is the field under test.
      auto* other = Find<QLineEdit>(centre, QByteArray(name) == "m_ep" ? "m_sp" : "m_ep");
      edit->setText(QStringLiteral("123"));
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QCOMPARE(edit->selectedText(), QStringLiteral("123"));
      QTest::keyClick(edit, Qt::Key_Backspace);
      QCOMPARE(edit->text(), QString());
      // Undo must bring back the text removed by Backspace. setText starts a new undo history, so
      // the steps of this round are all that can be undone.
      QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(edit->text(), QStringLiteral("123"));
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
      QCOMPARE(edit->text(), QString());
      QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("123"));
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(edit->text(), QStringLiteral("123"));
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      // The cut has already put "123" on the clipboard. Clearing it first means the next check can
      // pass only if the copy works.
      QApplication::clipboard()->clear();
      QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
      QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("123"));
      other->clear();
      QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(other->text(), QStringLiteral("123"));
      // End drops the selection made for the copy. An accepted letter would then give "123x"; with
      // the selection still there it would have replaced the text.
      QTest::keyClick(edit, Qt::Key_End);
      QTest::keyClick(edit, 'x');
      QCOMPARE(edit->text(), QStringLiteral("123"));
      edit->clear();
      other->clear();
    }
    // One beep for the refused letter in each of the six fields, and so none for the shortcuts.
    QCOMPARE(messages_->beeps, 6);
  }

  void fieldBoxSwitchesItsColumn() {
    Start();
    ControlCentre* centre = program_->centre();
    auto* list = Find<ResultListView>(program_->main(), "listshow");
    auto* box = Find<QCheckBox>(centre, "shopclick");
    QCOMPARE(box->toolTip(), U("店铺推广链接"));
    QCOMPARE(list->model()->headerData(kShopLinkColumn, Qt::Horizontal).toString(), U("店铺推广链接( )"));
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!list->isColumnHidden(kShopLinkColumn));
    // A column gets its width when its box is ticked. This one has a width of its own; the rate
    // column below gets 80.
    QCOMPARE(list->columnWidth(kShopLinkColumn), 103);
    QCOMPARE(list->model()->headerData(kShopLinkColumn, Qt::Horizontal).toString(), U("店铺推广(√)"));
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(list->isColumnHidden(kShopLinkColumn));
    // Switching changes the heading for good: it starts with the long name and ( ), and after the
    // first click the short name stays, with the mark alone changing.
    QCOMPARE(list->model()->headerData(kShopLinkColumn, Qt::Horizontal).toString(), U("店铺推广( )"));

    QTest::mouseClick(Find<QCheckBox>(centre, "goods"), Qt::LeftButton);
    QCOMPARE(list->columnWidth(20), 80);
    QCOMPARE(list->model()->headerData(20, Qt::Horizontal).toString(), U("  好评率(√)"));
  }

  void configWrittenAtExitAndReadAtStart() {
    {
      // The first program lives in a block of its own and is gone before the second starts, so
      // what the second shows can have come only from the file.
      Start();
      ControlCentre* centre = program_->centre();
      Find<QLineEdit>(centre, "m_key")->setText(U("连衣裙"));
      Find<QComboBox>(centre, "m_cid")->setCurrentIndex(3);
      Find<QComboBox>(centre, "m_sc")->setCurrentIndex(9);
      Find<QComboBox>(centre, "m_loc")->setCurrentIndex(1);
      Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(2);
      Find<QLineEdit>(centre, "m_ecom")->setText(QStringLiteral("20"));
      Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_10_20_30"));
      Find<QCheckBox>(centre, "m_mall")->setChecked(true);
      QTest::mouseClick(Find<QCheckBox>(centre, "volume"), Qt::LeftButton);
      QTest::mouseClick(Find<QCheckBox>(centre, "shopclick"), Qt::LeftButton);
      // Nothing is written before the program ends.
      QVERIFY(!QFile::exists(dir_->ConfigFile()));
      // Nor when the windows go without the program ending.
      program_->windows->Centre()->close();
      // Closing the control centre just hides a tool window. The settings are written by the close
      // of the main window, which ends the program.
      QVERIFY(!QFile::exists(dir_->ConfigFile()));
      QVERIFY(program_->main()->close());
      program_.reset();
    }
    const QString config = dir_->ReadConfig();
    // Boxes are saved as indexes, not as their texts, and lines end in CR LF. Reordering the
    // entries of a box would therefore change what an existing file means.
    QVERIFY2(config.contains(U("[Condition]\r\nm_key=连衣裙\r\nm_cid=3\r\n")), qPrintable(config));
    QVERIFY(config.contains(U("\r\nm_sc=9\r\nm_ec=19\r\n")));
    QVERIFY(config.contains(U("\r\nm_ecom=20\r\n")));
    QVERIFY(config.contains(U("\r\nm_pid=mm_10_20_30\r\n")));
    QVERIFY(config.contains(U("\r\nm_loc=1\r\nm_pagesize=2\r\n")));
    QVERIFY(config.contains(U("\r\nm_mall=1\r\n")));
    QVERIFY(config.contains(U("[Collection]\r\nloc=0\r\n")));
    QVERIFY(config.contains(U("\r\nvolume=1\r\n")));
    QVERIFY(config.contains(U("\r\nshopclick=1\r\n")));

    Start();
    ControlCentre* centre = program_->centre();
    QCOMPARE(Find<QLineEdit>(centre, "m_key")->text(), U("连衣裙"));
    QCOMPARE(Find<QComboBox>(centre, "m_cid")->currentIndex(), 3);
    // The second category box is not set by this test: its text follows from the restored index 3
    // of the first.
    QCOMPARE(Find<QComboBox>(centre, "m_cid2")->currentText(), QStringLiteral("33"));
    QCOMPARE(Find<QComboBox>(centre, "m_sc")->currentIndex(), 9);
    QCOMPARE(Find<QComboBox>(centre, "m_loc")->currentText(), U("珠三角"));
    QCOMPARE(Find<QComboBox>(centre, "m_pagesize")->currentText(), U(" 3 页"));
    QCOMPARE(Find<QLineEdit>(centre, "m_pid")->text(), QStringLiteral("mm_10_20_30"));
    QVERIFY(Find<QCheckBox>(centre, "m_mall")->isChecked());
    QVERIFY(Find<QCheckBox>(centre, "volume")->isChecked());
    auto* list = Find<ResultListView>(program_->main(), "listshow");
    // A restored tick has to switch its column on again, with width and heading as after a click;
    // column 13, whose box was never ticked, stays hidden.
    QCOMPARE(list->columnWidth(12), 80);
    QCOMPARE(list->model()->headerData(12, Qt::Horizontal).toString(), U("30天售出(√)"));
    QCOMPARE(list->columnWidth(kShopLinkColumn), 103);
    QCOMPARE(list->model()->headerData(kShopLinkColumn, Qt::Horizontal).toString(), U("店铺推广(√)"));
    QVERIFY(list->isColumnHidden(13));
  }

  // A keyword pasted with line breaks stays one value: the next start reads
  // the same PID and page count, and the keyword without its line breaks.
  void pastedLineBreaksNeverReachTheConfig() {
    // Written out as it is, this keyword would add its own m_pid and m_pagesize lines to the
    // [Condition] section, and the next start could read those in place of the real ones.
    const QString pasted = U("连衣裙\r\nm_pid=mm_66666666_0_0\r\nm_pagesize=99");
    {
      Start();
      ControlCentre* centre = program_->centre();
      Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_10_20_30"));
      Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(2);
      auto* key = Find<QLineEdit>(centre, "m_key");
      key->setFocus();
      QApplication::clipboard()->setText(pasted);
      key->paste();
      // The breaks are removed, not replaced by blanks, so the three lines run together.
      QCOMPARE(key->text(), U("连衣裙m_pid=mm_66666666_0_0m_pagesize=99"));
      QVERIFY(program_->main()->close());
      program_.reset();
    }
    const QString config = dir_->ReadConfig();
    // The search text starts with a line feed, so the "m_pid=" inside the keyword's own line is
    // not counted; it matches entries that begin a line.
    QCOMPARE(config.count(QStringLiteral("\nm_pid=")), 1);
    QCOMPARE(config.count(QStringLiteral("\nm_pagesize=")), 1);
    Start();
    ControlCentre* centre = program_->centre();
    QCOMPARE(Find<QLineEdit>(centre, "m_pid")->text(), QStringLiteral("mm_10_20_30"));
    QCOMPARE(Find<QComboBox>(centre, "m_pagesize")->currentIndex(), 2);
    QCOMPARE(Find<QLineEdit>(centre, "m_key")->text(), U("连衣裙m_pid=mm_66666666_0_0m_pagesize=99"));
  }

  // Every single-line input of every window, not only the keyword, takes
  // a paste as one line.
  void everySingleLineInputDropsPastedLineBreaks() {
    Start();
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb\nc"));
    int pastedInto = 0;
    // topLevelWidgets includes windows that are not shown, so their inputs are checked too.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        // Read-only inputs refuse a paste, and a validator may refuse the letters, so neither
        // would say anything about line breaks.
        if (edit->isReadOnly() || edit->validator() != nullptr) continue;
        edit->clear();
        edit->paste();
        QVERIFY2(!edit->text().contains(QLatin1Char('\n')) && !edit->text().contains(QLatin1Char('\r')),
                 qPrintable(edit->objectName() + QLatin1Char(' ') + window->objectName()));
        // "a, CR LF, b, LF, c" must arrive as "abc". Counting the inputs that took it keeps the
        // test from passing on a loop that found no input or whose pastes did nothing.
        if (edit->text().contains(QStringLiteral("abc"))) ++pastedInto;
      }
    }
    QVERIFY2(pastedInto >= 10, qPrintable(QString::number(pastedInto)));
  }

  // The places of the main window and the control centre come back at the
  // next start; a place on no screen is ignored.
  void windowPlacesAreRememberedBetweenStarts() {
    {
      Start();
      MainWindow* form = program_->main();
      ControlCentre* centre = program_->centre();
      // The control centre is placed beside the main window when it opens, so it is moved after
      // that; an earlier move could be overridden.
      QTRY_VERIFY(centre->isVisible());
      form->resize(900, 560);
      form->move(30, 40);
      centre->move(420, 70);
      QVERIFY(form->close());
      program_.reset();
    }
    const QString config = dir_->ReadConfig();
    // The saved order and the line ends are part of the check, so a new key between these needs a
    // change here.
    QVERIFY2(config.contains(QStringLiteral("[Windows]\r\nMainLeft=30\r\nMainTop=40\r\nMainWidth=900\r\n"
                                            "MainHeight=560\r\nCentreLeft=420\r\nCentreTop=70\r\n")),
             qPrintable(config));
    QVERIFY(config.contains(QStringLiteral("[Condition]")));
    {
      Start();
      QTRY_VERIFY(program_->centre()->isVisible());
      QCOMPARE(program_->main()->pos(), QPoint(30, 40));
      QCOMPARE(program_->main()->size(), QSize(900, 560));
      QCOMPARE(program_->centre()->pos(), QPoint(420, 70));
      program_.reset();
    }
    // Places on a screen that is gone: the windows open where they would at a first start.
    QString away = config;
    // Each window is spoiled in a different direction, the main window to the left and the control
    // centre downwards, so each has to be brought back by itself.
    away.replace(QStringLiteral("MainLeft=30"), QStringLiteral("MainLeft=-9000"));
    away.replace(QStringLiteral("CentreTop=70"), QStringLiteral("CentreTop=9000"));
    dir_->WriteConfig(away);
    Start();
    QTRY_VERIFY(program_->centre()->isVisible());
    QVERIFY(program_->main()->pos().x() > -9000);
    QVERIFY(program_->main()->screen()->availableGeometry().intersects(program_->main()->frameGeometry()));
    QVERIFY(program_->centre()->pos().y() < 9000);
    // On the primary screen, as large as it was where that fits.
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // boundedTo takes the smaller value of each dimension: 900 x 560 stays as it is on a 1024 x
    // 728 area and becomes 800 x 560 on one of 800 x 600.
    QCOMPARE(program_->main()->size(), QSize(900, 560).boundedTo(primary.size()));
    // (The window's frame, unknown before it shows, may stand out by its border.)
    QVERIFY(primary.contains(program_->main()->frameGeometry().topLeft()));
    QVERIFY(primary.intersects(program_->centre()->geometry()));
  }

  // The log window's place comes back at the next start as the main
  // window's does; a place on no screen opens on the primary one.
  void logWindowPlaceIsRememberedBetweenStarts() {
    // One entry gives the log window something to show, so that it opens and has a place to save.
    RunLog log;
    log.Add(RunLogEntry{1, RunStep::PromotionCode, "http://aff.test/code", RunFailure::TimedOut, 0,
                        RunFallback::SearchLink, Gbk("商品")});
    const auto showLog = [&] {
      // Each call is a full start followed by the opening of the log window. The callers reset
      // program_ before the next call, so the new program reads the file the last one wrote.
      Start();
      QTRY_VERIFY(program_->centre()->isVisible());
      program_->main()->ShowRunLog(log);
      RunLogWindow* window = program_->main()->LogWindow();
      QVERIFY(window != nullptr && window->isVisible());
    };
    showLog();
    RunLogWindow* window = program_->main()->LogWindow();
    window->resize(640, 300);
    window->move(100, 120);
    // Closing the main window also saves the place of the log window, which is still open at this
    // point.
    QVERIFY(program_->main()->close());
    program_.reset();
    const QString config = dir_->ReadConfig();
    QVERIFY2(config.contains(QStringLiteral("LogLeft=100\r\nLogTop=120\r\nLogWidth=640\r\nLogHeight=300\r\n")),
             qPrintable(config));
    showLog();
    window = program_->main()->LogWindow();
    QCOMPARE(window->pos(), QPoint(100, 120));
    QCOMPARE(window->size(), QSize(640, 300));
    program_.reset();
    // Where a screen was: on the primary screen.
    QString away = config;
    away.replace(QStringLiteral("LogLeft=100"), QStringLiteral("LogLeft=-9000"));
    dir_->WriteConfig(away);
    showLog();
    window = program_->main()->LogWindow();
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // Checks the top left corner; the size is compared separately because it is cut to the screen
    // if necessary.
    QVERIFY(primary.contains(window->pos()));
    QCOMPARE(window->size(), QSize(640, 300).boundedTo(primary.size()));
  }

  // Where the log window opens the first time, with two screens: its saved
  // place when one screen shows it, else on the primary screen sized to fit;
  // without a saved place where it would open anyway.
  void logWindowOpensWhereItWasFittedOntoTheScreens_data() { TwoScreens(); }
  void logWindowOpensWhereItWasFittedOntoTheScreens() {
    QFETCH(QRect, primary);
    QFETCH(QRect, second);
    // The primary screen comes first in the list, which is how OpenPlace and FitOnScreens know
    // where to put a window that no screen shows.
    const std::vector<QRect> areas = {primary, second};
    const QRect current(40, 60, 720, 360);
    const struct {
      const char* name;
      QRect saved;
      QRect opens;  // empty: on the primary screen, the saved size cut to it
    } cases[] = {
        {"on the second screen", QRect(second.left() + 10, second.top() + 10, 700, 500),
         QRect(second.left() + 10, second.top() + 10, 700, 500)},
        {"on the primary screen", QRect(30, 40, 640, 300), QRect(30, 40, 640, 300)},
        {"where a screen was", QRect(-9000, 40, 640, 300), QRect()},
        {"larger than every screen, off them", QRect(9000, 9000, 4000, 3000), QRect()},
        {"no saved place", QRect(), current},
        {"too small to be a place", QRect(-9000, 40, 20, 10), current},
    };
    for (const auto& c : cases) {
      // A pure calculation on rectangles: both screen layouts are tried without such screens being
      // attached.
      const QRect opens = RunLogWindow::OpenPlace(c.saved, current, areas);
      // A null rectangle in the table means that the exact place is left open. It must then lie
      // inside the primary screen with the saved size cut to it: 4000 x 3000 becomes 1920 x 1040
      // in the first layout and 1024 x 728 in the second.
      if (!c.opens.isNull()) {
        QVERIFY2(opens == c.opens, c.name);
        continue;
      }
      QVERIFY2(primary.contains(opens), c.name);
      QVERIFY2(opens.size() == c.saved.size().boundedTo(primary.size()), c.name);
    }
  }

  // A place on no screen opens on the primary one, sized to fit, whatever
  // the screens: a wide primary screen with a small one to its right, and
  // a small primary screen with a tall one above it.
  void aPlaceOffEveryScreenOpensOnThePrimaryScreenSizedToFit_data() { TwoScreens(); }
  void aPlaceOffEveryScreenOpensOnThePrimaryScreenSizedToFit() {
    QFETCH(QRect, primary);
    QFETCH(QRect, second);
    const std::vector<QRect> areas = {primary, second};
    // kept means that the place comes back unchanged. The last case depends on the layout: with a
    // primary screen ending at x 1919 the window starts at 1899 and runs on over the second
    // screen, so it stays. With the second screen above, little more than a strip of it would
    // show, so it is moved.
    const struct {
      QRect saved;
      bool kept;
    } cases[] = {
        {QRect(-9000, 40, 900, 560), false},                             // left of every screen
        {QRect(30, 9000, 900, 560), false},                              // below
        {QRect(second.left() + 10, second.top() + 10, 700, 500), true},  // on the second screen
        {QRect(30, 40, 900, 560), true},                                 // on the primary screen
        {QRect(-9000, -9000, 4000, 3000), false},                        // too large for the primary screen as well
        {QRect(primary.right() - 20, 40, 900, 560), second.left() > primary.right()},  // 20 pixels show
    };
    for (const auto& c : cases) {
      const QRect fitted = FitOnScreens(c.saved, areas);
      if (c.kept) {
        QCOMPARE(fitted, c.saved);
        continue;
      }
      // A place that is not kept must lie wholly on the primary screen, even when the second one
      // would have more room for it.
      QVERIFY2(primary.contains(fitted), qPrintable(QStringLiteral("%1,%2").arg(fitted.x()).arg(fitted.y())));
      QCOMPARE(fitted.size(), c.saved.size().boundedTo(primary.size()));
    }
    // With no screens there is nothing to fit to, and the rectangle comes back as it was.
    QCOMPARE(FitOnScreens(QRect(-9000, 0, 10, 10), {}), QRect(-9000, 0, 10, 10));
  }

  void configThatCannotBeReadOrWrittenIsToldAndTheProgramRunsOnDefaults() {
    // config.ini is a folder: it exists and can be neither read nor replaced.
    QVERIFY(QDir().mkpath(dir_->ConfigFile()));
    Start();
    ControlCentre* centre = program_->centre();
    // The message appears from the event loop after the start, so it is waited for; its caption is
    // the program's title.
    QTRY_COMPARE(messages_->shown.size(), std::size_t{1});
    QVERIFY2(messages_->shown.front().text.contains(U("无法读取配置文件")), qPrintable(messages_->shown.front().text));
    QVERIFY(messages_->shown.front().text.contains(dir_->ConfigFile()));
    QCOMPARE(messages_->shown.front().caption, QString::fromUtf8(ApplicationTitle()));
    QCOMPARE(Find<QComboBox>(centre, "m_sort")->currentIndex(), 0);
    QCOMPARE(Find<QLineEdit>(centre, "m_key")->text(), QString());

    // A failed save is told but does not hold the window open: close still succeeds.
    QVERIFY(program_->main()->close());
    QCOMPARE(messages_->shown.size(), std::size_t{2});
    QVERIFY2(messages_->shown.back().text.contains(U("无法保存配置文件")), qPrintable(messages_->shown.back().text));
    QVERIFY(messages_->shown.back().text.contains(dir_->ConfigFile()));
    // Destroying the windows writes nothing and tells nothing more.
    program_.reset();
    // The save belongs to the close and not to the destructors, so the count stays at two.
    QCOMPARE(messages_->shown.size(), std::size_t{2});
    QVERIFY(QFileInfo(dir_->ConfigFile()).isDir());
  }

  void missingConfigIsAFirstStartWithoutMessage() {
    Start();
    // An unreadable file is reported shortly after the start, from the event loop. The wait gives
    // such a message time to appear, so that its absence means something.
    QTest::qWait(50);
    QVERIFY(messages_->shown.empty());
    QVERIFY(program_->main()->close());
    QVERIFY(messages_->shown.empty());
    QVERIFY(QFileInfo(dir_->ConfigFile()).isFile());
  }

  void terminationSignalClosesWithoutQuestionsAndSaves() {
    Start();
    // Must exist before the signal is raised: without a handler SIGTERM would end the test process
    // itself.
    QuitSignals quitSignals;
    connect(&quitSignals, &QuitSignals::quitRequested, program_->main(),
            [this] { program_->windows->CloseForShutdown(); });
    QSignalSpy closed(program_->main(), &MainWindow::closed);
    Find<QLineEdit>(program_->centre(), "m_key")->setText(U("连衣裙"));
    QVERIFY(!QFile::exists(dir_->ConfigFile()));
    // The handler only wakes the event loop; the close happens on it.
    QCOMPARE(::raise(SIGTERM), 0);
    // raise returns after the handler has run, and the window is still open: a signal handler may
    // do very little, so the close is left to the event loop, which starts turning in the wait
    // below.
    QCOMPARE(closed.count(), 0);
    QVERIFY(closed.wait(5000));
    // A shutdown cannot wait for an answer, so nothing is asked, yet the settings are saved as at
    // a normal close.
    QVERIFY(messages_->shown.empty());
    QVERIFY2(dir_->ReadConfig().contains(U("\r\nm_key=连衣裙\r\n")), qPrintable(dir_->ReadConfig()));
  }

  void unknownSectionsSurviveASave() {
    // The file has bare line feeds and a section the program does not know. Saving keeps that
    // section's content and writes it with CR LF.
    dir_->WriteConfig(U("[Hosts]\nnotice=127.0.0.1:9\n[Mine]\nkept=值\n[Condition]\nm_sort=5\n"));
    Start();
    QCOMPARE(Find<QComboBox>(program_->centre(), "m_sort")->currentIndex(), 5);
    QVERIFY(program_->main()->close());
    program_.reset();
    const QString config = dir_->ReadConfig();
    QVERIFY2(config.contains(U("[Mine]\r\nkept=值\r\n")), qPrintable(config));
    QVERIFY(config.contains(U("\r\nm_sort=5\r\n")));
  }

  void smallButtonsShowTheirMessages() {
    Start();
    ControlCentre* centre = program_->centre();
    // focusWidget gives a widget only in an active window, so the focus check below depends on
    // this wait.
    QTRY_VERIFY(centre->isActiveWindow());
    QTest::mouseClick(Find<QPushButton>(centre, "m_pidbut"), Qt::LeftButton);
    // value(0) gives an empty string when no message was shown, so the comparison fails cleanly
    // where an index would run past the end.
    QCOMPARE(messages_->Texts().value(0), U("\\♀（￣▽￣）／请填入你的PID，留默认的话就会便宜作者的了"));
    QCOMPARE(messages_->shown[0].caption, QString::fromUtf8(ApplicationTitle()));
    QTRY_COMPARE(QApplication::focusWidget(), Find<QLineEdit>(centre, "m_pid"));
    QTest::mouseClick(Find<QPushButton>(centre, "m_jiangyou"), Qt::LeftButton);
    QCOMPARE(messages_->Texts().value(1), U("其实没什么，只是来打打酱油，你继续吧\\(^o^)/~"));
    QCOMPARE(Find<QPushButton>(centre, "m_jiangyou")->toolTip(), U("酱油按钮，为了使界面看起来整齐些而使用的"));
  }

  void startWithBlankPidStartsNothing() {
    Start();
    ControlCentre* centre = program_->centre();
    QTRY_VERIFY(centre->isActiveWindow());
    // Three blanks count as no PID. The trimmed text is written back, which is why the field is
    // empty afterwards.
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("   "));
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QCOMPARE(messages_->Texts(), QStringList{U("请输入PID")});
    QCOMPARE(Find<QLineEdit>(centre, "m_pid")->text(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), Find<QLineEdit>(centre, "m_pid"));
    // The refusal comes before anything is switched over to a run: the button, the inputs and the
    // title are as before.
    QVERIFY(!program_->runs()->CollectionInProgress());
    QVERIFY(Find<QPushButton>(centre, "start")->isEnabled());
    QVERIFY(Find<QComboBox>(centre, "m_cid")->isEnabled());
    QCOMPARE(program_->main()->windowTitle(), MainWindow::ProductLine());
  }

  // A PID not of the form mm_<digits>_<digits>_<digits> is questioned before
  // the run; No keeps the window as it is, Yes goes on.
  void pidOfAnotherFormIsQuestioned_data() {
    QTest::addColumn<QString>("pid");
    QTest::addColumn<bool>("questioned");
    QTest::newRow("three numbers") << "mm_12121262_0_0" << false;
    QTest::newRow("two numbers") << "mm_12121262_0" << true;
    QTest::newRow("letters") << "mm_1_2_x" << true;
    QTest::newRow("other prefix") << "pp_1_2_3" << true;
    // Full-width digits are refused like letters: the form allows ASCII digits only.
    QTest::newRow("wide digits") << QString::fromUtf8("mm_１_2_3") << true;
    // Exactly three numbers are wanted, so a correct beginning with a fourth part is questioned
    // too.
    QTest::newRow("four numbers") << "mm_1_2_3_4" << true;
  }

  void pidOfAnotherFormIsQuestioned() {
    QFETCH(QString, pid);
    QFETCH(bool, questioned);
    Start();
    ControlCentre* centre = program_->centre();
    auto* pidEdit = Find<QLineEdit>(centre, "m_pid");
    pidEdit->setText(pid);
    // A range that cannot be converted stops the start after the PID check.
    Find<QLineEdit>(centre, "m_sp")->setText(QStringLiteral("abc"));
    // Lined up for both kinds of row. For a well-formed PID no question comes and the answer goes
    // unused.
    messages_->AnswerNext(false);
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QVERIFY(!program_->runs()->CollectionInProgress());
    // One message in either case, and its kind tells how far the start got: Information about
    // "abc" means that the PID passed, a Question means that it stopped at the PID.
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    if (!questioned) {
      QVERIFY(messages_->shown[0].kind == ShownMessage::Kind::Information);
      QVERIFY(messages_->shown[0].text.contains(QStringLiteral("abc")));
      return;
    }
    QVERIFY(messages_->shown[0].kind == ShownMessage::Kind::Question);
    QVERIFY(messages_->shown[0].text.contains(pid));
    QVERIFY(messages_->shown[0].text.contains(QStringLiteral("mm_")));
    QTRY_COMPARE(QApplication::focusWidget(), pidEdit);
    // Yes: the start goes on to the next check.
    messages_->AnswerNext(true);
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    // Three in all: the question answered No, the same question answered Yes, and then the message
    // about the price that cannot be converted. An accepted PID is thus not remembered between
    // starts.
    QCOMPARE(messages_->shown.size(), std::size_t{3});
    QVERIFY(messages_->shown[2].text.contains(QStringLiteral("abc")));
  }

  // The PID is trimmed as the core trims text (blanks and control characters
  // at both ends) and checked by the API source's own rule, so a part of more
  // than twenty digits is questioned as well.
  void pidIsTrimmedAndCheckedByTheCoresRules() {
    Start();
    ControlCentre* centre = program_->centre();
    auto* pidEdit = Find<QLineEdit>(centre, "m_pid");
    // A range that cannot be converted stops the start after the PID check.
    Find<QLineEdit>(centre, "m_sp")->setText(QStringLiteral("abc"));
    pidEdit->setText(QStringLiteral("\t mm_1_2_3 \t"));
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    // The trimmed PID goes back into the field, so the user sees what the run would use. It is
    // well formed, so the one message shown is about the price.
    QCOMPARE(pidEdit->text(), QStringLiteral("mm_1_2_3"));
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QVERIFY(messages_->shown[0].kind == ShownMessage::Kind::Information);

    // The last part has 21 digits, one more than is allowed, while the rest of the form is right.
    pidEdit->setText(QStringLiteral("mm_1_2_") + QString(21, QLatin1Char('3')));
    messages_->AnswerNext(false);
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QCOMPARE(messages_->shown.size(), std::size_t{2});
    QVERIFY(messages_->shown[1].kind == ShownMessage::Kind::Question);
    QVERIFY(!program_->runs()->CollectionInProgress());
  }

  void pastedRangeTextStopsTheStart() {
    Start();
    ControlCentre* centre = program_->centre();
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_1_2_3"));
    Find<QLineEdit>(centre, "m_ecom")->setText(QStringLiteral("20"));
    Find<QLineEdit>(centre, "m_scom")->setText(QStringLiteral("5"));
    // setText does not pass through the key filter, so the field can hold letters that typing
    // would never give; the start has to check the text again.
    Find<QLineEdit>(centre, "m_sp")->setText(QStringLiteral("abc"));  // as if pasted
    Find<QComboBox>(centre, "m_sc")->setCurrentIndex(9);
    Find<QComboBox>(centre, "m_ec")->setCurrentIndex(2);
    QTest::mouseClick(Find<QPushButton>(centre, "start"), Qt::LeftButton);
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QVERIFY2(messages_->shown[0].text.contains(QStringLiteral("abc")), qPrintable(messages_->shown[0].text));
    QVERIFY(!program_->runs()->CollectionInProgress());
    QVERIFY(Find<QPushButton>(centre, "start")->isEnabled());
    // The steps before the failing field took effect in the window.
    QCOMPARE(Find<QComboBox>(centre, "m_sc")->currentIndex(), 2);
    // The ranks were chosen the wrong way round, from 9 to 2, and the start swapped them before it
    // came to the price. The swap stays visible although the start was then refused.
    QCOMPARE(Find<QComboBox>(centre, "m_ec")->currentIndex(), 9);
  }

  // Qt's own texts (file dialogs, dialog buttons, edit menus) and the dates
  // are Chinese whatever locale the program starts in: the plain one, one
  // Qt has its own translation for, and one it has none for.
  void qtTextsAndDatesInChinese() {
    // The default locale is shared by the whole process and is changed below, so it is kept for
    // the tests that follow.
    const QLocale before;
    for (const QLocale& start :
         {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Zulu)}) {
      QLocale::setDefault(start);
      QVERIFY(InstallQtTranslations());
      // Installing the translations also sets the default locale, which is what turns the dates
      // below into Chinese.
      QCOMPARE(QLocale().language(), QLocale::Chinese);
      QCOMPARE(QLocale().territory(), QLocale::China);
      QCOMPARE(QLocale().toString(QDate(2027, 1, 3), QLocale::LongFormat), U("2027年1月3日星期日"));
      QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), U("取消"));
      {
        // Qt's own file dialog, as the save dialogs are where the desktop has none.
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        // A native dialog has no Qt button box to look into, so Qt's own dialog is asked for.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QStringList texts;
        for (const QAbstractButton* button : buttons->buttons()) texts << button->text();
        QVERIFY2(texts.contains(U("取消")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(U("保存(&S)")), qPrintable(texts.join(QLatin1Char('|'))));
      }
      // The installed translators are children of the application object. They are taken out and
      // deleted so that the next locale starts untranslated; the check after the loop confirms it,
      // as a translator left over would make the next round pass by itself.
      for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
      }
      QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }
    QLocale::setDefault(before);
  }

  void helpOpensTheManual() {
    Start();
    QTest::mouseClick(Find<QPushButton>(program_->main(), "help"), Qt::LeftButton);
    QCOMPARE(messages_->opened.size(), std::size_t{1});
    // The manual is a file beside the program, so help works without a network.
    QVERIFY(messages_->opened[0].isLocalFile());
    QVERIFY(messages_->opened[0].toLocalFile().endsWith(QStringLiteral("/help/index.html")));
    QCOMPARE(Find<QPushButton>(program_->main(), "help")->toolTip(), U("不知怎么使用软件？那就看看说明书吧！"));
    QVERIFY(messages_->shown.empty());

    // A desktop that cannot open the manual: the user is told which file.
    messages_->openFails = true;
    QTest::mouseClick(Find<QPushButton>(program_->main(), "help"), Qt::LeftButton);
    // The failed attempt is recorded too, hence two openings; the message then gives the path, so
    // the user can open the manual by hand.
    QCOMPARE(messages_->opened.size(), std::size_t{2});
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QVERIFY(messages_->shown[0].kind == ShownMessage::Kind::Information);
    QVERIFY2(messages_->shown[0].text.contains(QStringLiteral("/help/index.html")),
             qPrintable(messages_->shown[0].text));
  }

  void trayWithoutSystemTrayMinimisesAndComesBack() {
    Start();
    MainWindow* form = program_->main();
    ControlCentre* centre = program_->centre();
    QTRY_VERIFY(centre->isVisible());
    auto* toTray = Find<QCheckBox>(centre, "toTray");
    QTest::mouseClick(toTray, Qt::LeftButton);
    // InTray is true whether or not the desktop has a tray. What differs is how the main window
    // goes away: hidden behind a tray icon, or minimised, since a hidden window without an icon
    // could not be brought back.
    QVERIFY(form->InTray());
    QVERIFY(!centre->isVisible());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      QVERIFY(!form->isVisible());
      QVERIFY(form->Tray()->isVisible());
    } else {
      QVERIFY(form->isMinimized());
    }
    form->ShowFromTray();  // "显示软件"
    QVERIFY(!form->InTray());
    QVERIFY(form->isVisible() && !form->isMinimized());
    QVERIFY(centre->isVisible());
    // Coming back clears the box as well, so the next click on it sends the window away again.
    QVERIFY(!toTray->isChecked());
    QVERIFY(!form->Tray()->isVisible());
  }

  void startupOptionsTakeHostsFromConfigAndCommandLine() {
    dir_->WriteConfig(U("[Hosts]\naffiliate=127.0.0.1:8000\nnotice=notice.example\n"));
    const AppPaths paths = AppPaths::ForAppDir(dir_->Path().toStdString());
    StartupOptions options;
    std::string error;
    // The two sources are merged: the affiliate and notice hosts come from the file, the search
    // host from the command line, and a host named in neither keeps its default. An argument that
    // is no host setting, here --reverse, does not make the reading fail.
    QVERIFY(ReadStartupOptions(paths, {"--host", "search=127.0.0.1:8001", "--reverse"}, &options, &error));
    QCOMPARE(options.hosts.Get(HostKind::Affiliate), std::string("127.0.0.1:8000"));
    QCOMPARE(options.hosts.Get(HostKind::Search), std::string("127.0.0.1:8001"));
    QCOMPARE(options.hosts.Get(HostKind::Notice), std::string("notice.example"));
    QCOMPARE(options.hosts.Get(HostKind::Rating), std::string(Hosts::DefaultFor(HostKind::Rating)));
    QVERIFY(ReadStartupOptions(paths, {"--all-hosts=127.0.0.1:8002"}, &options, &error));
    // The command line wins over the file, which still names port 8000 for this host.
    QCOMPARE(options.hosts.Get(HostKind::Affiliate), std::string("127.0.0.1:8002"));
    // An unknown kind of host is an error with a text, not something passed over, so a mistyped
    // name is noticed.
    QVERIFY(!ReadStartupOptions(paths, {"--host", "nosuchkind=x"}, &options, &error));
    QVERIFY(!error.empty());
    QCOMPARE(options.paths.configFile, paths.configFile);
  }

  void browserSandboxFlagOnlyForRoot() {
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PrepareBrowserEnvironment();
    // Called twice on purpose: the flags already set must stay and the new one must not be added a
    // second time.
    PrepareBrowserEnvironment();
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Put back before the checks, because a failing check leaves the function at once and later
    // tests would see the changed variable.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    // Chromium does not start as root with its sandbox on, so the flag is added for that user. For
    // others the sandbox must stay on.
    if (::geteuid() == 0) {
      QCOMPARE(flags, QByteArray("--disable-gpu --no-sandbox"));
    } else {
      QCOMPARE(flags, QByteArray("--disable-gpu"));
    }
  }

  void closeWithoutRunAsksNothing() {
    Start();
    QSignalSpy closed(program_->main(), &MainWindow::closed);
    QVERIFY(program_->main()->close());
    // Exactly one signal: whoever ends the program on closed must not be called twice.
    QCOMPARE(closed.count(), 1);
    QVERIFY(messages_->shown.empty());
  }

 private:
  // The new program is built before the assignment destroys the old one. A test that starts again
  // therefore resets program_ first; otherwise two programs would exist at once and the second
  // would read the settings before the first is gone.
  void Start() { program_ = std::make_unique<Program>(dir_->Options()); }

  // Members are destroyed in reverse order of declaration, so this order matches cleanup(): the
  // program before its folder and the folder before the recorder.
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<TempProgramDir> dir_;
  std::unique_ptr<Program> program_;
};

QUELLIX_GUI_TEST_MAIN(WindowsTest)

#include "WindowsTest.moc"
