#pragma once

// The main window: the two tabs, the result list of the first tab with its
// command bar and context menu, the tray icon, the notice strip, the end of
// an affiliate run and the close check. It owns the HTTP client with the stop
// flag (FetchContext) that both tabs' runs use.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fields/ItemFields.h"
#include "gui/app/Startup.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace quellix {

class ResultListModel;
class ResultListView;
class TCondForm;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(const StartupOptions& options, QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- Settings and shared state --------------------------------------------
  const AppPaths& Paths() const { return options_.paths; }
  const Hosts& HostSettings() const { return options_.hosts; }
  // m_http, StopRequested and the pause state, shared with the workers.
  const std::shared_ptr<FetchContext>& Fetch() const { return fetch_; }
  StopFlags& Flags() { return fetch_->flags; }
  // SearchBaseUrl of the current run (GBK).
  const std::string& SearchBaseUrl() const { return searchBaseUrl_; }
  void SetSearchBaseUrl(std::string url) { searchBaseUrl_ = std::move(url); }

  // The caption while no run works.
  static QString ProductLine();

  // ---- Other windows ----------------------------------------------------------
  void SetControlCentre(TCondForm* condForm);
  TCondForm* ControlCentre() const;
  // The page of the second tab, into which the Taobao panel places itself.
  QWidget* Tab2() const { return tab2_; }
  // The Taobao panel once it has placed itself (hidden and shown with the tray).
  void SetTaobaoPanel(QWidget* panel) { taobaoPanel_ = panel; }
  QWidget* TaobaoPanel() const { return taobaoPanel_; }
  // Whether the Taobao run is in progress and how to end it at close time.
  void SetTaobaoRunHooks(std::function<bool()> inProgress, std::function<void()> abortForClose);
  QTabWidget* PageControl() const { return pages_; }

  // ---- Result list --------------------------------------------------------------
  ResultListModel* Model() const { return model_; }
  ResultListView* List() const { return listshow_; }
  // The rows in display order with their current highlight flags.
  const std::vector<ItemRow>& Rows();
  const std::vector<ColumnHeader>& Columns() const;
  // The control centre's field boxes switch columns through this (ApplyFieldBox).
  void ApplyFieldBox(const std::string& boxCaption, bool checked);
  void SetColumns(std::vector<ColumnHeader> columns);

  // ---- Operations used by the control centre and the runs -----------------------
  void EnableListButtons(bool enabled);
  void RestoreFromTray();
  // "缩小到系统托盘": hides the main window and shows the tray icon; where the
  // desktop has no tray, minimises the main window instead.
  void EnterTray();
  bool InTray() const { return inTray_; }
  void SetCounterText(const QString& text);
  QProgressBar* Progress() const { return m_progress_; }
  QSystemTrayIcon* Tray() const { return m_tray_; }
  // "显示控制中心": enabled while the user has closed the control centre.
  void SetShowControlCentreEnabled(bool enabled);

  // ---- Handlers (named after the window's events) --------------------------------
  void listshowClick();
  void listshowDblClick();
  void listshowColumnClick(int column);
  // Prepares PopupMenu2; false when it must not open (no row highlighted).
  bool listshowContextPopup();
  void SelectClick(const QString& caption);
  void MenuSelectClick(int number);
  void OpenClick(int field);
  void CopyClick(int number);
  void helpClick();
  void m_showcondClick();
  void PageControl1Change();
  void N1Click();
  void N3Click();
  bool SortAscending() const { return sortAscending_; }

 public Q_SLOTS:
  // WM_SHOW_CONTROL_CENTRE: shows the control centre and gives it the focus.
  void ShowControlCentre();
  // The two end messages of an affiliate run.
  void WM_RUN_FINISHED();
  void WM_RUN_NO_DATA();

 Q_SIGNALS:
  // The main window has closed: the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* BuildListPage();
  void BuildContextMenu();
  void BuildTray();
  // After a command that may have emptied the list.
  void AfterListCommand();

  StartupOptions options_;
  std::shared_ptr<FetchContext> fetch_;
  std::string searchBaseUrl_;
  bool sortAscending_ = false;
  bool inTray_ = false;
  bool closing_ = false;

  QPointer<TCondForm> condForm_;
  QPointer<QWidget> taobaoPanel_;
  std::function<bool()> taobaoRunInProgress_;
  std::function<void()> taobaoAbortForClose_;

  QTabWidget* pages_ = nullptr;
  QWidget* tab1_ = nullptr;
  QWidget* tab2_ = nullptr;
  ResultListModel* model_ = nullptr;
  ResultListView* listshow_ = nullptr;
  std::vector<QPushButton*> listButtons_;
  QPushButton* del_ = nullptr;
  QLabel* showmsg_ = nullptr;
  QProgressBar* m_progress_ = nullptr;
  QPushButton* m_showcond_ = nullptr;
  QSystemTrayIcon* m_tray_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  QMenu* popupMenu2_ = nullptr;
};

}  // namespace quellix
