// How quickly the poster window answers input while it draws its preview
// and writes posters: the real windows against the in-process sample site
// (each picture 20 ms away), COUNT ticked rows, "生成海报" under the list,
// then "生成海报" in the window, and a key press posted to the window every
// 20 ms throughout. Prints the time from posting a press to its delivery
// (median, 99th percentile, longest) and how long the writing took:
//
//   xvfb-run -a build/bin/quellix_bench_poster_window [COUNT]

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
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
#include "core/text/Gbk.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/Startup.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/poster/PosterWindow.h"
#include "gui/program/ProgramSettings.h"
#include "gui/program/ProgramWindows.h"
#include "gui/run/ResultListModel.h"
#include "samplesite/SampleSite.h"

namespace {

using quellix::bench::Probe;

constexpr int kProbeIntervalMs = 20;

}  // namespace

int main(int argc, char** argv) {
  quellix::bench::PrepareProcess();
  const int count = quellix::bench::CountArgument(argc, argv, 100);
  QApplication app(argc, argv);
  quellix::ApplyProgramLook();

  quellix::samplesite::SampleSiteOptions siteOptions;
  siteOptions.faultPath = "/bao/uploaded/";
  siteOptions.delayEveryNth = 1;
  siteOptions.delayMs = 20;
  quellix::samplesite::SampleSite site(siteOptions);
  if (!site.Start(0)) return 1;

  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  quellix::bench::Unread messages(folder.filePath(QStringLiteral("posters")));
  quellix::InstallMessageSeam(&messages);
  quellix::StartupOptions options;
  options.paths = quellix::AppPaths::ForAppDir(folder.path().toStdString());
  options.hosts.SetAll(site.HostPort());
  quellix::ProgramWindows windows(options, quellix::ProgramSettings::Read(options.paths.configFile));
  windows.Main()->show();

  // The rows as a run leaves them, ticked, each with its own picture.
  const std::string host = "http://" + site.HostPort();
  for (int i = 1; i <= count; ++i) {
    const std::string id = std::to_string(520000000000LL + i);
    const auto at = [&host, &id](const char* path, const char* after) {
      return std::string(host).append(path).append(id).append(after);
    };
    quellix::ItemRow row;
    row.cells[quellix::ItemField::Title] = quellix::Gbk("南极人纯棉四件套 全棉床单被套 1.8m 床上用品");
    row.cells[quellix::ItemField::Price] = "199.00";
    row.cells[quellix::ItemField::ItemUrl] = at("/item.htm?id=", "");
    row.cells[quellix::ItemField::PromotionLink] = at("/click?e=", "&pid=mm_1_2_3");
    row.cells[quellix::ItemField::PictureUrl] = at("/bao/uploaded/i3/T3", ".png");
    windows.Main()->Model()->AppendRow(row, true);
  }
  windows.Centre()->EnableExportButtons(true);
  auto* open = windows.Centre()->findChild<QPushButton*>(QStringLiteral("SavePoster"));
  quellix::PosterWindow* posters = windows.Posters();
  auto* write = posters->findChild<QPushButton*>(QStringLiteral("m_posterWrite"));
  if (open == nullptr || write == nullptr) return 1;

  Probe probe(posters);
  QTimer probing;
  QObject::connect(&probing, &QTimer::timeout, &probe, [&probe] { probe.Post(); });
  QElapsedTimer writing;
  QObject::connect(posters, &quellix::PosterWindow::previewShown, &app, [&] {
    if (writing.isValid()) return;
    writing.start();
    write->click();
  });
  QObject::connect(posters, &quellix::PosterWindow::postersWritten, &app, [&] {
    const double seconds = static_cast<double>(writing.elapsed()) / 1000;
    probing.stop();
    const std::vector<double>& delays = probe.Delays();
    std::printf("posters %d, written in %.2f s (%.1f a second)\n", count, seconds, count / seconds);
    quellix::bench::PrintDelays(delays);
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
  });
  QTimer::singleShot(500, &app, [&] {
    probing.start(kProbeIntervalMs);
    open->click();
  });
  const int status = app.exec();
  quellix::InstallMessageSeam(nullptr);
  return status;
}
