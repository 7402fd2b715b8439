#pragma once

// The control centre's group "控制操作": "开始采集" (the window's default
// button), "暂停采集"/"恢复采集", "停止采集", "继续上次采集" and "清除历史".
// It tells which was clicked and shows the state it is given.

#include "gui/collect/ButtonColumn.h"

class QPushButton;

namespace quellix {

class RunButtons : public ButtonColumn {
  Q_OBJECT

 public:
  explicit RunButtons(QWidget* parent);

  // Idle: start, continue (when there is a run to continue) and clear;
  // otherwise pause and stop.
  void ShowIdle(bool idle, bool canContinue);
  bool Idle() const;
  void SetContinueEnabled(bool enabled);
  // "恢复采集" while paused, "暂停采集" otherwise.
  void ShowPaused(bool paused);
  // A stop was asked for: pause and stop wait for the run's end.
  void ShowStopping();

 Q_SIGNALS:
  void startWanted();
  void pauseWanted();
  void stopWanted();
  void continueWanted();
  void clearHistoryWanted();

 private:
  QPushButton* start_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* continue_ = nullptr;
  QPushButton* clearHistory_ = nullptr;
};

}  // namespace quellix
