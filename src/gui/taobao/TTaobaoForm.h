#pragma once

// The panel of the second tab: item addresses in, one per line; province and
// city that replace the collected ones; the run on TTaobaoThread with its
// list of the 45 Taobao Assistant columns, counter and progress; at the end
// the Taobao Assistant file. The panel places itself into the main window's
// second tab. While a run works the first tab is disabled (and while an
// affiliate run works the control centre disables this tab), so the two
// runs never overlap.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/taobao/AssistantColumns.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quellix {

class TCondForm;
class TForm1;
class TTaobaoThread;

class TTaobaoForm : public QWidget {
  Q_OBJECT

 public:
  // FormCreate: places the panel into TForm1::Tab2() and shows it.
  TTaobaoForm(TForm1* main, TCondForm* centre);
  ~TTaobaoForm() override;

  // Handlers.
  void startClick();
  void StopClick();
  void Button2Click();

  // input, start, m_sheng and m_shi get the flag, Stop the opposite.
  void EnableTaobaoInputs(bool enabled);
  // The worker exists and has not finished.
  bool RunInProgress() const;
  // Closing the program during a run: abandons the transfers, gives the
  // worker a short, bounded time to end and lets it go if it has not.
  bool AbortRunForClose();

  QTableWidget* List() const { return listshow_; }

 public Q_SLOTS:
  // The end of a run; fileError, when set, is shown after the end message.
  void WM_TAOBAO_RUN_DONE(const QString& fileError);

 private:
  void ConnectRun(TTaobaoThread* thread);
  void SetRow(int index, const AssistantRow& row);

  TForm1* main_;
  TCondForm* centre_;
  QPointer<TTaobaoThread> thread_;
  bool running_ = false;

  QPlainTextEdit* input_ = nullptr;
  QLineEdit* m_sheng_ = nullptr;
  QLineEdit* m_shi_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QTableWidget* listshow_ = nullptr;
  QProgressBar* m_prog_ = nullptr;
  QLabel* m_showmsg_ = nullptr;
};

}  // namespace quellix
