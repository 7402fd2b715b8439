/*
 * Creates the program's windows, links them to each other and carries their settings between the
 * profile and the widgets. The constructor builds them in the order they need one another, loads
 * their settings and queues what must wait for the event loop, such as showing the control centre.
 * When the main window reports that it was closed, the window places and settings are gathered
 * into the profile and saved. Many objects hold plain pointers to earlier ones, so the order of
 * construction and the order of destruction belong together and must be changed together.
 */
#include "gui/program/ProgramWindows.h"

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QRect>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <initializer_list>

#include "core/convert/Converter.h"
#include "core/convert/ShareTemplates.h"
#include "core/history/HistoryPath.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/poster/PosterPictures.h"
#include "gui/collect/ControlCentre.h"
#include "gui/collect/FirstStartGuide.h"
#include "gui/collect/SecretStore.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/ScreenFit.h"
#include "gui/common/SingleLineEdits.h"
#include "gui/convert/ConvertPanel.h"
#include "gui/export/CodeFormatEditor.h"
#include "gui/export/ExportActions.h"
#include "gui/export/ExportProgressDialog.h"
#include "gui/export/FormatManager.h"
#include "gui/export/OrdinaryFormatEditor.h"
#include "gui/export/PageExportWizard.h"
#include "gui/export/SnippetPreview.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/orders/EarningsPanel.h"
#include "gui/poster/PosterWindow.h"
#include "gui/run/ResultListModel.h"
#include "gui/run/RunController.h"
#include "gui/run/RunLogWindow.h"
#include "gui/taobao/TaobaoPanel.h"

namespace quellix {

// The file is read before any window is built, because the constructor below takes settings from
// the profile while it builds them.
ProgramWindows::ProgramWindows(const StartupOptions& options)
    : ProgramWindows(options, ProgramSettings::Read(options.paths.configFile)) {}

ProgramWindows::ProgramWindows(const StartupOptions& options, ProgramSettings settings)
    : settings_(std::move(settings)) {
  secrets_ = std::make_unique<SecretStore>(
      SecretStore::FileBeside(QFile::decodeName(QByteArray::fromStdString(options.paths.configFile))));
  list_ = std::make_unique<ResultListModel>();
  runs_ = std::make_unique<RunController>(options.hosts, list_.get(), options.network);
  runs_->SetHistory(HistoryFilePath(options.paths), LoadHistoryOptions(settings_.Profile()));
  main_ = std::make_unique<MainWindow>(options, list_.get(), runs_.get());
  centre_ = std::make_unique<ControlCentre>(main_.get(), runs_.get());
  formats_ = std::make_unique<FormatManager>(main_.get());
  // The editors and the preview belong to the format manager's windows.
  ordinaryEditor_ = std::make_unique<OrdinaryFormatEditor>(formats_.get());
  codeEditor_ = std::make_unique<CodeFormatEditor>(formats_.get());
  preview_ = std::make_unique<SnippetPreview>(formats_.get());
  exportProgress_ = std::make_unique<ExportProgressDialog>(main_.get());
  // A plain pointer for the callbacks below, which the wizard and the panels keep. It stays valid
  // for them because the destructor drops them before centre_.
  ControlCentre* centre = centre_.get();
  pageWizard_ = std::make_unique<PageExportWizard>(main_.get(), centre->PageDlg(),
                                                   [centre] { return centre->ReadConditions().pid; });
  taobao_ = std::make_unique<TaobaoPanel>(runs_.get());
  main_->SetTaobaoPanel(taobao_.get());
  // This callback has no way to pass a message on, so the problem text ends here; the earnings
  // panel's callback hands it through.
  taobao_->SetApiCredentialsSource([centre](api::ApiCredentials* credentials) {
    QString problem;
    return centre->ReadApiCredentials(credentials, &problem);
  });
  taobao_->SetPidSource([centre] { return centre->ReadConditions().pid; });
  QObject::connect(taobao_.get(), &TaobaoPanel::runLogWanted, main_.get(), &MainWindow::ShowRunLog);
  // Copied, because the panel keeps the callback and may call it after options is gone.
  const std::string shortLinkHost = options.hosts.Get(HostKind::ShortLink);
  convert_ = std::make_unique<ConvertPanel>(
      [centre, shortLinkHost](convert::ConvertSetup* setup, QString* problem) {
        setup->shortLinkHost = shortLinkHost;
        return centre->ConversionSetup(setup, problem);
      },
      HistoryFilePath(options.paths));
  convert_->SetShareTemplateFolder(convert::ShareTemplateFolder(options.paths.configFile));
  formats_->SetShareFolder(convert::ShareTemplateFolder(options.paths.configFile));
  main_->SetConvertPanel(convert_.get());
  // A copied link converted while "监视剪贴板" is on is offered in a tray
  // message; a click on it copies the result.
  QObject::connect(convert_.get(), &ConvertPanel::offerReady, main_.get(), [this](const QString& message) {
    QSystemTrayIcon* tray = main_->Tray();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray->show();
    offerInTray_ = true;
    tray->showMessage(U("转链"), message);
  });
  // The tray icon shows offers and order notices alike, and messageClicked does not tell which one
  // was clicked, so offerInTray_ remembers whether the last was an offer. It is cleared after the
  // click, so one offer is accepted once at most.
  QObject::connect(main_->Tray(), &QSystemTrayIcon::messageClicked, convert_.get(), [this] {
    if (offerInTray_) convert_->AcceptOffer();
    offerInTray_ = false;
  });
  earnings_ = std::make_unique<EarningsPanel>(HistoryFilePath(options.paths),
                                              [centre](api::ApiCredentials* credentials, QString* problem) {
                                                return centre->ReadApiCredentials(credentials, problem);
                                              });
  main_->AddPage(earnings_.get(), U("收益"));
  // A missing key reads as 0, which leaves the automatic sync off until the user turns it on.
  earnings_->SetAutoSync(settings_.Profile().ReadInteger("Orders", "AutoSyncMinutes", 0));
  QObject::connect(earnings_.get(), &EarningsPanel::newPaidOrders, main_.get(), [this](int count) {
    if (main_->Tray()) {
      offerInTray_ = false;  // a click on this message copies nothing
      main_->Tray()->showMessage(U("收益"), U("有 %1 条新的付款订单，请到“收益”页查看。").arg(count));
    }
  });

  formats_->SetEditors(ordinaryEditor_.get(), codeEditor_.get(), preview_.get());
  auto* actions =
      new ExportActions(main_.get(), centre_.get(), formats_.get(), exportProgress_.get(), pageWizard_.get());
  // Filled completely before the window is made: the window keeps its own copy, so later changes
  // here would not reach it.
  PosterWindowSetup posterSetup;
  posterSetup.dataDir = options.paths.dataDir;
  posterSetup.configFile = options.paths.configFile;
  posterSetup.pictures = poster::LoadPictureSettings(settings_.Profile(), options.hosts, options.paths.configFile);
  posterSetup.network = options.network;
  posterSetup.network.maxRedirects = 0;  // pictures follow redirects only onto the picture hosts
  posters_ = std::make_unique<PosterWindow>(std::move(posterSetup), main_.get());
  posters_->LoadFrom(settings_.Profile());
  QObject::connect(actions, &ExportActions::postersWanted, posters_.get(), &PosterWindow::Open);
  QObject::connect(convert_.get(), &ConvertPanel::postersWanted, posters_.get(), &PosterWindow::Open);
  // Must come before the control centre loads its settings below: the main window's columns follow
  // the field boxes through a connection made here.
  Connect();
  for (QWidget* window : std::initializer_list<QWidget*>{main_.get(), centre_.get(), formats_.get(),
                                                         ordinaryEditor_.get(), codeEditor_.get(), preview_.get(),
                                                         exportProgress_.get(), pageWizard_.get(), taobao_.get()}) {
    DropLineBreaksOnPaste(window);
  }

  // The field boxes switch the list's columns as they are set.
  centre_->LoadFrom(settings_.Profile());
  formats_->LoadFrom(settings_.Profile());
  pageWizard_->SetStyleLimitBytes(LoadStyleLimitBytes(settings_.Profile()));
  const QString secretProblem = centre_->UseSecretStore(secrets_.get());
  // Done after LoadFrom, so that this choice of source is the last one made. An existing settings
  // file, even an unreadable one, is no first start and brings no guide.
  if (settings_.FirstStart() && options.firstStartGuide) {
    // A new user starts with the source that works today, and the guide.
    centre_->ChooseApiSource();
    guide_ = std::make_unique<FirstStartGuide>(centre_.get(), runs_.get());
  }

  RestoreWindowPlaces();

  // The control centre opens beside the main window once that is shown,
  // with "继续上次采集" as the history allows.
  QMetaObject::invokeMethod(
      centre,
      [centre, guide = guide_.get()] {
        centre->ShowAndActivate();
        centre->UpdateContinueButton();
        if (guide != nullptr) guide->show();
      },
      Qt::QueuedConnection);
  // The messages are queued after the control centre's call and so come after it; shown directly,
  // they would appear before the windows are ready. Each text is copied into its call.
  if (!settings_.LoadProblem().isEmpty()) {
    MainWindow* main = main_.get();
    const QString problem = settings_.LoadProblem();
    QMetaObject::invokeMethod(
        main, [main, problem] { Messages().Information(main, ApplicationCaption(), problem); }, Qt::QueuedConnection);
  }
  if (!secretProblem.isEmpty()) {
    MainWindow* main = main_.get();
    QMetaObject::invokeMethod(
        main, [main, secretProblem] { Messages().Information(main, ApplicationCaption(), secretProblem); },
        Qt::QueuedConnection);
  }
}

// The order is spelled out so that each object goes before those it points to: the panels before
// the control centre, that before the main window and the run controller, the list last. Ownership
// needs it too: the poster window is a Qt child of the main window, so if main_ went first, it
// would delete the child and posters_ would delete it again.
ProgramWindows::~ProgramWindows() {
  posters_.reset();
  earnings_.reset();
  guide_.reset();
  convert_.reset();
  taobao_.reset();
  pageWizard_.reset();
  exportProgress_.reset();
  preview_.reset();
  codeEditor_.reset();
  ordinaryEditor_.reset();
  formats_.reset();
  centre_.reset();
  main_.reset();
  runs_.reset();
  list_.reset();
}

// Links the main window and the control centre in both directions. The application object outlives
// both windows, so the focus connection takes the control centre as its context and ends with it;
// since the main window is destroyed later, both captured pointers hold whenever that handler
// runs.
void ProgramWindows::Connect() {
  MainWindow* main = main_.get();
  ControlCentre* centre = centre_.get();
  QObject::connect(centre, &ControlCentre::fieldBoxToggled, main, &MainWindow::ApplyFieldBox);
  QObject::connect(centre, &ControlCentre::trayWanted, main, &MainWindow::EnterTray);
  QObject::connect(centre, &ControlCentre::closedByUser, main, [main] { main->ControlCentreClosed(); });
  QObject::connect(main, &MainWindow::controlCentreVisibilityWanted, centre, [centre](bool visible) {
    if (visible) {
      centre->ShowAndActivate();
    } else {
      centre->hide();
    }
  });
  // "显示控制中心" follows whether the control centre is the window in front.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, centre, [main, centre] {
    // A drop-down list or menu opening changes nothing.
    if (QApplication::activePopupWidget() != nullptr) return;
    main->SetControlCentreInFront(centre->isVisible() && centre->isActiveWindow());
  });
  QObject::connect(main, &MainWindow::restoredFromTray, centre, &ControlCentre::ReturnFromTray);
  QObject::connect(main, &MainWindow::listEmptied, centre, [centre] { centre->EnableExportButtons(false); });
  // Saving happens here while the windows still exist, since SaveSettings reads from them.
  QObject::connect(main, &MainWindow::closed, centre, [this, centre] {
    centre->hide();
    SaveSettings();
  });
}

namespace {

// config.ini section of the window places.
constexpr const char* kWindowsSection = "Windows";

}  // namespace

void ProgramWindows::RestoreWindowPlaces() {
  const ProfileFile& profile = settings_.Profile();
  // The fallback marks a missing key. A real position can be negative, on a screen to the left of
  // the primary one, so 0 or -1 could not serve as the mark.
  auto read = [&profile](const char* key) { return profile.ReadInteger(kWindowsSection, key, -1000000); };
  MainWindow* main = main_.get();
  const QRect mainFrame(read("MainLeft"), read("MainTop"), read("MainWidth"), read("MainHeight"));
  // Screens change between starts: a place on none of them opens on the
  // primary screen, sized to fit it.
  const std::vector<QRect> areas = ScreenAreas();
  // A missing width reads as -1000000 and fails this test, as does a size below the minimum; then
  // the stored position is ignored too and the window keeps its own place.
  if (mainFrame.width() >= main->minimumSizeHint().width() && mainFrame.height() >= main->minimumSizeHint().height()) {
    const QRect fitted = FitOnScreens(mainFrame, areas);
    main->resize(fitted.size());
    main->move(fitted.topLeft());
  }
  const QPoint centreAt(read("CentreLeft"), read("CentreTop"));
  // Both coordinates must be there. Only the position is stored for this window, so its size hint
  // stands in for the size when it is fitted onto the screens.
  if (centreAt.x() > -1000000 && centreAt.y() > -1000000) {
    centre_->PlaceAt(FitOnScreens(QRect(centreAt, centre_->sizeHint()), areas).topLeft());
  }
  // The log window's place: fitted onto the screens when it first opens.
  main->SetLogPlace(QRect(read("LogLeft"), read("LogTop"), read("LogWidth"), read("LogHeight")));
}

void ProgramWindows::StoreWindowPlaces() {
  ProfileFile& profile = settings_.Profile();
  const MainWindow* main = main_.get();
  // A minimized or hidden window has no place worth reopening at, so the values stored earlier are
  // left as they are.
  if (!main->isMinimized() && !main->InTray()) {
    // pos() includes the window frame and width() does not, which matches the move and resize that
    // restore them.
    profile.WriteInteger(kWindowsSection, "MainLeft", main->pos().x());
    profile.WriteInteger(kWindowsSection, "MainTop", main->pos().y());
    profile.WriteInteger(kWindowsSection, "MainWidth", main->width());
    profile.WriteInteger(kWindowsSection, "MainHeight", main->height());
  }
  // Without a place of its own the control centre writes no keys, and the next start finds
  // whatever was there before.
  if (centre_->Placed()) {
    profile.WriteInteger(kWindowsSection, "CentreLeft", centre_->pos().x());
    profile.WriteInteger(kWindowsSection, "CentreTop", centre_->pos().y());
  }
  const QRect logPlace = main->LogPlace();
  // Keeps out a rectangle too small for the log window, such as the one RestoreWindowPlaces passes
  // on when the keys are missing.
  if (logPlace.width() >= RunLogWindow::kMinimumWidth && logPlace.height() >= RunLogWindow::kMinimumHeight) {
    profile.WriteInteger(kWindowsSection, "LogLeft", logPlace.x());
    profile.WriteInteger(kWindowsSection, "LogTop", logPlace.y());
    profile.WriteInteger(kWindowsSection, "LogWidth", logPlace.width());
    profile.WriteInteger(kWindowsSection, "LogHeight", logPlace.height());
  }
}

// Gathers the parts of all windows in the profile first and then writes the file once. The secret
// goes its own way through the control centre and is stored even if the file could not be written,
// so one failure does not cost the user both; each has its own message.
void ProgramWindows::SaveSettings() {
  StoreWindowPlaces();
  centre_->StoreInto(settings_.Profile());
  settings_.Profile().WriteInteger("Orders", "AutoSyncMinutes", earnings_->AutoSyncMinutes());
  formats_->StoreInto(settings_.Profile());
  posters_->StoreInto(settings_.Profile());
  const QString problem = settings_.Save();
  if (!problem.isEmpty()) Messages().Information(main_.get(), ApplicationCaption(), problem);
  const QString secretProblem = centre_->StoreSecret();
  if (!secretProblem.isEmpty()) Messages().Information(main_.get(), ApplicationCaption(), secretProblem);
}

// Does not save by itself: SaveSettings hangs on the main window's closed signal, set up in
// Connect.
void ProgramWindows::CloseForShutdown() {
  main_->CloseWithoutAsking();
}

}  // namespace quellix
