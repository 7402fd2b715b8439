#pragma once

// What the buttons of the control centre's group "导出操作" ask for:
// "导出为普通文件" (ExportOrdinary), "导出为图文代码" (ExportPictureText),
// "导出为单页HTML" (OpenPageWizard), "生成海报" (WantPosters) and "添加新的格式"
// (OpenFormatManager).
// The exports read the rows and columns of the main window's list and use
// the control centre's save dialog. Created once the export windows exist; a
// child of the control centre.

#include <QObject>

#include <vector>

#include "core/poster/PosterContent.h"

namespace quellix {

class ControlCentre;
class MainWindow;
class PageExportWizard;
class FormatManager;
class ExportProgressDialog;

class ExportActions : public QObject {
  Q_OBJECT

 public:
  ExportActions(MainWindow* main, ControlCentre* centre, FormatManager* formats, ExportProgressDialog* progress,
                PageExportWizard* wizard);

  // The rows into ordinary files, on OrdinaryExportWorker behind the progress
  // window: all rows, or the ticked ones when ticks leave rows out and the
  // answer to the question (asked once, then kept in [SetSave] rows) says so.
  void ExportOrdinary();
  // Up to 40 ticked rows as picture-text code, on the window thread.
  void ExportPictureText();
  // Up to 15 ticked rows into the single-page wizard.
  void OpenPageWizard();
  // The format manager.
  void OpenFormatManager();
  // The share texts of the ticked rows in the share format chosen in the
  // format manager, as plain text on the clipboard.
  void CopyShareText();
  // What the posters of the ticked rows show, handed on by postersWanted;
  // without a ticked row the user is told to tick some.
  void WantPosters();

 Q_SIGNALS:
  void postersWanted(const std::vector<poster::PosterContent>& contents);

 private:
  // Whether the ordinary export writes only the ticked rows; asks when the
  // answer is not kept yet.
  bool TickedRowsOnly();

  MainWindow* main_;
  ControlCentre* centre_;
  FormatManager* formats_;
  ExportProgressDialog* progress_;
  PageExportWizard* wizard_;
};

}  // namespace quellix
