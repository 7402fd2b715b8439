#pragma once

// The main window: the two tabs, the result list of the first tab with its
// command bar and context menu, the tray icon, the notice strip, what an
// affiliate run shows (told by the run controller) and the close check. It
// knows no other window: what concerns the control centre goes out as a
// signal.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/collect/RunLog.h"
#include "core/fields/ItemFields.h"
#include "gui/common/Startup.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace quellix {

class ResultListModel;
class ResultListView;
class RunController;
class RunLogWindow;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // list: the result list it shows (not owned); runs: the controller whose
  // affiliate run it shows and which it asks at close time.
  MainWindow(const StartupOptions& options, ResultListModel* list, RunController* runs, QWidget* parent = nullptr);
  ~MainWindow() override;
  Q_DISABLE_COPY_MOVE(MainWindow)

  const AppPaths& Paths() const { return options_.paths; }
  const Hosts& HostSettings() const { return options_.hosts; }

  // The caption while no run works.
  static QString ProductLine();

  // ---- Pages --------------------------------------------------------------------
  // The page of the second tab, which shows the Taobao panel.
  QWidget* TaobaoPage() const { return taobaoPage_; }
  // Places the Taobao panel into the second tab (hidden and shown with the tray).
  void SetTaobaoPanel(QWidget* panel);
  // Adds a page of another window folder as a tab after the others.
  void AddPage(QWidget* page, const QString& caption);
  // The third tab, "转链".
  void SetConvertPanel(QWidget* panel);
  QWidget* TaobaoPanel() const { return taobaoPanel_; }
  QTabWidget* Tabs() const { return pages_; }

  // ---- Result list --------------------------------------------------------------
  ResultListModel* Model() const { return model_; }
  // The rows in display order, and the positions of the ticked ones.
  const std::vector<ItemRow>& Rows() const;
  std::vector<std::size_t> TickedPositions() const;
  const std::vector<ColumnHeader>& Columns() const;
  // A control-centre field box switches its column.
  void ApplyFieldBox(const std::string& boxCaption, bool checked);

  void EnableListButtons(bool enabled);
  void RestoreFromTray();
  // "缩小到系统托盘": hides the main window and shows the tray icon; where the
  // desktop has no tray, minimises the main window instead.
  void EnterTray();
  bool InTray() const { return inTray_; }
  QSystemTrayIcon* Tray() const { return tray_; }
  // "显示控制中心": enabled while the user has closed the control centre.
  void SetShowControlCentreEnabled(bool enabled);
  // The control centre was closed by the user: it stays closed across tab
  // changes until "显示控制中心".
  void ControlCentreClosed();
  // "显示控制中心" is enabled whenever the control centre is not the window
  // in front (hidden, or another window active).
  void SetControlCentreInFront(bool inFront);

  // ---- Commands of the list, the bar, the tabs and the tray --------------------------
  // The counter "ticked/rows" and the delete button after a click in the list.
  void UpdateCounter();
  void ToggleRowUnderMouse();
  // The tick column ticks or unticks every row; another column sorts.
  void HeaderClicked(int column);
  // Prepares the list's context menu; false when it must not open (no row highlighted).
  bool PrepareContextMenu();
  // The buttons under the list, by caption: 全选, 反选, 取消, 删除, 清空.
  void ListButtonClicked(const QString& caption);
  // The context menu's 操作 entries: 0 tick, 1 invert, 2 untick, 3 delete the highlighted rows.
  void HighlightCommand(int number);
  void OpenCellAddress(int field);
  void CopyCell(int number);
  void OpenHelp();
  void ShowCentreClicked();
  void TabChanged();
  // The tray menu's "显示软件" and "退出程序".
  void ShowFromTray();
  void QuitFromTray();
  bool SortAscending() const { return sortAscending_; }
  // The end of the program without the question about a run (SIGTERM, the
  // end of the desktop session): a run is abandoned as on a confirmed close.
  void CloseWithoutAsking();

  // ---- Run log ------------------------------------------------------------------------
  // The log window with this log, kept as the last run's log (the Taobao
  // panel's end message hands its run's log over this way).
  void ShowRunLog(const RunLog& log);
  // The log window, once it has been shown.
  RunLogWindow* LogWindow() const { return logWindow_; }
  // The log window's place from an earlier start, and its place now (that
  // one, until the window is shown): config.ini keeps it.
  void SetLogPlace(const QRect& place) { logPlace_ = place; }
  QRect LogPlace() const;

 Q_SIGNALS:
  // The control centre should follow the tab: shown on the list page, hidden elsewhere.
  void controlCentreVisibilityWanted(bool visible);
  // The windows are back from the tray.
  void restoredFromTray();
  // The list has become empty through a command.
  void listEmptied();
  // The main window has closed: the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* BuildListPage();
  void BuildContextMenu();
  void BuildTray();
  void ConnectRuns();
  // After a command that may have emptied the list.
  void AfterListCommand();
  void SetCounterText(const QString& text);
  // The end of an affiliate run, with rows or without.
  void ShowRunFinished();
  void ShowRunWithoutData();
  void ShowRunStopped();
  // A programming error ended the run (error: its text, GBK; may be empty).
  void ShowRunFailed(const std::string& error);
  // A run that is missing result pages: which, and how to fetch them.
  void ShowRunIncomplete(const MissingPages& missing);
  // The end of a run cut short (failed or incomplete), with the text for
  // the rows it kept (GBK): the list stays usable when it has rows.
  void ShowRunCutShort(const std::function<std::string(int rows)>& text);
  // An end message: the text as it is, with the summary of the run's log and
  // the choice "查看日志" when something failed.
  void ShowEndMessage(const QString& text);
  // A run ended with this log: "查看日志" under the list shows it until the next run.
  void KeepRunLog(const RunLog& log);
  void AfterRunEnded();

  StartupOptions options_;
  RunController* runs_;
  bool sortAscending_ = false;
  bool inTray_ = false;
  bool closing_ = false;
  bool stopAsked_ = false;  // the user stopped the run in progress
  int nothingNewSeen_ = 0;  // items of a run that "只显示新商品" all kept out
  bool centreClosed_ = false;

  QPointer<QWidget> taobaoPanel_;

  QTabWidget* pages_ = nullptr;
  QWidget* listPage_ = nullptr;
  QWidget* taobaoPage_ = nullptr;
  ResultListModel* model_ = nullptr;
  ResultListView* list_ = nullptr;
  std::vector<QPushButton*> listButtons_;
  QPushButton* deleteButton_ = nullptr;
  QLabel* counter_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* showCentre_ = nullptr;
  QPushButton* showLog_ = nullptr;
  RunLogWindow* logWindow_ = nullptr;
  QRect logPlace_;
  RunLog lastLog_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QMenu* listMenu_ = nullptr;
};

}  // namespace quellix
