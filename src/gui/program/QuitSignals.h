#pragma once

// SIGINT and SIGTERM as a quit request on the event loop: the handler only
// writes a byte into a pipe, whose reading end a QSocketNotifier watches, so
// the program ends through its ordinary close (settings saved, a run
// abandoned) on the window thread.

#include <QObject>

class QSocketNotifier;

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
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quellix
