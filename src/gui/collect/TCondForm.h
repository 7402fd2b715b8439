#pragma once

// The control centre: the conditions of the affiliate collection, the PID,
// the page count, the optional fields (which switch the result list's
// columns), the run buttons, the export buttons and "缩小到系统托盘". It opens
// config.ini when it is created and writes it when it is destroyed. Controls
// carry the object names of the conditions (m_key, m_cid, m_pid, ...).

#include <QPointer>
#include <QWidget>

#include <vector>

#include "core/collect/Conditions.h"
#include "core/text/ProfileFile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QThread;

namespace quellix {

class SaveDialog;
class TForm1;
class TTaokeThread;

class TCondForm : public QWidget {
  Q_OBJECT

 public:
  // FormCreate: loads config.ini and posts WM_SHOW_CONTROL_CENTRE to main.
  explicit TCondForm(TForm1* main);
  // FormDestroy: SaveConditions, SaveFieldChoices, then config.ini is written.
  ~TCondForm() override;

  // The config.ini of the program, held from creation to destruction. Windows
  // destroyed before the control centre write their sections into it.
  ProfileFile& Profile() { return profile_; }

  // The conditions and field choices as the controls hold them, and back.
  Conditions ReadConditions() const;
  void WriteConditions(const Conditions& conditions);
  FieldChoices ReadFieldChoices() const;
  // Sets the thirteen boxes; every change switches its column as a click does.
  void WriteFieldChoices(const FieldChoices& choices);

  // The run states of the window.
  void SetRunControlsEnabled(bool enabled);
  void EnableFieldChoices(bool enabled);
  void EnableConditionControls(bool enabled);
  void EnableExportButtons(bool enabled);

  // Handlers.
  void StartClick();
  void Time_outClick();
  void StopClick();
  void toTrayClick(bool checked);
  void m_pidbutClick();
  void m_jiangyouClick();
  void CentreNumberEdits();

  // The worker of the current run exists and has not finished.
  bool RunInProgress() const;
  // The worker of the current run, null when there is none.
  QThread* CurrentWorker() const;
  // Closing the program during a run: abandons the transfers, gives the
  // worker a short, bounded time to end and lets it go if it has not.
  // True when no worker is left running.
  bool AbortRunForClose();
  // RestoreFromTray: unticks "缩小到系统托盘" without acting on it.
  void UntickToTray();

  // The buttons of the group "导出操作" (their actions are connected by the
  // export windows): "导出为普通文件", "导出为图文代码", "导出为单页HTML",
  // "添加新的格式".
  QPushButton* SaveButton() const { return save_; }
  QPushButton* SavePicHtmlButton() const { return savePicHtml_; }
  QPushButton* SaveHtmlButton() const { return saveHtml_; }
  QPushButton* AddFormatButton() const { return addFormat_; }
  QGroupBox* ExportGroup() const { return exportGroup_; }
  // The save dialog m_savedlg, shared by the exports and the Taobao tab.
  SaveDialog* SaveDlg() const { return m_savedlg_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QGroupBox* BuildConditionGroup();
  QGroupBox* BuildFieldGroup();
  QGroupBox* BuildRunGroup();
  QGroupBox* BuildExportGroup();
  void Checked(QCheckBox* box, bool checked);
  void ConnectRun(TTaokeThread* thread);

  TForm1* main_;
  ProfileFile profile_;
  bool placed_ = false;
  QPointer<TTaokeThread> thread_;

  QGroupBox* conditionGroup_ = nullptr;
  QGroupBox* exportGroup_ = nullptr;
  QLineEdit* m_key_ = nullptr;
  QComboBox* m_cid_ = nullptr;
  QComboBox* m_cid2_ = nullptr;
  QComboBox* m_sort_ = nullptr;
  QComboBox* m_sc_ = nullptr;
  QComboBox* m_ec_ = nullptr;
  QLineEdit* m_scom_ = nullptr;
  QLineEdit* m_ecom_ = nullptr;
  QLineEdit* m_st_ = nullptr;
  QLineEdit* m_et_ = nullptr;
  QLineEdit* m_sp_ = nullptr;
  QLineEdit* m_ep_ = nullptr;
  QLineEdit* m_pid_ = nullptr;
  QComboBox* m_loc_ = nullptr;
  QComboBox* m_pagesize_ = nullptr;
  std::vector<QCheckBox*> serviceBoxes_;  // in ServiceFlags() order
  std::vector<QCheckBox*> fieldBoxes_;    // in field order, 24
  QPushButton* start_ = nullptr;
  QPushButton* timeOut_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* savePicHtml_ = nullptr;
  QPushButton* saveHtml_ = nullptr;
  QPushButton* addFormat_ = nullptr;
  QCheckBox* toTray_ = nullptr;
  SaveDialog* m_savedlg_ = nullptr;
};

}  // namespace quellix
