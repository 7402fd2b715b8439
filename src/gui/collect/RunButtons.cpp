#include "gui/collect/RunButtons.h"

#include <QPushButton>

#include "gui/common/GbkText.h"

namespace quellix {

RunButtons::RunButtons(QWidget* parent) : ButtonColumn("控制操作", "RunGroup", parent) {
  auto add = [this](const char* name, const char* caption, void (RunButtons::*wanted)()) {
    QPushButton* button = AddButton(name, caption);
    button->setMinimumWidth(96);
    connect(button, &QPushButton::clicked, this, wanted);
    return button;
  };
  start_ = add("start", "开始采集", &RunButtons::startWanted);
  start_->setDefault(true);
  pause_ = add("Time_out", "暂停采集", &RunButtons::pauseWanted);
  stop_ = add("Stop", "停止采集", &RunButtons::stopWanted);
  continue_ = add("continueRun", "继续上次采集", &RunButtons::continueWanted);
  continue_->setToolTip(U("用上次未完成的采集的条件，从它停下的下一页接着采集"));
  clearHistory_ = add("clearHistory", "清除历史", &RunButtons::clearHistoryWanted);
}

void RunButtons::ShowIdle(bool idle, bool canContinue) {
  start_->setEnabled(idle);
  stop_->setEnabled(!idle);
  pause_->setEnabled(!idle);
  continue_->setEnabled(idle && canContinue);
  clearHistory_->setEnabled(idle);
}

bool RunButtons::Idle() const {
  return start_->isEnabled();
}

void RunButtons::SetContinueEnabled(bool enabled) {
  continue_->setEnabled(enabled);
}

void RunButtons::ShowPaused(bool paused) {
  pause_->setText(paused ? U("恢复采集") : U("暂停采集"));
}

void RunButtons::ShowStopping() {
  pause_->setEnabled(false);
  stop_->setEnabled(false);
}

}  // namespace quellix
