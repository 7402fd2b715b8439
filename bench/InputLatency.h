#pragma once

// What the benchmarks of the windows' answers to input share: a probe that
// posts key presses to a widget and notes when each is delivered, the
// figures printed from those delays, and a message seam that answers every
// message at once.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "gui/common/MessageSeam.h"
#include "gui/common/Startup.h"

namespace quellix::bench {

// Before QApplication: lines printed as they come, the browser engine's
// environment and the network, as the program sets them up.
inline void PrepareProcess() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PrepareBrowserEnvironment();
  InitialiseNetwork();
}

// The count given as the first argument, at least 1; `fallback` without one.
inline int CountArgument(int argc, char** argv, int fallback) {
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

// Notes when each posted key press reaches the target.
class Probe final : public QObject {
 public:
  explicit Probe(QWidget* target) : target_(target) {
    target_->installEventFilter(this);
    clock_.start();
  }

  void Post() {
    posted_.push_back(clock_.nsecsElapsed());
    QCoreApplication::postEvent(target_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
  }
  const std::vector<double>& Delays() const { return delays_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_ && event->type() == QEvent::KeyPress && delays_.size() < posted_.size()) {
      delays_.push_back(static_cast<double>(clock_.nsecsElapsed() - posted_[delays_.size()]) / 1e6);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* target_;
  QElapsedTimer clock_;
  std::vector<qint64> posted_;
  std::vector<double> delays_;
};

inline double Percentile(std::vector<double> values, double part) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(part * static_cast<double>(values.size() - 1));
  return values[at];
}

// "key presses N: median …, 99th percentile …, longest …".
inline void PrintDelays(const std::vector<double>& delays) {
  std::printf("key presses %zu: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms\n", delays.size(),
              Percentile(delays, 0.5), Percentile(delays, 0.99), Percentile(delays, 1.0));
}

// Every message answered at once, as a user who reads nothing would: the
// end message and any question never hold the measurement. A folder dialog
// chooses `folder` (none: it is cancelled).
class Unread final : public MessageSeam {
 public:
  explicit Unread(std::optional<QString> folder = std::nullopt) : folder_(std::move(folder)) {}
  void Information(QWidget*, const QString&, const QString& text) override { told.push_back(text); }
  bool Question(QWidget*, const QString&, const QString&) override { return true; }
  bool InformationWithChoice(QWidget*, const QString&, const QString& text, const QString&) override {
    told.push_back(text);
    return false;
  }
  void Beep() override {}
  bool OpenUrl(const QUrl&) override { return false; }
  std::optional<SaveFileAnswer> SaveFile(QWidget*, const SaveFileRequest&) override { return std::nullopt; }
  std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return folder_; }
  std::vector<QString> told;

 private:
  std::optional<QString> folder_;
};

}  // namespace quellix::bench
