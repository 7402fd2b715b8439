// quellix: the desktop program.

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings/AppPaths.h"
#include "gui/common/AppIcon.h"
#include "gui/common/Startup.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/program/ProgramSettings.h"
#include "gui/program/ProgramWindows.h"
#include "gui/program/QuitSignals.h"

int main(int argc, char** argv) {
  quellix::PrepareBrowserEnvironment();
  quellix::InitialiseNetwork();
  // Takes Qt's own arguments (-style, -platform, ...) out of argv.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellix"));
  // No application display name: the window system would add it to every
  // title bar, and each window shows its own caption only.
  QApplication::setWindowIcon(quellix::AppIcon());
  quellix::ApplyProgramLook();
  quellix::InstallQtTranslations();
  // The program sits in the tray without a visible window; it ends when the
  // main window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  const quellix::AppPaths paths = quellix::AppPaths::Detect();
  quellix::ProgramSettings settings = quellix::ProgramSettings::Read(paths.configFile);
  std::vector<std::string> args(argv + 1, argv + argc);
  quellix::StartupOptions options;
  std::string error;
  if (!quellix::ReadStartupOptions(paths, settings.Profile(), std::move(args), &options, &error)) {
    std::fprintf(stderr, "quellix: %s\n", error.c_str());
    return 2;
  }

  quellix::ProgramWindows windows(options, std::move(settings));
  quellix::MainWindow* main = windows.Main();
  // Closing the main window saves the settings (ProgramWindows), then the program ends.
  QObject::connect(main, &quellix::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  // SIGINT, SIGTERM and the end of the desktop session close it the same way, without questions.
  quellix::QuitSignals quitSignals;
  QObject::connect(&quitSignals, &quellix::QuitSignals::quitRequested, main,
                   [&windows] { windows.CloseForShutdown(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, main, [&windows] { windows.SaveSettings(); });
  main->show();
  return app.exec();
}
