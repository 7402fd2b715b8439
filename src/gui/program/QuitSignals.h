#pragma once

// SIGINT and SIGTERM (Win32: Ctrl+C and the console's close) as a quit
// request on the event loop: the handler only wakes a channel (a byte into a
// pipe, whose reading end a QSocketNotifier watches; an event on Win32), so
// the program ends through its ordinary close (settings saved, a run
// abandoned) on the window thread.

#include <QObject>

#include <memory>

#include "core/platform/Process.h"

namespace quellix {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; one object per process.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 Q_SIGNALS:
  void quitRequested();

 private:
  // Declared in this order so that the handlers go before the channel.
  std::unique_ptr<platform::WakeChannel> channel_;
  std::unique_ptr<platform::StopHandlerScope> handlers_;
};

}  // namespace quellix
