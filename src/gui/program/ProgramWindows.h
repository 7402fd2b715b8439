#pragma once

// The program's parts, created at start-up in this order and destroyed in
// the reverse order when the program ends:
//   the settings (config.ini, read once), the result list, the run
//   controller, then the windows: MainWindow, ControlCentre, FormatManager
//   with its editors and preview, ExportProgressDialog, PageExportWizard,
//   TaobaoPanel (shown in the main window's second tab) and PosterWindow.
// The windows know each other only through what is connected here: signals
// of one window go to commands of another, and the run controller's signals
// go to the windows that show a run. The settings are written on purpose by
// SaveSettings when the main window closes.

#include <memory>

#include "gui/common/Startup.h"
#include "gui/program/ProgramSettings.h"

namespace quellix {

class CodeFormatEditor;
class ControlCentre;
class ExportActions;
class ExportProgressDialog;
class FormatManager;
class MainWindow;
class OrdinaryFormatEditor;
class PageExportWizard;
class ResultListModel;
class FirstStartGuide;
class RunController;
class SecretStore;
class SnippetPreview;
class TaobaoPanel;
class EarningsPanel;
class ConvertPanel;
class PosterWindow;

class ProgramWindows {
 public:
  // Reads the settings from options.paths.configFile.
  explicit ProgramWindows(const StartupOptions& options);
  ProgramWindows(const StartupOptions& options, ProgramSettings settings);
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  MainWindow* Main() const { return main_.get(); }
  ControlCentre* Centre() const { return centre_.get(); }
  FormatManager* Formats() const { return formats_.get(); }
  OrdinaryFormatEditor* OrdinaryEditor() const { return ordinaryEditor_.get(); }
  CodeFormatEditor* CodeEditor() const { return codeEditor_.get(); }
  SnippetPreview* Preview() const { return preview_.get(); }
  ExportProgressDialog* ExportProgress() const { return exportProgress_.get(); }
  PageExportWizard* PageWizard() const { return pageWizard_.get(); }
  TaobaoPanel* Taobao() const { return taobao_.get(); }
  EarningsPanel* Earnings() const { return earnings_.get(); }
  ConvertPanel* Convert() const { return convert_.get(); }
  PosterWindow* Posters() const { return posters_.get(); }
  RunController* Runs() const { return runs_.get(); }
  // The first-start guide, while a start without config.ini has one.
  FirstStartGuide* Guide() const { return guide_.get(); }
  ResultListModel* List() const { return list_.get(); }

  // Stores every window's part into the settings and writes config.ini; a
  // failure is shown to the user. Called when the main window closes and at
  // the end of the desktop session.
  void SaveSettings();
  // SIGINT, SIGTERM, the end of the desktop session: the program closes
  // without asking about a run (the settings are saved as the main window closes).
  void CloseForShutdown();

 private:
  void Connect();
  // The places of the main window and the control centre, kept in config.ini
  // (section "Windows") between starts; a place off every screen is ignored.
  void RestoreWindowPlaces();
  void StoreWindowPlaces();

  ProgramSettings settings_;
  std::unique_ptr<SecretStore> secrets_;  // the app secret of the API source
  std::unique_ptr<ResultListModel> list_;
  std::unique_ptr<RunController> runs_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<ControlCentre> centre_;
  std::unique_ptr<FormatManager> formats_;
  std::unique_ptr<OrdinaryFormatEditor> ordinaryEditor_;
  std::unique_ptr<CodeFormatEditor> codeEditor_;
  std::unique_ptr<SnippetPreview> preview_;
  std::unique_ptr<ExportProgressDialog> exportProgress_;
  std::unique_ptr<PageExportWizard> pageWizard_;
  std::unique_ptr<TaobaoPanel> taobao_;
  std::unique_ptr<EarningsPanel> earnings_;  // the tab "收益"
  std::unique_ptr<FirstStartGuide> guide_;
  std::unique_ptr<ConvertPanel> convert_;
  std::unique_ptr<PosterWindow> posters_;
  bool offerInTray_ = false;  // the tray message shown last is the conversion's offer
};

}  // namespace quellix
