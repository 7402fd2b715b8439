// quellix: the desktop program.

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings/AppPaths.h"
#include "gui/app/AppIcon.h"
#include "gui/app/ProgramWindows.h"
#include "gui/app/Startup.h"
#include "gui/app/TForm1.h"

int main(int argc, char** argv) {
  quellix::PrepareBrowserEnvironment();
  quellix::InitialiseNetwork();
  // Takes Qt's own arguments (-style, -platform, ...) out of argv.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellix"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(quellix::ApplicationTitle()));
  QApplication::setWindowIcon(quellix::AppIcon());
  quellix::ApplyProgramLook();
  // The program sits in the tray without a visible window; it ends when the
  // main window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  std::vector<std::string> args(argv + 1, argv + argc);
  quellix::StartupOptions options;
  std::string error;
  if (!quellix::ReadStartupOptions(quellix::AppPaths::Detect(), std::move(args), &options, &error)) {
    std::fprintf(stderr, "quellix: %s\n", error.c_str());
    return 2;
  }

  quellix::ProgramWindows windows(options);
  quellix::TForm1* form1 = windows.Form1();
  QObject::connect(form1, &quellix::TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  form1->show();
  return app.exec();
}
