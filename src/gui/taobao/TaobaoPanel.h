#pragma once

// The panel of the second tab: item addresses in, one per line; province and
// city that replace the collected ones; the run (asked of the run controller)
// with its list of the 45 Taobao Assistant columns, counter and progress; at
// the end the Taobao Assistant file, named in the panel's own save dialog.
// While a run works the first tab is disabled (and while an affiliate run
// works the second tab is), so the two runs never overlap.

#include <QString>
#include <QWidget>
#include <functional>

#include "core/api/GatewayClient.h"
#include "core/collect/RunLog.h"
#include "core/taobao/AssistantColumns.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quellix {

class RunController;
class SaveDialog;

class TaobaoPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TaobaoPanel(RunController* runs, QWidget* parent = nullptr);

  // The buttons' commands.
  void StartRun();
  void StopRun();
  void ExplainPlace();

  // input, start, m_sheng and m_shi get the flag, Stop the opposite.
  void EnableTaobaoInputs(bool enabled);
  // The run has been started here and has not ended.
  bool RunInProgress() const;

  QTableWidget* List() const { return list_; }

  // Where a run finds the open platform's app key and secret: true with
  // both set fills the rows from the platform's API; otherwise (or without a
  // source) the run reads the API tool page.
  using ApiCredentialsSource = std::function<bool(api::ApiCredentials*)>;
  void SetApiCredentialsSource(ApiCredentialsSource source) { apiCredentials_ = std::move(source); }
  // Where an API run finds the PID whose ad zone reads the 口令 of the list.
  using PidSource = std::function<std::string()>;
  void SetPidSource(PidSource source) { pid_ = std::move(source); }

 Q_SIGNALS:
  // The end message's "查看日志" was taken: the log of the run that ended.
  void runLogWanted(const quellix::RunLog& log);

 public:
  // The save dialog of the Taobao Assistant file (it keeps the name offered next time).
  SaveDialog* SaveDlg() const { return saveDialog_; }

 private:
  void ConnectRuns();
  void ShowRunDone(const QString& fileError, const RunLog& log);
  void SetRow(int index, const AssistantRow& row);

  RunController* runs_;
  SaveDialog* saveDialog_ = nullptr;
  bool running_ = false;
  ApiCredentialsSource apiCredentials_;
  PidSource pid_;

  QPlainTextEdit* input_ = nullptr;
  QLineEdit* province_ = nullptr;
  QLineEdit* city_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QTableWidget* list_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* counter_ = nullptr;
};

}  // namespace quellix
