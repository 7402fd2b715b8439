// How quickly the desktop program answers input while it collects: the real
// windows against the in-process sample site, a run of many pages with every
// optional field, and a key press posted to the result list every 20 ms. The
// time from posting a press to its delivery is what a user waits for the
// program to take a key or a click; printed as median, 99th percentile and
// longest, with the run's own length. Run it under a real window system
// (xvfb-run) for painting as a user sees it:
//
//   xvfb-run -a build/bin/quellix_bench_ui_latency [PAGES]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "InputLatency.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/Startup.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/program/ProgramSettings.h"
#include "gui/program/ProgramWindows.h"
#include "gui/run/ResultListModel.h"
#include "gui/run/RunController.h"
#include "samplesite/SampleSite.h"

namespace {

using quellix::bench::Probe;
using quellix::bench::Unread;

constexpr int kProbeIntervalMs = 20;
// The optional fields of the page source, and the history's two.
constexpr const char* kFieldKeys[] = {"volume", "itemtype",  "special",    "desc",       "itemattribute",
                                      "pay",    "shopgrade", "evaluation", "goods",      "level",
                                      "loc",    "shopname",  "shopclick",  "first_seen", "change"};

}  // namespace

int main(int argc, char** argv) {
  quellix::bench::PrepareProcess();
  const int pages = quellix::bench::CountArgument(argc, argv, 100);
  QApplication app(argc, argv);
  quellix::ApplyProgramLook();

  quellix::samplesite::SampleSiteOptions siteOptions;
  siteOptions.items = pages * 40;
  quellix::samplesite::SampleSite site(siteOptions);
  if (!site.Start(0)) return 1;

  // A program folder of its own: the conditions, every optional field of
  // the pages, and the history beside it.
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  QFile config(QDir(folder.path()).filePath(QStringLiteral("config.ini")));
  if (!config.open(QIODevice::WriteOnly)) return 1;
  std::string text =
      "[Condition]\r\nm_pid=mm_1_2_3\r\nm_pagesize=" + std::to_string(pages - 1) + "\r\n[Collection]\r\n";
  for (const char* key : kFieldKeys) {
    text += std::string(key) + "=1\r\n";
  }
  config.write(text.data(), static_cast<qint64>(text.size()));
  config.close();

  Unread messages;
  quellix::InstallMessageSeam(&messages);
  quellix::StartupOptions options;
  options.paths = quellix::AppPaths::ForAppDir(folder.path().toStdString());
  options.hosts.SetAll(site.HostPort());
  quellix::ProgramWindows windows(options, quellix::ProgramSettings::Read(options.paths.configFile));
  windows.Main()->show();

  // The PID, the pages and the fields as a user sets them.
  QWidget* centre = windows.Centre();
  if (auto* pid = centre->findChild<QLineEdit*>(QStringLiteral("m_pid"))) pid->setText(QStringLiteral("mm_1_2_3"));
  if (auto* count = centre->findChild<QComboBox*>(QStringLiteral("m_pagesize"))) count->setCurrentIndex(pages - 1);
  for (const char* key : kFieldKeys) {
    if (auto* box = centre->findChild<QCheckBox*>(QString::fromLatin1(key))) box->setChecked(true);
  }
  auto* list = windows.Main()->findChild<QWidget*>(QStringLiteral("listshow"));
  auto* start = windows.Centre()->findChild<QPushButton*>(QStringLiteral("start"));
  if (list == nullptr || start == nullptr) return 1;
  Probe probe(list);
  QTimer probing;
  QObject::connect(&probing, &QTimer::timeout, &probe, [&probe] { probe.Post(); });
  QElapsedTimer run;
  QObject::connect(windows.Runs(), &quellix::RunController::collectionEnded, &app, [&] {
    const double seconds = static_cast<double>(run.elapsed()) / 1000;
    probing.stop();
    const std::vector<double>& delays = probe.Delays();
    std::printf("pages %d, rows %d, requests %zu, run %.1f s\n", pages, windows.Main()->Model()->RowCount(),
                site.RequestLog().size(), seconds);
    quellix::bench::PrintDelays(delays);
    if (!messages.told.empty())
      std::printf("end: %s\n", messages.told.back().section(u'\n', 0, 0).toStdString().c_str());
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
  });
  QTimer::singleShot(500, &app, [&] {
    run.start();
    probing.start(kProbeIntervalMs);
    start->click();
  });
  const int status = app.exec();
  quellix::InstallMessageSeam(nullptr);
  return status;
}
