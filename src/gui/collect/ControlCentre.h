#pragma once

// The control centre: the window of the affiliate collection. It is made of
// parts, each in its own file: the conditions (ConditionsForm, with its
// layout in ConditionsForm.ui), the source (OpenPlatformBox), the optional
// fields (FieldChoiceBox, which switch the result list's columns), the run
// buttons (RunButtons) and the export buttons (ExportButtons), with "只显示新商品"
// and "缩小到系统托盘" below them. This class composes them, asks the run
// controller for a run and follows the run's state; what concerns other
// windows goes out as signals. Controls carry the object names of the
// conditions (m_key, m_cid, m_pid, ...).

#include <QWidget>

#include <optional>
#include <string>

#include "core/api/GatewayClient.h"
#include "core/api/OpenPlatformSettings.h"
#include "core/collect/Conditions.h"
#include "core/history/HistoryStore.h"
#include "core/text/ProfileFile.h"
#include "gui/run/RunController.h"

class QCheckBox;

namespace quellix {

class ConditionsForm;
class ExportButtons;
class FieldChoiceBox;
class OpenPlatformBox;
class RunButtons;
class RunController;
class SaveDialog;
class SecretStore;
namespace convert {
struct ConvertSetup;
}

class ControlCentre : public QWidget {
  Q_OBJECT

 public:
  // A tool window owned by owner (it stays above it and opens beside it).
  ControlCentre(QWidget* owner, RunController* runs);

  // Sets the controls from the settings, and stores the controls into them.
  void LoadFrom(const ProfileFile& settings);
  void StoreInto(ProfileFile& settings) const;
  // The app secret of the API source: read from store into its field now,
  // and stored back by StoreSecret (when it changed). Both give what to tell
  // the user, empty when all went well.
  QString UseSecretStore(const SecretStore* store);
  QString StoreSecret();
  // The settings of the group "数据来源" as the controls hold them.
  api::OpenPlatformSettings PlatformSettings() const;
  // A first start: the open platform's API becomes the source.
  void ChooseApiSource();
  // The first-start guide's values, tested: into their fields, the API
  // chosen, the secret stored. Gives what to tell the user (a problem of the
  // secret store, or once that the secret went to the file), else empty.
  QString TakeFirstStart(const QString& appKey, const QString& secret, const QString& pid);

  // The PID, app key, secret, sign method and gateway of a link conversion,
  // checked; false with *problem (what to do) when one is missing or wrong.
  bool ConversionSetup(convert::ConvertSetup* setup, QString* problem) const;

  // The conditions and field choices as the controls hold them, and back.
  // The app key, secret, sign method and gateway of the group "数据来源";
  // false with what to fill in when the key or the secret is empty.
  bool ReadApiCredentials(api::ApiCredentials* credentials, QString* problem) const;
  Conditions ReadConditions() const;
  void WriteConditions(const Conditions& conditions);
  FieldChoices ReadFieldChoices() const;
  // Sets the thirteen boxes; every change switches its column as a click does.
  void WriteFieldChoices(const FieldChoices& choices);

  // The run states of the window.
  void SetRunControlsEnabled(bool enabled);
  // The three buttons that export rows; "添加新的格式" stays usable whenever
  // no run is working (or the run is paused).
  void EnableExportButtons(bool enabled);

  // The buttons' commands. StartRun with an unfinished page run continues it.
  void StartRun(std::optional<UnfinishedRun> continued = std::nullopt);
  void PauseOrResume();
  void StopRun();
  void ToTrayClicked(bool checked);
  // "测试连接": one signed call of the API source on a worker.
  void TestConnection();
  // "继续上次采集": the conditions of the last unfinished page run, its rows
  // back in the list, and the run going on from the page after its last one.
  void ContinueLastRun();
  // "清除历史", behind a question.
  void ClearHistory();
  // "继续上次采集" follows whether the history holds a run to continue.
  void UpdateContinueButton();

  // Shows the window and gives it the focus.
  void ShowAndActivate();
  // The first place of the window: beside the main window's list. PlaceAt
  // sets a remembered place instead (before the window is first shown).
  void PlaceBesideOwner();
  void PlaceAt(const QPoint& topLeft);
  bool Placed() const { return placed_; }
  // Back from the tray: shown, "缩小到系统托盘" unticked without acting on it.
  void ReturnFromTray();

  // The save dialogs of the exports, one for each so that each starts from
  // its own last name and folder: the ordinary export's (m_savedlg), the
  // picture-text export's and the single-page export's.
  SaveDialog* SaveDlg() const { return saveDialog_; }
  SaveDialog* PictureTextDlg() const { return pictureTextDialog_; }
  SaveDialog* PageDlg() const { return pageDialog_; }

 Q_SIGNALS:
  // A field box was ticked or unticked (box caption, GBK).
  void fieldBoxToggled(const std::string& boxCaption, bool checked);
  // "缩小到系统托盘" was ticked.
  void trayWanted();
  // The user closed the window ("显示控制中心" brings it back).
  void closedByUser();
  // The buttons of the group "导出操作": "导出为普通文件", "导出为图文代码",
  // "导出为单页HTML", "添加新的格式".
  void ordinaryExportWanted();
  void pictureTextExportWanted();
  void pageExportWanted();
  void shareCopyWanted();
  // "生成海报": posters of the ticked rows.
  void posterWanted();
  void formatManagerWanted();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ConnectParts();
  void ConnectRuns();
  // The API source's part of StartRun: checks, the start warning, the run.
  void StartApiRun(const Conditions& conditions, RunHistoryRequest history);
  // The API fields a call needs; false (the user told) when one is missing.
  bool CheckApiFields(std::string* adZone);

  RunController* runs_;
  bool placed_ = false;

  ConditionsForm* conditions_ = nullptr;
  OpenPlatformBox* platform_ = nullptr;
  FieldChoiceBox* fields_ = nullptr;
  RunButtons* runButtons_ = nullptr;
  ExportButtons* exports_ = nullptr;
  QCheckBox* toTray_ = nullptr;
  QCheckBox* onlyNew_ = nullptr;
  bool canContinue_ = false;
  bool testing_ = false;  // "测试连接" of this window is waiting for its answer
  const SecretStore* secrets_ = nullptr;
  QString storedSecret_;  // as the secret store holds it
  SaveDialog* saveDialog_ = nullptr;
  SaveDialog* pictureTextDialog_ = nullptr;
  SaveDialog* pageDialog_ = nullptr;
};

}  // namespace quellix
